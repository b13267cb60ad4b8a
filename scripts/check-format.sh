#!/usr/bin/env bash
# Fails when a C or C++ file of the tree is not laid out as .clang-format says, naming each such
# file and the command that mends it.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  -h|--help) echo "usage: scripts/check-format.sh   (checks every .c, .cpp and .h file of the tree)"; exit 0 ;;
  "") ;;
  *) echo "check-format: unknown argument $1; see scripts/check-format.sh --help" >&2; exit 2 ;;
esac
if ! command -v clang-format >/dev/null; then
  echo "check-format: clang-format is not installed (Debian's package clang-format; scripts/install-deps.sh installs it)" >&2
  exit 1
fi
# The files git tracks, where this is a git checkout; otherwise (an unpacked snapshot of the
# tree) every source file outside the build folders.
sources() {
  if command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z -- '*.c' '*.cpp' '*.h'
  else
    find . \( -path './build*' -o -path './.git' -o -name node_modules \) -prune -o \
      -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print0
  fi
}
# One clang-format per file, several at a time; each prints its file's name when it is off.
mapfile -t unformatted < <(sources |
  xargs -0 -r -n 8 -P "$(nproc)" sh -c 'for f; do clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"; done' sh |
  sort)
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "check-format: ${#unformatted[@]} file(s) not laid out as .clang-format says:" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  echo "mend them with: clang-format -i ${unformatted[*]}" >&2
  exit 1
fi
echo "check-format: every C and C++ file is formatted"
