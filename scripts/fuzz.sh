#!/usr/bin/env bash
# Fuzzes the scene loader: builds the libFuzzer target with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz/, writes the seed corpus with the 3DS writer and runs
# the fuzzer for a bounded time (seconds, default 60). Any finding fails the script and leaves
# the input in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
dir=build-fuzz

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DLUMARE_SANITIZE=ON -DLUMARE_FUZZ=ON -DLUMARE_BENCH=OFF >/dev/null
cmake --build "$dir" --target fuzz_loader fuzz_seeds -j2

rm -rf "$dir/seeds"
"$dir/tests/fuzz/fuzz_seeds" "$dir/seeds"
mkdir -p "$dir/corpus" "$dir/artifacts"
# The corpus grows from run to run; the seeds are rewritten each time. The image layer's line
# for every map the fuzzed scenes name is dropped from the log; the fuzzer's status is kept.
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
"$dir/tests/fuzz/fuzz_loader" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -dict=tests/fuzz/chunks.dict -artifact_prefix="$dir/artifacts/" -print_final_stats=1 \
  "$dir/corpus" "$dir/seeds" 2>&1 | { grep -v '^image: ' || true; }
