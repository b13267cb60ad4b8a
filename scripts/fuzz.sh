#!/usr/bin/env bash
# Fuzzes the readers of the show's files: the scene loader, the configuration reader, the
# normals cache, the image decoders and the module loader. Builds the libFuzzer targets with
# clang, AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/, writes the seed corpora
# with our own writers and runs each fuzzer for a bounded time:
#
#   scripts/fuzz.sh [LOADER_SECONDS [OTHER_SECONDS [TARGET...]]]
#
# (defaults 60 and 25; targets: loader config normals image module, all by default). Any
# finding fails the script and leaves the input in build-fuzz/artifacts/.
set -euo pipefail
all_targets=(loader config normals image module)
case "${1:-}" in
  -h|--help)
    cat <<'TEXT'
usage: scripts/fuzz.sh [LOADER_SECONDS [OTHER_SECONDS [TARGET...]]]
  Builds the readers' fuzzers (clang, AddressSanitizer, UndefinedBehaviorSanitizer) in build-fuzz/
  and runs each for a bounded time: the scene loader LOADER_SECONDS (default 60), the others
  OTHER_SECONDS (default 25). TARGETs: loader config normals image module (all by default).
  A finding fails the script and leaves its input in build-fuzz/artifacts/.
  --help
TEXT
    exit 0 ;;
  -?*) echo "fuzz.sh: unknown option $1; see scripts/fuzz.sh --help" >&2; exit 2 ;;
esac
loader_seconds="${1:-60}"
other_seconds="${2:-25}"
for seconds in "$loader_seconds" "$other_seconds"; do
  [[ "$seconds" =~ ^[1-9][0-9]{0,5}$ ]] ||
    { echo "fuzz.sh: \"$seconds\" is not a number of seconds; see scripts/fuzz.sh --help" >&2; exit 2; }
done
shift $(( $# > 2 ? 2 : $# ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")
for target in "${targets[@]}"; do
  [[ " ${all_targets[*]} " == *" $target "* ]] ||
    { echo "fuzz.sh: unknown target \"$target\" (${all_targets[*]}); see scripts/fuzz.sh --help" >&2; exit 2; }
done
cd "$(dirname "$0")/.."
dir=build-fuzz
# The fuzzers keep their input files in the temporary folder; a finding ends a fuzzer before it
# can remove them, so they get a folder of their own that goes with the script.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumare-fuzz-XXXXXX")
trap 'rm -rf -- "$scratch"' EXIT
export TMPDIR=$scratch

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DLUMARE_SANITIZE=ON -DLUMARE_FUZZ=ON -DLUMARE_BENCH=OFF >/dev/null
cmake --build "$dir" --target fuzz_seeds "${targets[@]/#/fuzz_}" -j2

rm -rf "$dir/seeds"
"$dir/tests/fuzz/fuzz_seeds" "$dir/seeds"
mkdir -p "$dir/artifacts"

summary=()
for target in "${targets[@]}"; do
  seconds=$other_seconds
  extra=()
  case "$target" in
    loader) seconds=$loader_seconds; extra=(-dict=tests/fuzz/chunks.dict) ;;
    config) extra=(-dict=tests/fuzz/config.dict) ;;
  esac
  mkdir -p "$dir/corpus/$target"
  log="$dir/fuzz_$target.log"
  echo "fuzz: $target for ${seconds} s"
  # The corpus grows from run to run; the seeds are rewritten each time. The image layer's line
  # for every map the fuzzed scenes name is dropped from the log; the fuzzer's status is kept.
  status=0
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$dir/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    "${extra[@]}" -artifact_prefix="$dir/artifacts/$target-" -print_final_stats=1 \
    "$dir/corpus/$target" "$dir/seeds/$target" >"$log" 2>&1 || status=$?
  grep -v '^image: ' "$log" | grep -v '^music: ' | tail -n 40 || true
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 || true)
  summary+=("$target: ${runs:-?} inputs in ${seconds} s, ${cov:-cov: ?}, status $status")
  if [ "$status" -ne 0 ]; then
    printf 'fuzz: %s\n' "${summary[@]}"
    echo "fuzz: $target found a problem; the input is in $dir/artifacts/" >&2
    exit "$status"
  fi
done
printf 'fuzz: %s\n' "${summary[@]}"
