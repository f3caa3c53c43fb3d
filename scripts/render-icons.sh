#!/bin/bash
# Renders the icon sources in qml/images/src to the PNGs next to radar.svg:
# 256 x 256 RGBA, every pixel's colour set to pure white so that only the
# alpha channel carries the shape. Developer tool: needs rsvg-convert
# (librsvg2-bin) and ImageMagick; the build only uses the committed PNGs.
set -euo pipefail
cd "$(dirname "$0")/../qml/images"

for name in gps-satellite gps-location; do
    rsvg-convert --width 256 --height 256 --format png "src/$name.svg" --output "$name.tmp.png"
    convert "$name.tmp.png" -alpha on -channel RGB -evaluate set 100% +channel \
        -define png:color-type=6 -strip "PNG32:$name.png"
    rm -f "$name.tmp.png"
    identify -format "%f: %wx%h %[channels]\n" "$name.png"
done
