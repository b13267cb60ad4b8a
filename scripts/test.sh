#!/usr/bin/env bash
# Installs what is needed, builds everything (warnings as errors) and runs every test twice:
# in a build with AddressSanitizer, UndefinedBehaviorSanitizer and leak checking (build-asan/),
# and in the plain build (build/). Between them the readers of the show's files are fuzzed for
# a bounded time. The window tests need a display: they get a virtual one from Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
# Each phase says how long it took, so a slow machine shows where its time went.
phase_started=$SECONDS
phase() { echo "test: $1 took $(( SECONDS - phase_started )) s"; phase_started=$SECONDS; }
scripts/install-deps.sh
phase "installing packages"
# The layout first: it takes seconds, and names every file that is off and the command that mends it.
scripts/check-format.sh
# Tests and benchmarks on explicitly: the play script may have configured build/ without them.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMARE_WERROR=ON -DLUMARE_TESTS=ON -DLUMARE_BENCH=ON
cmake --build build
phase "the plain build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMARE_WERROR=ON \
  -DLUMARE_SANITIZE=ON -DLUMARE_BENCH=OFF
cmake --build build-asan
phase "the sanitizer build"

# Any sanitizer report fails the test that caused it; leaks are reported when a process ends.
# The libraries below our code (the GL driver, X, SDL) keep allocations of their own to the end:
# tests/sanitizers/lsan.supp names them (the sanitizer builds keep every library loaded to the
# end, so that the leak check can still name the ones that would have been unloaded).
# intercept_tls_get_addr=0: with every library kept loaded, the leak check's own thread now and
# then crashed walking another thread's dynamic TLS at exit ("Tracer caught signal 11"), failing a
# test that had no fault; the dynamic TLS it skips belongs to the system's libraries.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=0:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizers/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build-asan --output-on-failure -j2
phase "the sanitizer suite"
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

# A bounded fuzzing run of every reader (their own clang build): the scene loader for a minute,
# the configuration, normals cache, image and module readers for 25 seconds each. It must find
# nothing.
scripts/fuzz.sh 60 25
phase "fuzzing"
# The browser version, from the same sources with emscripten (its data made by the plain build),
# and its tests in headless Chromium against the plain build's own capture.
LUMARE_NATIVE_BUILD=$PWD/build scripts/web.sh --build
phase "the browser build"
node tests/web/run.mjs --page build-web --native build
phase "the browser tests"
# The page itself on the real clock: the whole show with its music against the native rendering,
# a broken module and a missing scene.
node tests/web/realclock.mjs --page build-web --native build
phase "the browser show on the real clock"
echo "test: sanitizer suite, fuzzing, the browser version and builds took $(( SECONDS - started )) s; the plain suite follows"
# Last, so that its summary closes the run.
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build --output-on-failure -j2
