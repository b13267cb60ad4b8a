#!/usr/bin/env bash
# Installs what is needed, builds the show and plays it from its own folder (build/show), where
# it finds k3dinit.conf and data/. Escape or the window's close box ends it early.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build --target lumare
cd build/show
exec ./lumare
