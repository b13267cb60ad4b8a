#!/usr/bin/env bash
# Renders the show's music as the player plays it, prints what it measures (loudness and true
# peak of each part of the show) and draws a spectrogram of the whole song.
set -euo pipefail
usage() {
  cat <<'TEXT'
usage: scripts/music-spectrogram.sh [BUILD_DIR]   (default: build)
  Renders the show's music as the player plays it, prints its loudness and true peak for each
  part of the show, and draws its spectrogram (sox) and its loudness over time (gnuplot):
  BUILD_DIR/music/ZEP-MOON.wav, ZEP-MOON.png and ZEP-MOON-loudness.png.
  --help
TEXT
}
case "${1:-}" in
  -h|--help) usage; exit 0 ;;
  -?*) echo "music-spectrogram.sh: unknown option $1; see scripts/music-spectrogram.sh --help" >&2; exit 2 ;;
esac
if [ $# -gt 1 ]; then
  echo "music-spectrogram.sh: unexpected operand \"$2\": it takes one BUILD_DIR; see scripts/music-spectrogram.sh --help" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
build=${1:-build}
[ -d "$build" ] || { echo "music-spectrogram.sh: build folder $build: no such folder (build first)" >&2; exit 2; }
cmake --build "$build" --target show_music listenmusic
mkdir -p "$build/music"
"$build/tools/mkmusic/listenmusic" "$build/show/data/ZEP-MOON.XM" --wav "$build/music/ZEP-MOON.wav" \
  --curve "$build/music/ZEP-MOON-loudness.csv"
sox "$build/music/ZEP-MOON.wav" -n remix 1,2 rate 22050 \
  spectrogram -x 1400 -y 513 -z 90 -t "ZEP-MOON.XM, 112 s" -o "$build/music/ZEP-MOON.png"
echo "spectrogram: $build/music/ZEP-MOON.png"
# The show's moments as lines: the flight, the swoop, night, the closing theme, the last chord.
gnuplot <<PLOT
set terminal pngcairo size 1400,400
set output "$build/music/ZEP-MOON-loudness.png"
set datafile separator ","
set title "ZEP-MOON.XM: short-term loudness (EBU R 128, 3 s window)"
set xlabel "seconds"; set ylabel "LUFS"; set xrange [0:112]; set yrange [-40:-8]; set grid
do for [t in "6.8 42.8 45 75 107"] { set arrow from t, graph 0 to t, graph 1 nohead dt 2 lc rgb "gray40" }
plot "$build/music/ZEP-MOON-loudness.csv" every ::1 using 1:2 with lines lw 2 title "short-term"
PLOT
echo "loudness: $build/music/ZEP-MOON-loudness.png"
