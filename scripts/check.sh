#!/bin/bash
# SPDX-FileCopyrightText: 2026 kiv-gps developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails on what neither the build nor the tests see: a C++ file that
# clang-format (with the committed .clang-format) would change, and a shell
# script of scripts/, tests/ or .ci/ in which shellcheck finds anything.
# Looks at the files git knows and the new ones it does not ignore.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0

files() { git ls-files --cached --others --exclude-standard "$@"; }

mapfile -t sources < <(files '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${sources[@]}"; then
    echo "clang-format would change the files above: clang-format -i FILE" >&2
    status=1
fi

scripts=()
while read -r file; do
    [[ -f $file ]] && head -n 1 "$file" | grep -qE '^#!.*[/ ](ba)?sh$' && scripts+=("$file")
done < <(files scripts tests .ci)
if ! shellcheck "${scripts[@]}"; then
    echo "shellcheck finds the above in scripts/, tests/ or .ci/" >&2
    status=1
fi

echo "Style: ${#sources[@]} C++ files, ${#scripts[@]} shell scripts: $( ((status)) && echo failed || echo clean)"
exit $status
