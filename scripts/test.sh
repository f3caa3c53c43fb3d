#!/bin/bash
# SPDX-FileCopyrightText: 2026 kiv-gps developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs everything the tests need, builds every target and runs all the
# tests; arguments go to ctest, except `--repeat N`, which runs each test up
# to N times and stops it at its first failure (ctest's `--repeat
# until-fail:N`), to find a test that fails now and then. Then fails the run
# if it left a process behind: everything the tests start carries this run's
# mark in its environment, so processes from before the run or of other runs
# do not count.
# The last line names every test case that was skipped, with its reason.
set -euo pipefail
cd "$(dirname "$0")/.."
args=()
while (($#)); do
    case $1 in
    --repeat)
        [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || { echo "--repeat needs a count" >&2; exit 2; }
        args+=(--repeat "until-fail:$2")
        shift 2
        ;;
    *)
        args+=("$1")
        shift
        ;;
    esac
done
scripts/setup.sh

mark="KIV_TEST_RUN=$$.$(date +%s%N)"
status=0
env "$mark" ctest --test-dir build --output-on-failure -j"$(nproc)" "${args[@]}" || status=$?

# The SKIP lines of QtTest and of the shell tests, each after its test's
# name, from the output that ctest keeps of every test, passed or not.
skipped() {
    local log=build/Testing/Temporary/LastTest.log cases joined
    [[ -f $log ]] || return 0
    mapfile -t cases < <(awk '/^[0-9]+\/[0-9]+ Test: / { name = $3 }
        /^SKIP/ { sub(/^SKIP *:? */, ""); print name ": " $0 }' "$log")
    ((${#cases[@]})) || return 0
    printf -v joined '%s; ' "${cases[@]}"
    echo "Skipped cases: ${#cases[@]}: ${joined%; }"
}

left=()
while read -r file; do
    file=${file#/proc/}
    left+=("${file%/environ}")
done < <(grep -lzxF -- "$mark" /proc/[0-9]*/environ 2>/dev/null)
if ((${#left[@]} == 0)); then
    echo "Processes the tests left running: none"
    skipped
    exit $status
fi
echo "Processes the tests left running: ${#left[@]}" >&2
ps -o comm= -p "$(IFS=,; echo "${left[*]}")" | sort | uniq -c >&2
kill "${left[@]}" 2>/dev/null || true
sleep 2
kill -KILL "${left[@]}" 2>/dev/null || true
skipped
exit 1
