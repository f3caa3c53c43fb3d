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

# A port outside the kernel's range for ephemeral ports, which any outgoing
# connection may hold as its local port, that 127.0.0.1 can bind now.
read -r low high </proc/sys/net/ipv4/ip_local_port_range
port=$(python3 - "$low" "$high" <<'PY'
import random, socket, sys
low, high = map(int, sys.argv[1:])
candidates = [p for p in range(1024, 65536) if not low <= p <= high]
for port in random.sample(candidates, min(50, len(candidates))):
    with socket.socket() as probe:
        try:
            probe.bind(("127.0.0.1", port))
        except OSError:
            continue
    print(port)
    break
PY
)
[[ -n $port ]] || { echo "no free port outside $low-$high for gpsfake" >&2; exit 1; }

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

# Ready when gpsd greets a client on the address given to kiv-gps.
answers() {
    local greeting
    exec 3<>"/dev/tcp/127.0.0.1/$port" || return 1
    read -r -t 2 greeting <&3 || greeting=""
    exec 3<&-
    [[ $greeting == *'"class":"VERSION"'* ]]
}
for _ in $(seq 100); do
    answers 2>/dev/null && break
    kill -0 "$fake" 2>/dev/null || { echo "gpsfake did not start" >&2; exit 1; }
    sleep 0.1
done
answers 2>/dev/null || {
    echo "gpsfake's gpsd does not answer at 127.0.0.1:$port; not starting kiv-gps" >&2
    exit 1
}

echo "Demo gpsd (gpsfake replaying data/demo.nmea) at 127.0.0.1:$port; close the kiv-gps window to end the demo."
status=0
GPSD_SERVER="127.0.0.1:$port" build/kiv-gps "$@" || status=$?
exit $status
