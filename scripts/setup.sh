#!/bin/bash
# Installs the Debian packages kiv-gps needs (when root; otherwise prints the
# apt-get line), then configures and builds it in ./build.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
    # build
    cmake g++ make pkg-config
    qtbase5-dev qtbase5-private-dev qtdeclarative5-dev qtdeclarative5-dev-tools
    qtquickcontrols2-5-dev qtpositioning5-dev libkf5idletime-dev libgps-dev
    # run time
    libqt5svg5 qml-module-qtquick2 qml-module-qtquick-window2
    qml-module-qtquick-controls2 qml-module-qtquick-layouts
    qml-module-qtgraphicaleffects gpsd gpsd-clients
    # tests: X server with Mesa, private D-Bus, pointer control
    qml-module-qttest xvfb xauth libgl1-mesa-dri dbus xdotool
    # process tests: a window manager for full screen and raising, X queries
    openbox x11-utils
    # tests: closing the window as a window manager does
    libxcb1-dev
    # benchmarks: instruction counts (bench/run.py)
    valgrind
)
# install and package: icon theme index, validators, window properties, dpkg-shlibdeps
PACKAGES+=(hicolor-icon-theme desktop-file-utils appstream x11-utils dpkg-dev librsvg2-bin)
# KIdleTime's X11 idle detection (XSync / XScreenSaver plug-ins)
PACKAGES+=(libkf5idletime5)

scripts/apt-install.sh "${PACKAGES[@]}"

cmake -S . -B build -DCMAKE_BUILD_TYPE="${CMAKE_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build build -j"$(nproc)"
