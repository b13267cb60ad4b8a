#!/usr/bin/env bash
# Installs what playing needs, builds the show and plays it from its own folder (build/show), where
# it finds k3dinit.conf and data/. Escape or the window's close box ends it early.
# On a machine without a display it says so and renders the show, with its sound, to
# build/show/lumare.mp4 instead.
set -euo pipefail
cd "$(dirname "$0")/.."

# A display the show's window can open on: a Wayland socket, or an X display whose local
# socket exists (a remote X display is taken on trust).
has_display() {
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    local socket="$WAYLAND_DISPLAY"
    case "$socket" in /*) ;; *) socket="${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$socket" ;; esac
    [ -S "$socket" ] && return 0
  fi
  if [ -n "${DISPLAY:-}" ]; then
    case "$DISPLAY" in
      :*) local number="${DISPLAY#:}"; number="${number%%.*}"; [ -S "/tmp/.X11-unix/X$number" ] && return 0 ;;
      *) return 0 ;;
    esac
  fi
  return 1
}

# Only what building and playing needs: no test, benchmark or fuzzing packages.
scripts/install-deps.sh --play
# A new build folder gets the show and its tools, without the tests and benchmarks (their
# libraries are not in the play set); one configured before keeps its settings.
options=()
[ -f build/CMakeCache.txt ] || options=(-DLUMARE_TESTS=OFF -DLUMARE_BENCH=OFF)
cmake -S . -B build -G Ninja "${options[@]}"
if has_display; then
  cmake --build build --target lumare
  cd build/show
  exec ./lumare
fi

echo "play: there is no display here (neither DISPLAY nor WAYLAND_DISPLAY names one that opens);"
echo "play: rendering the show to a video instead (640x480, 60 frames a second, with its sound)."
cmake --build build --target lumare lumare-capture
build/tools/capture/lumare-capture --show build/show --video build/show/lumare.mp4
echo "play: the show is in $(pwd)/build/show/lumare.mp4"
