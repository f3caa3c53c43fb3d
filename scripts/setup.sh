#!/bin/bash
# SPDX-FileCopyrightText: 2026 kiv-gps developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that are missing (when root; otherwise prints
# the apt-get line), then configures and builds in ./build.
#   scripts/setup.sh          everything: the program, the tests, the benchmarks
#   scripts/setup.sh --demo   only what building and running the program
#                             needs, and only the program and its plug-ins
# KIV_WERROR=ON makes every compiler warning an error (as .ci/run does); the
# full set-up otherwise builds without.
# CMake is run only for a new build folder or other options; a build folder
# the tests use keeps them when the demo builds in it.
set -euo pipefail
cd "$(dirname "$0")/.."

# The program and its gpsd plug-in.
PROGRAM_PACKAGES=(
    # build
    cmake g++ make pkg-config
    qtbase5-dev qtdeclarative5-dev qtdeclarative5-dev-tools
    qtquickcontrols2-5-dev qtpositioning5-dev libkf5idletime-dev
    # focus on a second start (X11); the Wayland buffers of our own (Qt's
    # private Wayland client API) and the compositor's idle protocols
    libkf5windowsystem-dev qtwayland5-private-dev libwayland-dev
    # gpsd's JSON (and its run-time library, libsimdjson14)
    libsimdjson-dev
    # run time: QML modules, the SVG image plug-in, KIdleTime's X11 idle
    # detection (XSync / XScreenSaver plug-ins), Mesa's OpenGL drivers, Qt's
    # Wayland plug-in
    libqt5svg5 qml-module-qtquick2 qml-module-qtquick-window2
    qml-module-qtquick-controls2 qml-module-qtquick-layouts
    libkf5idletime5 libgl1-mesa-dri qtwayland5
    # the demo receiver: gpsd fed by gpsfake
    gpsd gpsd-clients
)
# The tests, the install and package checks and the benchmarks.
TEST_PACKAGES=(
    qtbase5-private-dev
    # X server with Mesa, private D-Bus, pointer control
    qml-module-qttest xvfb xauth dbus xdotool
    # QtGraphicalEffects: the benchmark's bare window imports it
    qml-module-qtgraphicaleffects
    # process tests: a window manager for full screen and raising, X queries,
    # screenshots taken from the X server (import); a Wayland session
    # (weston headless, weston-screenshooter)
    openbox x11-utils imagemagick weston
    # tests: closing the window as a window manager does
    libxcb1-dev
    # benchmarks: instruction counts (bench/run.py); the JSON parsers that
    # kiv-bench-decode weighs beside the plug-in's
    valgrind rapidjson-dev
    # install and package: icon theme index, validators, dpkg-shlibdeps, icons
    hicolor-icon-theme desktop-file-utils appstream dpkg-dev librsvg2-bin
    # style checks (scripts/check.sh)
    clang-format shellcheck
)

case ${1:-} in
--demo)
    packages=("${PROGRAM_PACKAGES[@]}")
    targets=(--target kiv-gps kivgps_gpsd kivgps_waylandshm)
    options=()
    [[ -f build/CMakeCache.txt ]] || options=(-DBUILD_TESTING=OFF -DKIV_BUILD_BENCH=OFF)
    ;;
"")
    packages=("${PROGRAM_PACKAGES[@]}" "${TEST_PACKAGES[@]}")
    targets=()
    options=(-DBUILD_TESTING=ON -DKIV_BUILD_BENCH=ON -DKIV_WERROR="${KIV_WERROR:-OFF}")
    ;;
*)
    echo "usage: $0 [--demo]" >&2
    exit 2
    ;;
esac
options+=(-DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}")

scripts/apt-install.sh "${packages[@]}"

# Configuring again costs time and regenerates files; cmake --build re-runs
# CMake by itself when a CMakeLists.txt changed.
configured() {
    [[ -f build/CMakeCache.txt ]] || return 1
    local option name
    for option in "${options[@]}"; do
        name=${option#-D}
        name=${name%%=*}
        grep -q "^$name:[A-Z]*=${option#*=}\$" build/CMakeCache.txt || return 1
    done
}
configured || cmake -S . -B build "${options[@]}" >/dev/null
cmake --build build -j"$(nproc)" "${targets[@]}"
