#!/usr/bin/env bash
# The whole show once, in its window on a virtual X display, on the real clock: it must end by
# itself with status 0. The process's resident memory is sampled every second; the figures
# (start, after start-up, the largest, end) and the exit status are printed at the end, and
# every sample is kept in build/long-run.tsv. Not part of the test command: it takes two minutes.
#
#   scripts/long-run.sh [BUILD_FOLDER]     (default build; needs build/show made by the build)
set -euo pipefail
if [ "${LONG_RUN_INNER:-}" != 1 ]; then
  case "${1:-}" in
    -h|--help)
      cat <<'TEXT'
usage: scripts/long-run.sh [BUILD_FOLDER]   (default: build)
  Plays the whole show once in its window on a virtual X display, on the real clock, sampling its
  resident memory every second; prints the figures and the exit status, and keeps every sample
  in BUILD_FOLDER/long-run.tsv. Takes two minutes.
  --help
TEXT
      exit 0 ;;
    -?*) echo "long-run.sh: unknown option $1; see scripts/long-run.sh --help" >&2; exit 2 ;;
  esac
  if [ $# -gt 1 ]; then
    echo "long-run.sh: unexpected operand \"$2\": it takes one BUILD_FOLDER; see scripts/long-run.sh --help" >&2
    exit 2
  fi
fi
cd "$(dirname "$0")/.."
build="${1:-build}"
show="$build/show"
samples="$PWD/$build/long-run.tsv"
errors="$PWD/$build/long-run.err"

# Inside the virtual display: runs the show and samples its memory once a second.
if [ "${LONG_RUN_INNER:-}" = 1 ]; then
  cd "$show"
  LUMARE_TIMINGS=1 ./lumare 2>"$errors" &
  pid=$! second=0
  echo -e "second\trss_kib" >"$samples"
  while kill -0 "$pid" 2>/dev/null; do
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    [ -n "$rss" ] && echo -e "$second\t$rss" >>"$samples"
    sleep 1
    second=$((second + 1))
  done
  wait "$pid"
  exit $?
fi

[ -x "$show/lumare" ] || { echo "long-run: no $show/lumare; build first" >&2; exit 2; }
status=0
SECONDS=0
LONG_RUN_INNER=1 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$build" || status=$?
elapsed=$SECONDS

startup=$(awk '/start-up total/ {print $4}' "$errors")
awk -v status="$status" -v elapsed="$elapsed" -v startup="${startup:-?}" '
  NR == 1 { next }
  { rss[n++] = $2; if ($2 > peak) peak = $2 }
  END {
    after = int(startup / 1000) + 2; if (after >= n) after = n - 1
    printf "long-run: %d samples over %d s; start-up took %s ms\n", n, elapsed, startup
    printf "long-run: resident memory: start %d KiB, after start-up (second %d) %d KiB, largest %d KiB, end %d KiB\n",
           rss[0], after, rss[after], peak, rss[n - 1]
    printf "long-run: exit status %d\n", status
  }' "$samples"
grep -v '^lumare: start-up' "$errors" || true
exit "$status"
