#!/bin/bash
# SPDX-FileCopyrightText: 2026 kiv-gps developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang, ASan and UBSan in ./build-fuzz and
# runs each for SECONDS (default 60). Installs clang when root. Inputs that
# crash, hang or trip a sanitizer land in build-fuzz/artifacts/<target>/; copy
# them into tests/fuzz/<target>/ once fixed, where the replay tests run them.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true

scripts/apt-install.sh clang libclang-rt-14-dev

sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"
cmake -S . -B build-fuzz -DKIV_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="$sanitizers -fno-omit-frame-pointer" >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target kiv_fuzzers

targets=("$@")
if ((${#targets[@]} == 0)); then
    for f in build-fuzz/tests/fuzz/fuzz_*; do [[ -f $f && -x $f ]] && targets+=("${f##*/fuzz_}"); done
fi

# Qt's own leaks at exit are not ours; everything else stops the run.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
status=0
for target in "${targets[@]}"; do
    corpus=build-fuzz/corpus/$target artifacts=build-fuzz/artifacts/$target
    mkdir -p "$corpus" "$artifacts"
    echo "== $target: ${seconds}s"
    if ! build-fuzz/tests/fuzz/fuzz_"$target" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" \
        "$corpus" tests/fuzz/"$target" 2>build-fuzz/"$target".log; then
        status=1
        echo "!! $target failed: see build-fuzz/$target.log and $artifacts/"
    fi
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)|^#[0-9]+.*DONE' \
        build-fuzz/"$target".log || true
done
exit $status
