#!/bin/bash
# SPDX-FileCopyrightText: 2026 kiv-gps developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The built program's memory on X11 (the harness's Xvfb) and on Wayland
# (weston 10 headless, CPU renderer), the same binary, renderer and window
# size: VmRSS and private dirty memory after SECONDS, over RUNS starts each,
# and whether an OpenGL driver (*_dri.so, libLLVM) is mapped. No gpsd: the
# window shows its notice in both. Run from the source tree after a build:
#   tests/harness.sh bench/session-memory.sh [RUNS] [SECONDS]
set -u
runs=${1:-5}
seconds=${2:-5}
binary=${KIV_GPS_BINARY:-$PWD/build/kiv-gps}
[[ -n ${KIV_TEST_WORK:-} ]] || { echo "run it through tests/harness.sh" >&2; exit 2; }
export GPSD_SERVER=127.0.0.1:1

socket=kiv-bench-wayland-$$
weston --backend=headless-backend.so --use-pixman --socket="$socket" --idle-time=0 \
    >"$KIV_TEST_WORK/weston.log" 2>&1 &
for _ in $(seq 400); do [[ -S $XDG_RUNTIME_DIR/$socket ]] && break; sleep 0.05; done

# One start in a session; prints "rss private-dirty driver stderr-lines".
measure() {
    local err=$KIV_TEST_WORK/err pid kib dirty driver
    "$@" "$binary" 2>"$err" &
    pid=$!
    sleep "$seconds"
    kib=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
    dirty=$(awk '/^Private_Dirty:/ { print $2 }' "/proc/$pid/smaps_rollup")
    driver=$(grep -cE '_dri\.so|libLLVM' "/proc/$pid/maps")
    kill "$pid"
    wait "$pid" 2>/dev/null
    echo "$kib $dirty $driver $(wc -l <"$err")"
}

wayland=(env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY="$socket")
printf '%-12s %10s %16s %16s %12s\n' session "VmRSS KiB" "private dirty" "driver maps" "stderr lines"
# "wayland-egl": Qt's own buffer integration, as before ours.
for session in x11 wayland wayland-egl; do
    case $session in
    x11) command=(env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM) ;;
    wayland) command=("${wayland[@]}") ;;
    wayland-egl) command=("${wayland[@]}" QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=wayland-egl) ;;
    esac
    for _ in $(seq "$runs"); do
        read -r kib dirty driver lines < <(measure "${command[@]}")
        printf '%-12s %10s %16s %16s %12s\n' "$session" "$kib" "$dirty" "$driver" "$lines"
    done
done
