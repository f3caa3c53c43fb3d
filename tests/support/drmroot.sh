#!/bin/sh
# SPDX-FileCopyrightText: 2026 kiv-gps developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs COMMAND with ROOT/dev (from drmtree.sh) as /dev and ROOT/sys laid over
# /sys, in a mount namespace of its own: every entry of the real /sys that
# the tree lacks is bound in beside its own, down to /sys/<a>/<b>/<c>, except
# in /sys/class/drm, which is the tree's alone. Needs root, or user
# namespaces (then it runs as root of one of its own). The command keeps
# this script's process id.
# Usage: drmroot.sh ROOT COMMAND [ARGS...]
set -eu
if [ "${1-}" != --inside ]; then
    if [ "$(id -u)" = 0 ]; then
        exec unshare -m --propagation private sh "$0" --inside "$@"
    fi
    exec unshare -rm sh "$0" --inside "$@"
fi
shift
fake=$1
shift

for n in null zero full random urandom tty; do
    [ -e "/dev/$n" ] || continue
    : >"$fake/dev/$n"
    mount --bind "/dev/$n" "$fake/dev/$n"
done
# Device nodes, as the real ones are.
for node in "$fake"/dev/dri/* "$fake"/dev/nvidia*; do
    if [ -f "$node" ]; then mount --bind /dev/null "$node"; fi
done
mkdir -p "$fake/dev/shm"
mount --rbind /dev/shm "$fake/dev/shm"
mount --rbind "$fake/dev" /dev

# merge REAL STANDIN DEPTH
merge() {
    for real in "$1"/* "$1"/.[!.]*; do
        [ -e "$real" ] || [ -L "$real" ] || continue
        into=$2/${real##*/}
        if [ -e "$into" ] || [ -L "$into" ]; then
            if [ "$3" -lt 3 ] && [ "$real" != /sys/class/drm ] && [ -d "$into" ] \
                && [ ! -L "$into" ] && [ -d "$real" ] && [ ! -L "$real" ]; then
                merge "$real" "$into" $(($3 + 1))
            fi
        elif [ -L "$real" ]; then
            ln -s "$(readlink "$real")" "$into"
        elif [ -d "$real" ]; then
            mkdir "$into"
            mount --rbind "$real" "$into"
        else
            : >"$into"
            mount --bind "$real" "$into"
        fi
    done
}
merge /sys "$fake/sys" 0
mount --rbind "$fake/sys" /sys
exec "$@"
