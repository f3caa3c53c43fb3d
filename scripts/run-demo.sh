#!/bin/bash
# Sets everything up (Debian packages, build) and runs kiv-gps on the demo
# receiver: a private gpsd (gpsfake, no root or systemd needed) on a free port,
# looping over data/demo.nmea. gpsfake stops when kiv-gps ends.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

# A free port in 47000-47999, checked against what is listening now.
port=""
for candidate in $(shuf -i 47000-47999 -n 50); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
        port=$candidate
        break
    fi
done
[[ -n $port ]] || { echo "no free port for gpsfake" >&2; exit 1; }

# setsid: gpsfake and its gpsd get a process group of their own, ended together.
setsid gpsfake -q -c 0.15 -P "$port" data/demo.nmea >/dev/null 2>&1 &
fake=$!
trap 'kill -- -"$fake" 2>/dev/null || true; wait "$fake" 2>/dev/null || true' EXIT

for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    kill -0 "$fake" 2>/dev/null || { echo "gpsfake did not start" >&2; exit 1; }
    sleep 0.1
done

status=0
GPSD_SERVER="127.0.0.1:$port" build/kiv-gps "$@" || status=$?
exit $status
