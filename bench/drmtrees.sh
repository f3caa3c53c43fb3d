#!/bin/bash
# SPDX-FileCopyrightText: 2026 kiv-gps developers
# SPDX-License-Identifier: GPL-3.0-or-later
# kiv-gps over a firmware framebuffer's DRM node, laid out as the kernel shows
# it, against no DRM node at all: the renderer it picks, its RSS 5 s after the
# start (median of RUNS interleaved starts) and the instructions of --help
# (callgrind, the program alone). Each start runs in a mount namespace with
# its own /dev and /sys (tests/support/drmroot.sh), the reference too.
# Needs root or user namespaces. Runs itself under tests/harness.sh (Xvfb).
# Usage: bench/drmtrees.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-5}
if [[ -z ${KIV_TEST_WORK-} ]]; then
    exec "$here/tests/harness.sh" "$0" "$build" "$runs"
fi
support=$here/tests/support
binary=$build/kiv-gps
unset LIBGL_ALWAYS_SOFTWARE QT_QUICK_BACKEND QMLSCENE_DEVICE
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

declare -A devices=(
    [none]=""
    [simpledrm]="card0 platform/simple-framebuffer.0 platform simple-framebuffer simpledrm"
    [ofdrm]="card0 platform/of-display platform of-display ofdrm"
)
trees=(none simpledrm ofdrm)
tree() {
    rm -rf "${scratch:?}/$1"
    # shellcheck disable=SC2086 # none: no device
    sh "$support/drmtree.sh" "$scratch/$1" ${devices[$1]:+"${devices[$1]}"}
}

declare -A rss renderer
for ((run = 0; run < runs; run++)); do
    for name in "${trees[@]}"; do
        tree "$name"
        sh "$support/drmroot.sh" "$scratch/$name" "$binary" >/dev/null 2>&1 &
        pid=$!
        sleep 5
        kib=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
        if grep -q '_dri\.so' "/proc/$pid/maps"; then
            renderer[$name]=OpenGL
        else
            renderer[$name]=software
        fi
        kill "$pid"
        wait "$pid" || true
        rss[$name]+="$kib "
    done
done

median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
declare -A help
for name in "${trees[@]}"; do
    tree "$name"
    out=$scratch/callgrind.$name
    sh "$support/drmroot.sh" "$scratch/$name" valgrind --tool=callgrind \
        --callgrind-out-file="$out" "$binary" --help >/dev/null 2>&1
    help[$name]=$(awk '/^summary:/ { print $2 }' "$out")
done

ref=$(median <<<"${rss[none]}")
echo "| DRM nodes | renderer | RSS after 5 s, MiB (median of $runs) | against none | --help, instructions | against none |"
echo "|---|---|---|---|---|---|"
for name in "${trees[@]}"; do
    m=$(median <<<"${rss[$name]}")
    awk -v n="$name" -v r="${renderer[$name]}" -v m="$m" -v ref="$ref" -v h="${help[$name]}" \
        -v href="${help[none]}" 'BEGIN {
            printf "| %s | %s | %.1f | %+.1f MiB | %.1f M | %.3f × |\n",
                n, r, m / 1024, (m - ref) / 1024, h / 1e6, h / href }'
done
