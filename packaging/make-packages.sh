#!/usr/bin/env bash
# make-packages.sh BUILD_DIR OUT_DIR: the Debian package lumare_VERSION_ARCH.deb and the release
# archive lumare-VERSION-linux-MACHINE.tar.xz in OUT_DIR, both made from what `cmake --install`
# puts in place for the (complete) build in BUILD_DIR. The build's `packages` target runs it.
set -euo pipefail
umask 022

if [ $# -ne 2 ] || [ "${1-}" = --help ]; then
    echo "usage: make-packages.sh BUILD_DIR OUT_DIR" >&2
    exit 2
fi
build=$(readlink -f "$1")
out=$2
say() { echo "make-packages: $*" >&2; }
fail() { say "$*"; exit 1; }

[ -f "$build/packaging/package.env" ] || fail "$1 is not a configured Lumare build (no packaging/package.env in it)"
# shellcheck source=/dev/null
. "$build/packaging/package.env"
[ "$sanitized" != ON ] || fail "$1 is a sanitizer build: its program needs the sanitizer runtimes; package a plain build"
for need in strip:binutils dpkg-shlibdeps:dpkg-dev dpkg-deb:dpkg xz:xz-utils gzip:gzip tar:tar; do
    command -v "${need%%:*}" >/dev/null || fail "${need%%:*} is missing (Debian package ${need#*:})"
done
arch=$(dpkg --print-architecture)
machine=$(uname -m)
changelog=$build/packaging/changelog
# Every file dated by the release's changelog entry, so the same build gives the same bytes.
epoch=${SOURCE_DATE_EPOCH:-$(date -d "$(sed -n 's/^ -- .*>  //p' "$changelog")" +%s)}

mkdir -p "$out" || fail "cannot create $out"
work=$(mktemp -d "$out/.staging.XXXXXX")
trap 'rm -rf "$work"' EXIT

install_into() {  # DESTDIR PREFIX [cmake --install options...]
    local destdir=$1 prefix=$2
    shift 2
    if ! env -u DESTDIR ${destdir:+DESTDIR="$destdir"} cmake --install "$build" --prefix "$prefix" --strip "$@" \
        >"$work/install.log" 2>&1; then
        cat "$work/install.log" >&2
        fail "cmake --install failed for $build (is the build complete? cmake --build $build)"
    fi
}
stamp() { find "$1" -exec touch -h -d "@$epoch" {} +; }
# cmake's --strip keeps the compiler's notes, which nothing at run time reads (as dh_strip does).
strip_notes() { strip --remove-section=.comment --remove-section=.note "$1" || fail "strip failed on $1"; }

# The Debian package.
root=$work/deb
install_into "$root" /usr
program=$root/usr/lib/games/lumare/lumare
[ -x "$program" ] || fail "the install put no program at /usr/lib/games/lumare/lumare"
strip_notes "$program"
# Depends from the libraries the program is linked against, as Debian's own packages do it.
mkdir -p "$work/shlibs/debian"
printf 'Source: lumare\n\nPackage: lumare\nArchitecture: any\n' >"$work/shlibs/debian/control"
if ! depends=$(cd "$work/shlibs" && dpkg-shlibdeps -O "$program" 2>"$work/shlibdeps.log"); then
    cat "$work/shlibdeps.log" >&2
    fail "dpkg-shlibdeps could not find the packages of the program's libraries"
fi
depends=${depends#shlibs:Depends=}
[ -n "$depends" ] || fail "dpkg-shlibdeps found no library the program needs"
# Mesa's EGL loads its drivers (the software renderer among them) at run time, where no linker
# sees them, and none of the libraries above depends on them.
depends="$depends, libgl1-mesa-dri"
installed_size=$(du -sk "$root" | cut -f1)
mkdir -p "$root/DEBIAN"
cat >"$root/DEBIAN/control" <<CONTROL
Package: lumare
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $installed_size
Depends: $depends
Section: games
Priority: optional
Description: real-time 3D demo with music, played for 112 seconds
 Lumare plays the show "Lumare for Tarvosk & Imrel" in a window: a day
 scene with a spinning heart, a cloud-textured sky and fireworks, then a
 night with a starfield, drifting clouds and a scroller, all to its own
 music. Escape ends it early.
 .
 It runs on its own small 3D engine over SDL 2 and OpenGL; its scenes,
 pictures and music are made by the project's own generators. Each user's
 display settings are kept in ~/.config/lumare/k3dinit.conf.
CONTROL
(cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
stamp "$root"
deb=lumare_${version}_${arch}.deb
SOURCE_DATE_EPOCH=$epoch dpkg-deb --root-owner-group -Zxz --build "$root" "$work/$deb" >/dev/null || fail "dpkg-deb could not build $deb"

# The release archive: one show folder, run from wherever it is unpacked.
name=lumare-$version-linux-$machine
install_into "" "$work/archive/$name" --component archive
strip_notes "$work/archive/$name/lumare"
stamp "$work/archive"
tar --sort=name --owner=0 --group=0 --numeric-owner -C "$work/archive" -cJf "$work/$name.tar.xz" "$name" ||
    fail "tar could not make $name.tar.xz"

mv -f "$work/$deb" "$work/$name.tar.xz" "$out/"
echo "make-packages: $(readlink -f "$out/$deb") (Depends: $depends)"
echo "make-packages: $(readlink -f "$out/$name.tar.xz")"
