#!/usr/bin/env bash
# Installs the Debian packages Lumare needs: all of them (building, playing and testing), or with
# --play only those that building and playing the show need, with --web those that building the
# browser version needs.
# Safe to run again: packages already present are left alone.
set -euo pipefail

usage() {
  echo "usage: install-deps.sh [--play | --web]"
  echo "  (no option)  everything: building, playing, the tests, benchmarks, fuzzing and package checks"
  echo "  --play       only what building and playing the show needs (scripts/play.sh)"
  echo "  --web        what building the browser version needs (scripts/web.sh --build)"
}
set_name=full
case "${1-}" in
  "") ;;
  --play) set_name=play ;;
  --web) set_name=web ;;
  -h | --help) usage; exit 0 ;;
  *) echo "install-deps: unknown option $1" >&2; usage >&2; exit 2 ;;
esac

# What building and playing the show needs, and nothing more.
play=(
  # toolchain and build
  build-essential cmake ninja-build pkg-config
  # platform layers: window, GL device, images, music
  libsdl2-dev libgl-dev libopengl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libx11-dev libxcb1-dev libxcb-shm0-dev
  libpng-dev libjpeg62-turbo-dev zlib1g-dev libopenmpt-dev
  # the data generator: typesetting and its font; the music tools measure loudness
  libfreetype-dev libharfbuzz-dev fonts-ebgaramond libebur128-dev
  # playing without a display: the capture tool encodes the show as a video
  ffmpeg
  # the X fonts the "Fatal Error" box is drawn in (a display may have only its server's own)
  xfonts-base
)
# The browser version: the native build makes its data; emscripten compiles the show, and the
# image libraries from their Debian sources (unpacked with dpkg-dev's dpkg-source).
web=(
  "${play[@]}"
  emscripten dpkg-dev
)
# Everything else the test command uses.
full=(
  "${play[@]}"
  # the fuzzers' compiler and runtimes, and the layout check
  clang clang-14 libclang-rt-14-dev clang-format
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # the music's spectrogram
  sox
  # a display for window tests
  xvfb xauth
  # the capture tool's frame-time plot
  gnuplot-nox
  # benchmark-only peers
  libassimp-dev lib3ds-dev libnoise-dev libstb-dev
  # the package checks
  lintian
  # the browser build unpacks the Debian sources of the libraries it compiles itself
  dpkg-dev
  # the browser version, and the browser and the JavaScript runtime its tests run in
  emscripten chromium nodejs
)
case "$set_name" in
  play) packages=("${play[@]}") ;;
  web) packages=("${web[@]}") ;;
  *) packages=("${full[@]}") ;;
esac

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages of the $set_name set present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 update -q
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
