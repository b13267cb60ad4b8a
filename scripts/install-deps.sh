#!/usr/bin/env bash
# Installs every Debian package Lumare needs to build, play and test.
# Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
  # toolchain and build
  build-essential cmake ninja-build pkg-config clang clang-14 libclang-rt-14-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # platform layers: window, GL device, images, music
  libsdl2-dev libgl-dev libopengl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  libpng-dev libjpeg62-turbo-dev zlib1g-dev libopenmpt-dev
  # measuring the music (loudness, true peak) and drawing its spectrogram
  libebur128-dev sox
  # the data generator: typesetting and its font
  libfreetype-dev libharfbuzz-dev fonts-ebgaramond
  # a display for window tests, and pictures for looking at renders
  xvfb xauth
  # the capture tool: video encoding and the frame-time plot
  ffmpeg gnuplot-nox
  # benchmark-only peers
  libassimp-dev lib3ds-dev libnoise-dev libstb-dev
)

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
