#!/usr/bin/env bash
# package.sh [BUILD_DIR]: builds the show in BUILD_DIR (build/ unless named; a new folder is
# configured without tests and benchmarks) and makes from it the Debian package
# lumare_VERSION_ARCH.deb and the release archive lumare-VERSION-linux-MACHINE.tar.xz in
# BUILD_DIR/packages. Needs only what scripts/install-deps.sh --play installs.
set -euo pipefail
case "${1-}" in
  -h | --help) sed -n '2,5s/^# \{0,1\}//p' "$0"; exit 0 ;;
  -*) echo "package.sh: unknown option $1 (usage: package.sh [BUILD_DIR])" >&2; exit 2 ;;
esac
[ $# -le 1 ] || { echo "package.sh: one build folder at most (usage: package.sh [BUILD_DIR])" >&2; exit 2; }
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DLUMARE_TESTS=OFF -DLUMARE_BENCH=OFF
fi
cmake --build "$build" --target packages
