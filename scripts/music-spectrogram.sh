#!/usr/bin/env bash
# Renders the show's music as the player plays it, prints what it measures (loudness and true
# peak of each part of the show) and draws a spectrogram of the whole song.
# Usage: scripts/music-spectrogram.sh [BUILD_DIR]   (default: build)
# Writes BUILD_DIR/music/ZEP-MOON.wav and BUILD_DIR/music/ZEP-MOON.png.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target show_music listenmusic
mkdir -p "$build/music"
"$build/tools/mkmusic/listenmusic" "$build/show/data/ZEP-MOON.XM" --wav "$build/music/ZEP-MOON.wav"
sox "$build/music/ZEP-MOON.wav" -n remix 1,2 rate 22050 \
  spectrogram -x 1400 -y 513 -z 90 -t "ZEP-MOON.XM, 112 s" -o "$build/music/ZEP-MOON.png"
echo "spectrogram: $build/music/ZEP-MOON.png"
