#!/usr/bin/env bash
# Fetches and unpacks the Debian source of a package, for the libraries the browser build compiles
# itself. apt works on a private set-up kept in DESTDIR/.apt (its own source list of deb-src lines
# for the suites the system already uses, its own package lists and cache), so the system's apt
# configuration and state stay untouched. Prints the unpacked folder on standard output.
set -euo pipefail

usage() {
  cat <<'TEXT'
usage: scripts/fetch-debian-source.sh PKG[=VERSION] DESTDIR
  Fetches the Debian source package PKG (a source or a binary package name, optionally at one
  VERSION) with apt-get source into DESTDIR and unpacks it there, through a private apt set-up in
  DESTDIR/.apt that reads deb-src of the suites the system's own sources name. Prints the unpacked
  folder (DESTDIR/SOURCE-UPSTREAMVERSION) on standard output; the rest goes to standard error.
  Run again, it does nothing when that version is already unpacked there.
  --help
TEXT
}
case "${1-}" in
  -h | --help) usage; exit 0 ;;
  -?*) echo "fetch-debian-source.sh: unknown option $1; see scripts/fetch-debian-source.sh --help" >&2; exit 2 ;;
esac
if [ $# -ne 2 ]; then
  echo "fetch-debian-source.sh: takes PKG and DESTDIR, got $# operand(s); see scripts/fetch-debian-source.sh --help" >&2
  exit 2
fi
pkg=$1
dest=$2
say() { echo "fetch-debian-source: $*" >&2; }
fail() { say "$*"; exit 1; }

command -v apt-get >/dev/null || fail "apt-get is not on this machine (a Debian system is needed)"
command -v dpkg-source >/dev/null ||
  fail "dpkg-source is missing: install dpkg-dev (scripts/install-deps.sh installs it)"

mkdir -p "$dest" || fail "cannot make the folder $dest"
dest=$(cd "$dest" && pwd)
apt_dir=$dest/.apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts"

# deb-src lines for every suite the system's enabled sources of its own release name, in both of
# apt's formats (one-line .list files and deb822 .sources files).
codename=$(. /etc/os-release && echo "${VERSION_CODENAME-}")
[ -n "$codename" ] || fail "/etc/os-release names no VERSION_CODENAME, so the system's suites are unknown"
sources=$apt_dir/sources.list
{
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    # "deb [options] URI SUITE COMPONENT..." becomes "deb-src [options] URI SUITE COMPONENT...".
    sed -n -E "s/^[[:space:]]*deb([[:space:]]+(\[[^]]*\][[:space:]]+)?[^[:space:]]+[[:space:]]+${codename}[^[:space:]]*[[:space:]].*)$/deb-src\1/p" "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v codename="$codename" '
      function flush() {
        if (types ~ /(^|[[:space:]])deb([[:space:]]|$)/ && enabled != "no" && uris != "" && comps != "") {
          n = split(suites, s, /[[:space:]]+/)
          m = split(uris, u, /[[:space:]]+/)
          for (i = 1; i <= m; i++) for (j = 1; j <= n; j++)
            if (u[i] != "" && index(s[j], codename) == 1)
              printf "deb-src%s %s %s %s\n", (signed != "" ? " [signed-by=" signed "]" : ""), u[i], s[j], comps
        }
        types = uris = suites = comps = signed = enabled = ""
      }
      /^[[:space:]]*#/ { next }
      /^[[:space:]]*$/ { flush(); next }
      /^[[:space:]]/ { next } # the rest of a field written over several lines (an inline key)
      {
        key = tolower($1); sub(/:$/, "", key)
        value = $0; sub(/^[^:]*:[[:space:]]*/, "", value)
        if (key == "types") types = value
        else if (key == "uris") uris = value
        else if (key == "suites") suites = value
        else if (key == "components") comps = value
        else if (key == "signed-by") signed = value
        else if (key == "enabled") enabled = tolower(value)
      }
      END { flush() }' "$f"
  done
} | sort -u >"$sources.new"
[ -s "$sources.new" ] || { rm -f "$sources.new"; fail "the system's apt sources name no suite of $codename to take deb-src from"; }
# A changed source list makes the private package lists stale.
if ! cmp -s "$sources.new" "$sources"; then
  mv "$sources.new" "$sources"
  rm -f "$apt_dir/lists"/*_Sources* "$apt_dir/updated"
else
  rm -f "$sources.new"
fi

apt_opts=(
  -o "Dir::Etc::SourceList=$sources"
  -o "Dir::Etc::SourceParts=$apt_dir/parts"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
  -o "Debug::NoLocking=1"
)
# As root apt would hand the downloads to its _apt user, who may not reach DESTDIR.
[ "$(id -u)" -ne 0 ] || apt_opts+=(-o "APT::Sandbox::User=root")
update() {
  say "reading the source package lists of: $(awk '{print $(NF-1)}' "$sources" | sort -u | tr '\n' ' ')"
  apt-get "${apt_opts[@]}" -q update >&2 || fail "apt-get update of the private source lists failed (see above)"
  touch "$apt_dir/updated"
}
[ -f "$apt_dir/updated" ] || update

# The versions to try, best first: one asked for; else the version of the system's own binary
# packages built from that source (the native build links those), then every version the lists
# hold, newest first (a mirror may lack the newest one's files).
apt_cache() { apt-cache "${apt_opts[@]}" "$@" 2>/dev/null; }
records() { apt_cache showsrc "${pkg%%=*}" | awk '/^Package: / {p = $2} /^Version: / {print p, $2}'; }
found=$(records || true)
if [ -z "$found" ]; then
  # The lists may be older than the package: read them again once.
  update
  found=$(records || true)
fi
[ -n "$found" ] || fail "no Debian source package for \"${pkg%%=*}\" in the system's suites ($(awk '{print $(NF-1)}' "$sources" | sort -u | tr '\n' ' '))"
source_name=$(awk 'NR == 1 {print $1}' <<<"$found")
found=$(awk -v s="$source_name" '$1 == s {print $2}' <<<"$found" | sort -u | sort -r -V)
if [[ $pkg == *=* ]]; then
  candidates=${pkg#*=}
  grep -qxF "$candidates" <<<"$found" || fail "\"$source_name\" has no version $candidates in the system's suites (it has: $(echo $found))"
else
  installed=$(dpkg-query -W -f='${source:Package} ${source:Version}\n' 2>/dev/null |
    awk -v s="$source_name" '$1 == s && !v {v = $2} END {print v}')
  if [ -n "$installed" ] && grep -qxF "$installed" <<<"$found"; then found=$installed$'\n'$found; fi
  candidates=$(awk '!seen[$0]++' <<<"$found")
fi

for version in $candidates; do
  upstream=${version#*:} # the folder's name has no epoch and no Debian revision
  upstream=${upstream%-*}
  folder=$dest/$source_name-$upstream
  stamp=$dest/.$source_name.unpacked
  if [ -d "$folder" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$version" ]; then
    say "$source_name $version already unpacked in $folder"
    echo "$folder"
    exit 0
  fi
  say "fetching $source_name $version into $dest"
  rm -rf "$folder" "$stamp"
  if (cd "$dest" && apt-get "${apt_opts[@]}" -q source "$source_name=$version" >&2) && [ -d "$folder" ]; then
    # The downloaded pieces are not needed once unpacked.
    rm -f "$dest/${source_name}_"*
    echo "$version" >"$stamp"
    say "unpacked $source_name $version in $folder"
    echo "$folder"
    exit 0
  fi
  rm -rf "$folder"
  rm -f "$dest/${source_name}_"*
  say "could not fetch and unpack $source_name $version (see above)"
done
fail "no version of $source_name could be fetched and unpacked (tried: $(echo $candidates))"
