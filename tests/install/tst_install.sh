#!/bin/bash
# SPDX-FileCopyrightText: 2026 kiv-gps developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build tree into a DESTDIR with prefix /usr and runs the
# installed program: it must open its window, show the theme icon that the
# installation put into hicolor, and search its plug-ins beside the real
# executable (not beside the bin/ link).
set -u
root="$KIV_TEST_WORK/root"
prefix="$root/usr"
fail=0
error() { echo "FAIL: $*" >&2; fail=1; }

DESTDIR="$root" cmake --install "$KIV_BUILD_DIR" --prefix /usr >"$KIV_TEST_WORK/install.log" 2>&1 \
    || { cat "$KIV_TEST_WORK/install.log" >&2; exit 1; }

[[ $(readlink "$prefix/bin/kiv-gps") == ../lib/kiv-gps/kiv-gps ]] \
    || error "bin/kiv-gps is not the relative link to ../lib/kiv-gps/kiv-gps"
[[ -x $prefix/lib/kiv-gps/kiv-gps && ! -L $prefix/lib/kiv-gps/kiv-gps ]] \
    || error "lib/kiv-gps/kiv-gps is not an executable file"
for f in share/applications/kiv-gps.desktop share/icons/hicolor/scalable/apps/kiv-gps.svg \
         share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/apps/kiv-gps.png; do
    [[ -s $prefix/$f ]] || error "$f is not installed"
done
ls "$prefix"/share/metainfo/*.metainfo.xml >/dev/null 2>&1 || error "no metainfo installed"
grep -q '^License: GPL-3+$' "$prefix/share/doc/kiv-gps/copyright" 2>/dev/null \
    || error "share/doc/kiv-gps/copyright names no GPL-3+"

# The gpsd plug-in, once it is built, installs beside the executable.
plugin=""
built=("$KIV_BUILD_DIR"/position/*kivgps_gpsd*.so)
if [[ -f ${built[0]} ]]; then
    plugin="$prefix/lib/kiv-gps/position/$(basename "${built[0]}")"
    [[ -f $plugin ]] || error "the gpsd plug-in is not installed in lib/kiv-gps/position/"
else
    echo "SKIP plug-in step: the gpsd plug-in is not built in $KIV_BUILD_DIR/position/"
fi

log="$KIV_TEST_WORK/app.log"
export XDG_DATA_DIRS="$prefix/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
unset QT_QTESTLIB_RUNNING
QT_DEBUG_PLUGINS=1 "$prefix/bin/kiv-gps" >"$log" 2>&1 &
app=$!
trap 'kill $app 2>/dev/null; wait $app 2>/dev/null' EXIT

window=""
for _ in $(seq 100); do
    window=$(xdotool search --name '^GPS/GLONASS$' 2>/dev/null | head -1)
    [[ -n $window ]] && break
    kill -0 $app 2>/dev/null || break
    sleep 0.2
done
if [[ -z $window ]]; then
    error "no window named GPS/GLONASS"
    tail -50 "$log" >&2
    exit 1
fi

# The name can show before the icon property is written: give it a moment.
for _ in $(seq 25); do
    xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (' && break
    sleep 0.2
done
xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (' || error "the window has no icon (_NET_WM_ICON)"

# QT_DEBUG_PLUGINS lists every folder searched. The application folder comes
# from /proc/self/exe, so it must be lib/kiv-gps even though we started bin/kiv-gps.
searched() { grep -F "checking directory path \"$1" "$log" >/dev/null; }
searched "$prefix/lib/kiv-gps/" || error "Qt does not search plug-ins in lib/kiv-gps/"
searched "$prefix/bin/" && error "Qt searches plug-ins beside the bin/ link"
if [[ -n $plugin ]]; then
    for _ in $(seq 50); do
        grep -qF "looking at \"$plugin\"" "$log" && break
        sleep 0.2
    done
    grep -qF "looking at \"$plugin\"" "$log" || error "Qt did not look at $plugin"
fi

((fail)) && tail -50 "$log" >&2
exit $fail
