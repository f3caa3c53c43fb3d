#!/bin/bash
# SPDX-FileCopyrightText: 2026 kiv-gps developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and running kiv-gps needs, builds the program and its
# gpsd plug-in, and runs it on the demo receiver: a private gpsd (gpsfake, no
# root or systemd needed) on a free port, looping over data/demo.nmea.
# Closing the window ends the demo, gpsfake and its gpsd with it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --demo

# A free port in 47000-47999, checked against what is listening now.
port=""
for candidate in $(shuf -i 47000-47999 -n 50); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
        port=$candidate
        break
    fi
done
[[ -n $port ]] || { echo "no free port for gpsfake" >&2; exit 1; }

# gpsfake's gpsd leaves its control socket in TMPDIR: give it a folder of its own.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kiv-demo.XXXXXX")
fake=""
# True while a process of gpsfake's group runs; gpsfake itself stays a zombie
# until it is waited for.
# shellcheck disable=SC2317 # called from the EXIT trap's cleanup
group_runs() {
    ps -e -o pgid=,stat= | awk -v group="$fake" '$1 == group && $2 !~ /^Z/ { found = 1 } END { exit !found }'
}
# shellcheck disable=SC2317 # the EXIT trap calls it
cleanup() {
    if [[ -n $fake ]]; then
        kill -- -"$fake" 2>/dev/null || true
        # The whole group, gpsd included, before its folder goes.
        for _ in $(seq 50); do
            group_runs || break
            sleep 0.1
        done
        kill -KILL -- -"$fake" 2>/dev/null || true
        wait "$fake" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# setsid: gpsfake and its gpsd get a process group of their own, ended together.
TMPDIR=$scratch setsid gpsfake -q -c 0.15 -P "$port" data/demo.nmea >/dev/null 2>&1 &
fake=$!

for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    kill -0 "$fake" 2>/dev/null || { echo "gpsfake did not start" >&2; exit 1; }
    sleep 0.1
done

echo "Demo gpsd (gpsfake replaying data/demo.nmea) at 127.0.0.1:$port; close the kiv-gps window to end the demo."
status=0
GPSD_SERVER="127.0.0.1:$port" build/kiv-gps "$@" || status=$?
exit $status
