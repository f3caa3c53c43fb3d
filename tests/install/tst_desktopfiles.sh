#!/bin/bash
# SPDX-FileCopyrightText: 2026 kiv-gps developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop entry and the AppStream metainfo (as the build writes it) pass
# their validators, name each other consistently, carry the project's version
# and licence, and the committed PNG icons have their nominal sizes.
set -u
data="$KIV_SOURCE_DIR/data"
desktop="$data/kiv-gps.desktop"
metainfo=$(ls "$KIV_BUILD_DIR"/data/*.metainfo.xml)
fail=0

if command -v desktop-file-validate >/dev/null; then
    out=$(desktop-file-validate "$desktop" 2>&1)
    if grep -q 'error:' <<<"$out"; then
        echo "desktop-file-validate:" >&2; echo "$out" >&2; fail=1
    fi
else
    echo "SKIP desktop-file-validate: not installed (desktop-file-utils)"
fi

if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net --no-color "$metainfo" >&2 || fail=1
else
    echo "SKIP appstreamcli validate: not installed (appstream)"
fi

# The fields a launcher reads, and the links between the two files.
entry() { sed -n "s/^$1=//p" "$desktop"; }
[[ $(entry Name) == "GPS/GLONASS" ]] || { echo "Name is '$(entry Name)'" >&2; fail=1; }
[[ $(entry Exec) == "kiv-gps" ]] || { echo "Exec is '$(entry Exec)'" >&2; fail=1; }
[[ $(entry Icon) == "kiv-gps" ]] || { echo "Icon is '$(entry Icon)'" >&2; fail=1; }
# Desktop Entry 1.5's SingleMainWindow is an error to Debian 12's validator;
# GNOME Shell, Plasma's task manager and Cinnamon read the older key.
[[ $(entry X-GNOME-SingleWindow) == "true" ]] || { echo "X-GNOME-SingleWindow is not true" >&2; fail=1; }
grep -q '<launchable type="desktop-id">kiv-gps.desktop</launchable>' "$metainfo" \
    || { echo "metainfo does not launch kiv-gps.desktop" >&2; fail=1; }
id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
[[ $(basename "$metainfo") == "$id.metainfo.xml" ]] \
    || { echo "metainfo file is not named after its id '$id'" >&2; fail=1; }
grep -qF "<release version=\"$KIV_VERSION\"" "$metainfo" \
    || { echo "metainfo has no release $KIV_VERSION" >&2; fail=1; }
grep -qF '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" \
    || { echo "metainfo names no GPL-3.0-or-later" >&2; fail=1; }

for size in 16 22 24 32 48 64 128 256; do
    png="$data/icons/${size}x${size}/kiv-gps.png"
    # The PNG header's IHDR holds width and height as 32-bit big-endian numbers.
    dims=$(od -An -tu1 -j16 -N8 "$png" 2>/dev/null | awk '{print $3*256+$4 "x" $7*256+$8}')
    [[ $dims == "${size}x${size}" ]] || { echo "$png is '$dims'" >&2; fail=1; }
done

exit $fail
