#!/bin/sh
# SPDX-FileCopyrightText: 2026 kiv-gps developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds ROOT/dev and ROOT/sys with graphics devices laid out as the kernel
# shows them: /sys/class/drm/<node> links into the device's folder under
# /sys/devices, whose "driver" links to /sys/bus/<bus>/drivers/<driver>,
# whose "module" links to /sys/module/<module> (no such link for a driver
# built into the kernel).
# Usage: drmtree.sh ROOT [DEVICE...], each DEVICE one argument:
#   "NODES DEVPATH BUS DRIVER MODULE [FEATURES]"
#     NODES    card0,renderD128 (nodes in /dev/dri and /sys/class/drm)
#     DEVPATH  the device's folder below /sys/devices
#     MODULE   the module that holds the driver, "-" for a built-in one
#     FEATURES a virtio device's feature bits, as its sysfs file lists them
#   "card0"    a node in /dev/dri that sysfs knows nothing of
#   "nvidia0"  a node outside /dev/dri
set -eu
root=$1
shift
dev=$root/dev
sys=$root/sys
mkdir -p "$dev/dri/by-path" "$sys/class/drm" "$sys/dev/char" "$sys/devices" "$sys/bus" "$sys/module"
echo "drm 1.1.0 20060810" >"$sys/class/drm/version"

for entry in "$@"; do
    set -f
    # shellcheck disable=SC2086 # the fields, split on blanks
    set -- $entry
    set +f
    for node in $(echo "$1" | tr , ' '); do
        case $node in
        card* | renderD*) : >"$dev/dri/$node" ;;
        *) : >"$dev/$node" ;;
        esac
    done
    [ $# -ge 5 ] || continue
    nodes=$1 path=$2 bus=$3 driver=$4 module=$5
    device=$sys/devices/$path
    drivers=$sys/bus/$bus/drivers/$driver
    mkdir -p "$device/drm" "$drivers" "$sys/bus/$bus/devices"
    ln -sr "$drivers" "$device/driver"
    ln -sr "$sys/bus/$bus" "$device/subsystem"
    printf 'DRIVER=%s\n' "$driver" >"$device/uevent"
    [ $# -lt 6 ] || echo "$6" >"$device/features"
    ln -sr "$device" "$sys/bus/$bus/devices/${path##*/}"
    ln -sr "$device" "$drivers/${path##*/}"
    : >"$drivers/bind"
    : >"$drivers/unbind"
    : >"$drivers/uevent"
    if [ "$module" != - ]; then
        mkdir -p "$sys/module/$module/drivers"
        ln -sr "$sys/module/$module" "$drivers/module"
        ln -sr "$drivers" "$sys/module/$module/drivers/$bus:$driver"
    fi
    for node in $(echo "$nodes" | tr , ' '); do
        minor=${node#card}
        minor=${minor#renderD}
        mkdir -p "$device/drm/$node"
        ln -s "../../../${path##*/}" "$device/drm/$node/device"
        ln -sr "$sys/class/drm" "$device/drm/$node/subsystem"
        echo "226:$minor" >"$device/drm/$node/dev"
        printf 'MAJOR=226\nMINOR=%s\nDEVNAME=dri/%s\nDEVTYPE=drm_minor\n' "$minor" "$node" \
            >"$device/drm/$node/uevent"
        ln -sr "$device/drm/$node" "$sys/class/drm/$node"
        ln -sr "$device/drm/$node" "$sys/dev/char/226:$minor"
        [ "${node#card}" = "$node" ] || mkdir -p "$device/drm/$node/$node-Virtual-1"
    done
done
