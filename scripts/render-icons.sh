#!/bin/bash
# SPDX-FileCopyrightText: 2026 kiv-gps developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the committed PNGs from their SVG sources; run it after changing one
# and commit the PNGs. The build only uses the committed files.
#  - data/icons/kiv-gps.svg, the application icon: one PNG per size of the
#    icon theme, in data/icons/<size>x<size>/;
#  - qml/images/src/*.svg, the radar's icons: qml/images/*.png, 256 x 256
#    RGBA, every pixel's colour set to pure white so that only the alpha
#    channel carries the shape (they are tinted at run time).
# Needs rsvg-convert (librsvg2-bin) and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."

for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "data/icons/${size}x${size}"
    rsvg-convert --width "$size" --height "$size" data/icons/kiv-gps.svg \
        --output "data/icons/${size}x${size}/kiv-gps.png"
done

cd qml/images
for name in gps-satellite gps-location; do
    rsvg-convert --width 256 --height 256 --format png "src/$name.svg" --output "$name.tmp.png"
    convert "$name.tmp.png" -alpha on -channel RGB -evaluate set 100% +channel \
        -define png:color-type=6 -strip "PNG32:$name.png"
    rm -f "$name.tmp.png"
    identify -format "%f: %wx%h %[channels]\n" "$name.png"
done
