#!/usr/bin/env bash
# check-packages.sh BUILD_DIR SOURCE_DIR: makes the package and the archive from the complete
# build in BUILD_DIR and checks them the way a user meets them. Everything happens in one scratch
# folder, removed however the script ends.
set -euo pipefail
build=$(readlink -f "$1")
source_dir=$(readlink -f "$2")

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
die() { echo "FAIL: $*" >&2; exit 1; }
for need in lintian:lintian dpkg-deb:dpkg dpkg-shlibdeps:dpkg-dev ldd:libc-bin xz:xz-utils; do
    command -v "${need%%:*}" >/dev/null || die "${need%%:*} is missing (Debian package ${need#*:}; scripts/install-deps.sh installs it)"
done
# shellcheck source=/dev/null
. "$build/packaging/package.env"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/lumare-packages.XXXXXX")
show_pid=
cleanup() {
    if [ -n "$show_pid" ]; then kill -KILL "$show_pid" 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

bash "$source_dir/packaging/make-packages.sh" "$build" "$scratch/out"
deb=$scratch/out/lumare_${version}_$(dpkg --print-architecture).deb
archive_name=lumare-$version-linux-$(uname -m)
archive=$scratch/out/$archive_name.tar.xz
[ -f "$deb" ] || die "no package named $(basename "$deb")"
[ -f "$archive" ] || die "no archive named $(basename "$archive")"

echo "== lintian"
# lintian leaves a scratch file of its own behind: it goes with ours.
if ! TMPDIR=$scratch lintian --fail-on error "$deb" >"$scratch/lintian.txt" 2>&1; then
    fail "lintian reports errors"
fi
cat "$scratch/lintian.txt"
if grep -q '^E: ' "$scratch/lintian.txt"; then fail "lintian reports errors"; fi

echo "== package fields and contents"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2-2.0-0 libopenmpt0 libpng16-16 libjpeg62-turbo libegl1 libopengl0 libgl1-mesa-dri libxcb-shm0; do
    case ", $depends," in *", $lib "* | *", $lib,"*) ;; *) fail "Depends lacks $lib: $depends" ;; esac
done
case "$depends" in *-dev*) fail "Depends names a development package: $depends" ;; esac
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$scratch/contents.txt"
for path in /usr/games/lumare /usr/lib/games/lumare/lumare /usr/share/games/lumare/k3dinit.conf \
    /usr/share/games/lumare/data/tourta.3ds /usr/share/games/lumare/data/orvennia.3ds \
    /usr/share/games/lumare/data/ZEP-MOON.XM /usr/share/games/lumare/data/loading.jpg \
    /usr/share/applications/lumare.desktop /usr/share/icons/hicolor/256x256/apps/lumare.png \
    /usr/share/man/man6/lumare.6.gz /usr/share/doc/lumare/copyright /usr/share/doc/lumare/changelog.gz; do
    grep -qx "$path" "$scratch/contents.txt" || fail "the package lacks $path"
done

# Runs a show program in FOLDER with the given environment (VAR=value...), lets it start and draw
# for a second, asks it to close as the session would (SIGTERM) and expects status 0 and a
# standard error with nothing but the show's own timing lines.
run_show() {
    local label=$1 folder=$2 program=$3
    shift 3
    local err=$scratch/$label.err
    (cd "$folder" && exec env -u XDG_CONFIG_HOME -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen \
        SDL_AUDIODRIVER=dummy LUMARE_TIMINGS=1 "$@" "$program" </dev/null >"$scratch/$label.out" 2>"$err") &
    show_pid=$!
    local waited=0
    until grep -q 'lumare: start-up total' "$err" 2>/dev/null; do
        if ! kill -0 "$show_pid" 2>/dev/null; then
            wait "$show_pid" || true
            show_pid=
            fail "$label: the show ended before it started; it said:"
            cat "$err" >&2
            return
        fi
        if [ "$waited" -ge 1200 ]; then fail "$label: the show did not start in 120 s"; return; fi
        sleep 0.1
        waited=$((waited + 1))
    done
    sleep 1
    kill -TERM "$show_pid"
    local status=0
    wait "$show_pid" || status=$?
    show_pid=
    [ "$status" -eq 0 ] || fail "$label: status $status after SIGTERM, expected 0"
    if grep -v '^lumare: ' "$err" >"$scratch/$label.said"; then
        fail "$label: the show said more than its timings:"
        cat "$scratch/$label.said" >&2
    fi
}

echo "== the package's launcher in an unpacked root"
root=$scratch/root
dpkg -x "$deb" "$root"
launcher=$root/usr/games/lumare
[ "$("$launcher" --version)" = "lumare $version" ] || fail "lumare --version does not say lumare $version"
mkdir -p "$scratch/home"
run_show first "$scratch" "$launcher" HOME="$scratch/home"
folder=$scratch/home/.config/lumare
cmp -s "$folder/k3dinit.conf" "$root/usr/share/games/lumare/k3dinit.conf" ||
    fail "the first run did not put the default k3dinit.conf in $folder"
[ "$(readlink -f "$folder/data")" = "$(readlink -f "$root/usr/share/games/lumare/data")" ] ||
    fail "$folder/data does not lead to the installed data"

# A person's edit survives the next run.
sed -i 's/^resolution = .*/resolution = 640x480/' "$folder/k3dinit.conf"
echo "; my own setting" >>"$folder/k3dinit.conf"
cp "$folder/k3dinit.conf" "$scratch/edited.conf"
run_show second "$scratch" "$launcher" HOME="$scratch/home"
cmp -s "$folder/k3dinit.conf" "$scratch/edited.conf" || fail "the second run changed the edited k3dinit.conf"

run_show xdg "$scratch" "$launcher" HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/xdg"
[ -f "$scratch/xdg/lumare/k3dinit.conf" ] || fail "XDG_CONFIG_HOME/lumare was not used for the show folder"

# A home that cannot hold the folder: a message naming it, no show.
touch "$scratch/not-a-folder"
status=0
env -u XDG_CONFIG_HOME HOME="$scratch/not-a-folder/home" SDL_VIDEODRIVER=offscreen "$launcher" \
    >/dev/null 2>"$scratch/unwritable.err" </dev/null || status=$?
[ "$status" -eq 1 ] || fail "a home without a writable folder gave status $status, expected 1"
grep -q "cannot prepare the show folder $scratch/not-a-folder/home/.config/lumare" "$scratch/unwritable.err" ||
    { fail "a home without a writable folder: the message does not name the folder:"; cat "$scratch/unwritable.err" >&2; }

echo "== the release archive, unpacked elsewhere"
mkdir -p "$scratch/unpacked"
tar -xJf "$archive" -C "$scratch/unpacked"
[ "$(ls "$scratch/unpacked")" = "$archive_name" ] || fail "the archive does not hold one folder $archive_name"
show=$scratch/unpacked/$archive_name
for file in lumare k3dinit.conf README.txt LICENSE THIRD-PARTY.md data/tourta.3ds data/orvennia.3ds data/ZEP-MOON.XM; do
    [ -e "$show/$file" ] || fail "the archive lacks $archive_name/$file"
done
run_show archive "$show" ./lumare HOME="$scratch/home"

echo "== the libraries the packaged program loads"
program=$root/usr/lib/games/lumare/lumare
# The packages in Depends, and everything they depend on in turn (as installed here).
closure=" "
queue=$(echo "$depends" | tr ',|' '\n\n' | awk '{print $1}' | sed 's/:.*//')
while [ -n "$queue" ]; do
    next=
    for p in $queue; do
        case "$closure" in *" $p "*) continue ;; esac
        closure="$closure$p "
        next="$next $(dpkg-query -W -f='${Depends}, ${Pre-Depends}\n' "$p" 2>/dev/null | tr ',|' '\n\n' |
            awk 'NF {print $1}' | sed 's/:.*//')"
    done
    queue=$next
done
direct=$(echo "$depends" | tr ',' '\n' | awk '{print $1}')
owner() {  # the package holding a library, whichever side of the merged /usr it is named on
    local path=$1 found
    for candidate in "$path" "${path#/usr}" "/usr$path"; do
        if found=$(dpkg -S "$candidate" 2>/dev/null | head -n1); then echo "${found%%:*}"; return; fi
    done
}
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
ldd "$program" >"$scratch/ldd.txt" || fail "ldd cannot read the packaged program"
if grep -q 'not found' "$scratch/ldd.txt"; then fail "libraries not found: $(grep 'not found' "$scratch/ldd.txt")"; fi
while read -r name arrow path _; do
    [ "$arrow" = "=>" ] || { path=$name; name=$(basename "$name"); }
    case "$path" in /*) ;; *) continue ;; esac  # the kernel's vDSO has no file
    pkg=$(owner "$(readlink -f "$path")")
    [ -n "$pkg" ] || pkg=$(owner "$path")
    if [ -z "$pkg" ]; then fail "$path belongs to no package"; continue; fi
    if echo "$needed" | grep -qx "$name" && ! echo "$direct" | grep -qx "$pkg"; then
        fail "the program links $name from $pkg, which Depends does not name"
    fi
    case "$closure" in *" $pkg "*) ;; *) fail "$path comes from $pkg, which Depends does not bring" ;; esac
done <"$scratch/ldd.txt"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "package and archive: every check passed"
