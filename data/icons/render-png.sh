#!/bin/bash
# Renders the PNG sizes of the application icon from kiv-gps.svg (librsvg2-bin).
# The PNGs are committed; run this again after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "${size}x${size}"
    rsvg-convert --width "$size" --height "$size" kiv-gps.svg --output "${size}x${size}/kiv-gps.png"
done
