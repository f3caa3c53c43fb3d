#!/bin/bash
# SPDX-FileCopyrightText: 2026 kiv-gps developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build tree into a DESTDIR with prefix /usr and runs the
# installed program: it must open its window, show the theme icon that the
# installation put into hicolor, carry the desktop entry's StartupWMClass as
# its WM_CLASS, and search its plug-ins beside the real executable (not
# beside the bin/ link). Then the uninstall target removes all of it and the
# program's own folders, and leaves others' files and the shared folders.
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

# Launchers match the window to its desktop entry by the class of WM_CLASS.
wm_class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
entry_class=$(sed -n 's/^StartupWMClass=//p' "$prefix/share/applications/kiv-gps.desktop")
[[ -n $wm_class && $wm_class == "$entry_class" ]] \
    || error "the window's WM_CLASS class is '$wm_class', the desktop entry's StartupWMClass '$entry_class'"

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
kill $app
wait $app 2>/dev/null

mapfile -t installed <"$KIV_BUILD_DIR/install_manifest.txt"
((${#installed[@]} > 10)) || error "the manifest lists only ${#installed[@]} files"
# Another package's files in the same folders.
others=(share/applications/other.desktop share/icons/hicolor/48x48/apps/other.png
    share/doc/other/copyright lib/other/other)
for f in "${others[@]}"; do
    mkdir -p "$(dirname "$prefix/$f")"
    echo other >"$prefix/$f"
done
uninstall() {
    DESTDIR="$root" cmake --build "$KIV_BUILD_DIR" --target uninstall >"$KIV_TEST_WORK/uninstall.log" 2>&1 \
        || { cat "$KIV_TEST_WORK/uninstall.log" >&2; error "uninstall failed"; }
}
uninstall
for f in "${installed[@]}"; do
    [[ -e $root$f || -L $root$f ]] && error "$f is still installed"
done
for d in lib/kiv-gps share/doc/kiv-gps; do
    [[ -e $prefix/$d ]] && error "$d is left behind"
done
for f in "${others[@]}"; do
    [[ -f $prefix/$f ]] || error "$f, not ours, was removed"
done
[[ -d $prefix/share/icons/hicolor/48x48/apps ]] || error "a shared icon folder was removed"
# Once more: nothing left to remove is no failure.
uninstall
grep -q "Not installed" "$KIV_TEST_WORK/uninstall.log" || error "a second uninstall did not say what was missing"
exit $fail
