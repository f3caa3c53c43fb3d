#!/bin/bash
# SPDX-FileCopyrightText: 2026 kiv-gps developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one test command in an environment of its own:
#  - an Xvfb server with GLX (Mesa's software renderer), unless KIV_HARNESS_NO_X=1;
#  - private D-Bus daemons as the system and the session bus, unless
#    KIV_HARNESS_NO_SYSTEM_BUS=1 / KIV_HARNESS_NO_SESSION_BUS=1 (then the
#    variable points at a socket nobody listens on);
#  - fresh XDG_CONFIG_HOME, XDG_RUNTIME_DIR, XDG_CACHE_HOME and XDG_DATA_HOME,
#    so no test sees the developer's settings or another test's instance.
# Everything started under it carries KIV_TEST_WORK, its work folder, in its
# environment. At the end every such process still running is ended: the
# buses and Xvfb, and whatever the test left (a window manager, gpsfake, a
# fake), also when the test crashed or was stopped.
# Usage: harness.sh COMMAND [ARGS...]
set -u

work=$(mktemp -d "${TMPDIR:-/tmp}/kiv-test.XXXXXX")
# Others may pass, not list: the tests that run programs as another user
# keep their copies in here, so that they go with the folder.
chmod 711 "$work"
export KIV_TEST_WORK="$work"

# The processes that carry this harness's work folder.
marked() {
    local file
    while read -r file; do
        file=${file#/proc/}
        echo "${file%/environ}"
    done < <(grep -lzxF -- "KIV_TEST_WORK=$work" /proc/[0-9]*/environ 2>/dev/null)
}
cleanup() {
    # Unmarked from here on, so that the tools below are not swept up.
    unset KIV_TEST_WORK
    local signal left
    for signal in TERM KILL; do
        mapfile -t left < <(marked)
        ((${#left[@]})) || break
        kill -"$signal" "${left[@]}" 2>/dev/null
        for _ in $(seq 40); do
            [[ -n $(marked) ]] || break
            sleep 0.05
        done
    done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"

start_bus() { # name variable
    local socket="$work/$1_bus"
    dbus-daemon --session --nofork --nopidfile --address="unix:path=$socket" >/dev/null 2>&1 &
    for _ in $(seq 100); do [[ -S $socket ]] && break; sleep 0.05; done
    export "$2=unix:path=$socket"
}

if [[ ${KIV_HARNESS_NO_SYSTEM_BUS:-0} == 1 ]]; then
    export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no_system_bus"
else
    start_bus system DBUS_SYSTEM_BUS_ADDRESS
fi
if [[ ${KIV_HARNESS_NO_SESSION_BUS:-0} == 1 ]]; then
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no_session_bus"
else
    start_bus session DBUS_SESSION_BUS_ADDRESS
fi

if [[ ${KIV_HARNESS_NO_X:-0} != 1 ]]; then
    mkfifo "$work/displayfd"
    Xvfb -displayfd 3 -screen 0 "${KIV_HARNESS_SCREEN:-1280x1024x24}" +extension GLX \
        -nolisten tcp -noreset 3>"$work/displayfd" >"$work/xvfb.log" 2>&1 &
    read -r -t 20 display <"$work/displayfd" || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
    export DISPLAY=":$display"
    unset WAYLAND_DISPLAY
fi
export QT_QPA_PLATFORM=xcb
unset QT_QUICK_CONTROLS_STYLE QT_STYLE_OVERRIDE GPSD_SERVER

# In the background, so that a TERM ends the wait and the cleanup runs at once.
"$@" &
wait $!
