#!/usr/bin/env bash
# The show in a web browser, built from the same sources with Debian's emscripten.
#
#   scripts/web.sh --build   installs what it needs, then builds the page into build-web/:
#                            index.html, lumare.js, lumare.wasm and lumare.data (the show's
#                            configuration and data/, packed for the page's file system)
#   scripts/web.sh [--port N]  builds it when needed (as --build), says how large it is and
#                            serves it on this machine (web/serve.mjs), printing the address
#
# Steps: the native mkdata and mkmusic make the show's data (in build-web/work/native, or in the
# native build named by LUMARE_NATIVE_BUILD, which the test command sets to its own build/); the
# Debian sources of zlib, libpng and libjpeg-turbo (the versions the native build links, so that
# pictures decode to the same bytes) are fetched with scripts/fetch-debian-source.sh and compiled
# with emscripten once; then the show itself, and where GoogleTest's sources are installed the
# device suite for a page (build-web/work/wasm/tests-web). Intermediate files stay in
# build-web/work/.
set -euo pipefail

usage() {
  cat <<'TEXT'
usage: scripts/web.sh [--build | --port N]
  (none)    build the browser version when needed, then serve build-web/ on 127.0.0.1:8080 (or
            the next free port) with the cross-origin isolation headers, until Ctrl+C
  --port N  the same on port N
  --build   build the browser version into build-web/ (installing its packages first), and end
  --help    this text
Environment: LUMARE_NATIVE_BUILD=DIR  a configured native build to make the data with
             (default build-web/work/native, configured without tests and benchmarks)
             LUMARE_JOBS=N            parallel compile jobs (default: the processors)
TEXT
}
mode=serve
port=8080
case "${1-}" in
  --build) mode=build; [ $# -eq 1 ] || { echo "web.sh: --build takes nothing more; see scripts/web.sh --help" >&2; exit 2; } ;;
  --port)
    [ $# -eq 2 ] && [[ $2 =~ ^[0-9]+$ ]] && [ "$2" -ge 1 ] && [ "$2" -le 65535 ] ||
      { echo "web.sh: --port takes one number from 1 to 65535; see scripts/web.sh --help" >&2; exit 2; }
    port=$2 ;;
  -h | --help) usage; exit 0 ;;
  "") ;;
  *) echo "web.sh: unknown option $1; see scripts/web.sh --help" >&2; exit 2 ;;
esac

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=$root/build-web
work=$out/work
jobs=${LUMARE_JOBS:-$(nproc)}
say() { echo "web: $*"; }
fail() { echo "web: $*" >&2; exit 1; }

scripts/install-deps.sh --web
# Debian's emscripten finds its JavaScript parser (acorn) only there.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
toolchain=$root/cmake/web/Toolchain.cmake

# 1. The show's data, made by the native generators.
native=${LUMARE_NATIVE_BUILD:-$work/native}
if [ ! -f "$native/CMakeCache.txt" ]; then
  say "configuring the native build for the data generators in $native"
  cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMARE_TESTS=OFF -DLUMARE_BENCH=OFF \
    >/dev/null
fi
cmake --build "$native" --target show_data show_music -j "$jobs"
show=$work/show
rm -rf "$show.new"
mkdir -p "$show.new"
cp -R "$native/show/data" "$show.new/data"
cp "$root/app/k3dinit.conf" "$show.new/k3dinit.conf"
# Replaced only when something changed, so that an unchanged data set does not relink the page.
if ! diff -r -q "$show.new" "$show" >/dev/null 2>&1; then
  rm -rf "$show"
  mv "$show.new" "$show"
else
  rm -rf "$show.new"
fi

# 2. The image libraries, from Debian's sources of the installed versions.
prefix=$work/prefix
sources=$work/sources
source_of() {
  # The source package and version of an installed binary package.
  dpkg-query -W -f='${source:Package}=${source:Version}' "$1"
}
# The installed version when the archive still has it; otherwise the archive's (the same upstream
# release with later security fixes, which decode valid pictures alike).
fetch() {
  scripts/fetch-debian-source.sh "$1" "$sources" 2>"$work/fetch.log" && return
  cat "$work/fetch.log" >&2
  say "${1%%=*} ${1#*=} is no longer in the archive; taking the version it has" >&2
  scripts/fetch-debian-source.sh "${1%%=*}" "$sources"
}
stamp_want="$(source_of zlib1g-dev) $(source_of libpng-dev) $(source_of libjpeg62-turbo-dev)"
if [ "$(cat "$prefix/stamp" 2>/dev/null)" != "$stamp_want" ]; then
  rm -rf "$prefix" "$work/deps"
  mkdir -p "$prefix/lib" "$prefix/include" "$work/deps"
  zlib=$(fetch "$(source_of zlib1g-dev)")
  png=$(fetch "$(source_of libpng-dev)")
  jpeg=$(fetch "$(source_of libjpeg62-turbo-dev)")

  say "compiling zlib from $zlib"
  # zlib's own CMake makes a shared and a static library of one name, which a platform without
  # shared libraries cannot tell apart: its few sources are compiled directly (all but the gzip
  # file calls, which libpng does not use).
  mkdir -p "$work/deps/zlib"
  for c in adler32 compress crc32 deflate infback inffast inflate inftrees trees uncompr zutil; do
    emcc -O2 -c "$zlib/$c.c" -o "$work/deps/zlib/$c.o"
  done
  emar rcs "$prefix/lib/libz.a" "$work/deps/zlib"/*.o
  cp "$zlib/zlib.h" "$zlib/zconf.h" "$prefix/include/"

  say "compiling libpng from $png"
  cmake -S "$png" -B "$work/deps/png" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" \
    -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON >/dev/null
  cmake --build "$work/deps/png" -j "$jobs" >/dev/null
  cmake --install "$work/deps/png" >/dev/null

  say "compiling libjpeg-turbo from $jpeg"
  # The same 6b interface as Debian's libjpeg62-turbo; its SIMD code is for the native processor
  # (the accurate integer transform the decoder uses gives the same bytes either way).
  cmake -S "$jpeg" -B "$work/deps/jpeg" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
    -DWITH_JPEG8=OFF -DWITH_JPEG7=OFF \
    `# CMake's type-size probe cannot read WebAssembly objects; wasm32's sizes:` \
    -DHAVE_SIZE_T=TRUE -DSIZE_T=4 -DHAVE_UNSIGNED_LONG=TRUE -DUNSIGNED_LONG=4 >/dev/null
  cmake --build "$work/deps/jpeg" -j "$jobs" >/dev/null
  cmake --install "$work/deps/jpeg" >/dev/null
  [ -f "$prefix/lib/libpng16.a" ] || fail "libpng did not install $prefix/lib/libpng16.a"
  [ -f "$prefix/lib/libjpeg.a" ] || fail "libjpeg-turbo did not install $prefix/lib/libjpeg.a"
  echo "$stamp_want" >"$prefix/stamp"
fi

# 3. The show, for the browser; and the device suite for the page (work/wasm/tests-web) where
# GoogleTest's sources are installed (the test command's packages have them).
web_tests=OFF
[ -f /usr/src/googletest/CMakeLists.txt ] && web_tests=ON
cmake -S "$root" -B "$work/wasm" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DLUMARE_WERROR=ON -DLUMARE_WEB_PREFIX="$prefix" -DLUMARE_WEB_SHOW="$show" -DLUMARE_WEB_OUT="$out" \
  -DLUMARE_WEB_SOURCES="$sources" -DLUMARE_WEB_TESTS=$web_tests >/dev/null
cmake --build "$work/wasm" -j "$jobs"
for f in index.html lumare.js lumare.wasm lumare.data; do
  [ -f "$out/$f" ] || fail "the build made no $out/$f"
done
say "the page is in $out (index.html, lumare.js, lumare.wasm, lumare.data)"
[ "$mode" = serve ] || exit 0

# 4. Served: any static server will do, given the headers web/serve.mjs sends (see there).
exec node "$root/web/serve.mjs" "$out" --port "$port"
