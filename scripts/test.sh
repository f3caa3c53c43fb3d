#!/bin/bash
# Sets everything up (Debian packages, build) and runs all the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
