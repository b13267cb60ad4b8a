#!/usr/bin/env bash
# Installs what is needed, builds everything (warnings as errors) and runs every test.
# The window tests need a display: they get a virtual one from Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMARE_WERROR=ON
cmake --build build
# A bounded fuzzing run of every reader of the show's files (their own clang build): the scene
# loader for a minute, the configuration, normals cache, picture and module readers for 25
# seconds each. It must find nothing.
scripts/fuzz.sh 60 25
# Last, so that its summary closes the run.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build --output-on-failure -j2
