#!/bin/bash
# Sets everything up (Debian packages, build) and runs kiv-gps.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec build/kiv-gps "$@"
