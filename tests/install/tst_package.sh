#!/bin/bash
# SPDX-FileCopyrightText: 2026 kiv-gps developers
# SPDX-License-Identifier: GPL-3.0-or-later
# cpack -G DEB builds a package for /usr with the run-time dependencies, and
# apt could install it on this system.
set -u
fail=0
error() { echo "FAIL: $*" >&2; fail=1; }
if ! command -v dpkg-deb >/dev/null || ! command -v dpkg-shlibdeps >/dev/null; then
    echo "SKIP: dpkg-deb or dpkg-shlibdeps missing (dpkg-dev)"
    exit 77
fi

out="$KIV_TEST_WORK/package"
(cd "$KIV_BUILD_DIR" && cpack -G DEB -B "$out") >"$KIV_TEST_WORK/cpack.log" 2>&1 \
    || { cat "$KIV_TEST_WORK/cpack.log" >&2; exit 1; }
debs=("$out"/kiv-gps_*.deb)
deb=${debs[0]}
[[ -f $deb ]] || { cat "$KIV_TEST_WORK/cpack.log" >&2; echo "FAIL: no kiv-gps_*.deb" >&2; exit 1; }

depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt5core5a libqt5gui5 libqt5widgets5 libqt5qml5 libqt5quick5 libqt5quickcontrols2-5 \
         libqt5positioning5 libqt5dbus5 libqt5network5 libkf5idletime5 libkf5windowsystem5 \
         qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-controls2 \
         qml-module-qtquick-layouts libqt5svg5 hicolor-icon-theme qtwayland-client-abi-5-15-8; do
    grep -qE "(^|, )$p( |,|$)" <<<"$depends" || error "Depends lacks $p: $depends"
done
[[ $(dpkg-deb -f "$deb" Recommends) == "gpsd, qtwayland5" ]] \
    || error "Recommends is not gpsd, qtwayland5: $(dpkg-deb -f "$deb" Recommends)"
# Debian Policy 5.6.2: a name and a full address (not a bare host such as localhost).
maintainer=$(dpkg-deb -f "$deb" Maintainer)
[[ $maintainer =~ ^[^\<\>@]+\ \<[^\<\>@\ ]+@[a-z0-9-]+(\.[a-z0-9-]+)+\>$ ]] \
    || error "Maintainer is '$maintainer', not 'Name <address@domain>'"
[[ $(dpkg-deb -f "$deb" Version) == "$KIV_VERSION" ]] \
    || error "Version is '$(dpkg-deb -f "$deb" Version)', not $KIV_VERSION"

contents=$(dpkg-deb -c "$deb")
grep -qF './usr/bin/kiv-gps -> ../lib/kiv-gps/kiv-gps' <<<"$contents" || error "no /usr/bin/kiv-gps link"
for f in ./usr/lib/kiv-gps/kiv-gps ./usr/share/applications/kiv-gps.desktop \
         ./usr/share/icons/hicolor/scalable/apps/kiv-gps.svg ./usr/share/doc/kiv-gps/copyright \
         ./usr/share/metainfo/io.github.kivgps.gps.metainfo.xml \
         ./usr/lib/kiv-gps/wayland-graphics-integration-client/libkivgps_waylandshm.so; do
    grep -qE " $f\$" <<<"$contents" || error "$f is not in the package"
done
if grep -q ' ./usr/lib/kiv-gps/position/.*kivgps_gpsd' <<<"$contents"; then
    # The plug-in reads gpsd's JSON with simdjson: no libgps.
    grep -qE '(^|, )libgps' <<<"$depends" && error "the gpsd plug-in needs no libgps, but Depends names it: $depends"
    grep -qE '(^|, )libsimdjson14( |,|$)' <<<"$depends" || error "Depends lacks libsimdjson14: $depends"
else
    echo "SKIP gpsd plug-in step: not in the package"
fi

if command -v apt-get >/dev/null; then
    apt-get install --simulate --no-install-recommends "$deb" >"$KIV_TEST_WORK/apt.log" 2>&1 \
        || { cat "$KIV_TEST_WORK/apt.log" >&2; error "apt-get cannot install the package"; }
fi
exit $fail
