#!/usr/bin/env bash
# The Windows program: `./build.sh windows`. build.sh has built the native
# tree first: the program file (tarmelin.exe) and the scroller's text come
# from there, for the build-time tools would be Windows programs here.
#
# zlib, libpng, libxmp and SDL2 come from Debian's source packages of the
# versions the native build uses, built with mingw-w64 into a cache keyed by
# package and version ($TARMELIN_WINDOWS_CACHE, default
# /var/cache/tarmelin-windows; a folder in the build when that cannot be
# written). The result: $out/tarmelion-windows-x86_64.zip.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

native=$root/${TARMELIN_BUILD_DIR:-build}
out=$root/${TARMELIN_WINDOWS_DIR:-build-windows}
cache=${TARMELIN_WINDOWS_CACHE:-/var/cache/tarmelin-windows}
jobs=${TARMELIN_JOBS:-$(nproc)}
toolchain=$root/windows/toolchain.cmake

say() { echo "windows: $*" >&2; }
die() { echo "windows: $*" >&2; exit 1; }

need=(g++-mingw-w64-x86-64-posix dpkg-dev zip)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  line="apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends ${missing[*]}"
  [ "$(id -u)" -eq 0 ] || die "some packages are missing; as root, run: apt-get update && $line"
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  $line
fi

# deb-src entries like Debian's own (its updates and security fixes too, for
# libpng's version is one of those), for apt-get source SOURCE=VERSION.
source_versions() { apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p'; }
ensure_sources() {
  source_versions "$1" | grep -F "${2%-*}-" >/dev/null && return 0
  [ "$(id -u)" -eq 0 ] || die "apt-get source needs deb-src entries for Debian and its security updates; as root, add them"
  say "adding deb-src entries for Debian's source packages"
  cat > /etc/apt/sources.list.d/tarmelin-deb-src.sources <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  apt-get -o DPkg::Lock::Timeout=600 update -qq
}

mkdir -p "$cache" 2>/dev/null && [ -w "$cache" ] || cache=$out/deps
prefixes=()

# dep SOURCE BINARY [CMAKE OPTIONS...]: the prefix of SOURCE, of the version
# BINARY (the native build's package) comes from, built for Windows with its
# own CMake build when not cached yet (or with the one in $project, given
# the unpacked source as SOURCE_DIR). Each sees the prefixes built before.
project=
dep() {
  local source=$1 binary=$2 installed version prefix work candidates
  shift 2
  installed=$(dpkg-query -W -f='${source:Version}' "$binary") || die "$binary is not installed"
  # The installed version; else, for the archive keeps only the newest
  # updates (and a mirror may lack the security ones), the newest of the
  # same upstream release that can be had.
  candidates=$installed
  if ! source_versions "$source" | grep -Fx "$installed" >/dev/null; then
    ensure_sources "$source" "$installed"
    candidates=$(source_versions "$source" | grep -F "${installed%-*}-" | sort -Vru)
    [ -n "$candidates" ] || die "no source package $source of ${installed%-*}"
  fi
  for version in $candidates; do
    prefix=$cache/$source-${version#*:}
    [ -f "$prefix/done" ] && break
  done
  if [ ! -f "$prefix/done" ]; then
    work=$(mktemp -d)
    for version in $candidates; do
      (cd "$work" && apt-get source -qq --download-only "$source=$version" >/dev/null 2>&1) && break
      rm -f "$work"/*
      version=
    done
    [ -n "$version" ] || die "apt-get source $source failed (tried: $(echo $candidates))"
    [ "$version" = "$installed" ] || say "$source $installed cannot be had; building $version"
    prefix=$cache/$source-${version#*:}
    say "building $source $version for Windows into $prefix"
    dpkg-source -x "$work"/*.dsc "$work/src" >/dev/null 2>&1 || die "dpkg-source -x failed for $source"
    rm -rf "$prefix.tmp"
    local list
    list=$(IFS=';'; echo "${prefixes[*]:-}")
    cmake -S "${project:-$work/src}" -DSOURCE_DIR="$work/src" -B "$work/build" -G Ninja \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DTARMELIN_WINDOWS_PREFIXES="$list" \
      -DCMAKE_INSTALL_PREFIX="$prefix.tmp" "$@" >"$work/configure.log" 2>&1 ||
      { cat "$work/configure.log" >&2; die "configuring $source failed"; }
    cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 ||
      { tail -n 40 "$work/build.log" >&2; die "building $source failed"; }
    cmake --install "$work/build" >/dev/null
    # The package's licence terms, for the zip.
    cp "$work/src/debian/copyright" "$prefix.tmp/copyright"
    touch "$prefix.tmp/done"
    rm -rf "$prefix"
    mv "$prefix.tmp" "$prefix"
    rm -rf "$work"
  fi
  prefixes+=("$prefix")
  eval "${source//[^a-z0-9]/_}=\$prefix"
}

# zlib: a static library of its plain sources (Debian's source lacks the
# resource file its own Windows build wants), as for the browser.
project=$root/web/deps/zlib dep zlib zlib1g-dev
dep libpng1.6 libpng-dev -DPNG_STATIC=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_LIBRARY="$zlib/lib/libz.a" -DZLIB_INCLUDE_DIR="$zlib/include"
project=$root/web/deps/libxmp dep libxmp libxmp-dev
dep libsdl2 libsdl2-dev -DSDL_TEST=OFF -DSDL_STATIC=OFF

[ -f "$native/tarmelin.exe" ] || die "$native/tarmelin.exe is missing: build the native tree first"
textgen=$(find "$native" -name tarmelin_textgen -type f -perm -u+x | head -n 1)
[ -n "$textgen" ] || die "no tarmelin_textgen under $native: build the native tree first"
list=$(IFS=';'; echo "${prefixes[*]}")
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTARMELIN_WINDOWS_PREFIXES="$list" \
  -DTARMELIN_WERROR="${TARMELIN_WERROR:-OFF}" \
  -DTARMELIN_PROGRAM_FILE="$native/tarmelin.exe" -DTARMELIN_TEXTGEN="$textgen" >/dev/null
cmake --build "$out" -j "$jobs"

# The zip: the program, the program file beside it, the DLLs it needs and
# the licences (see windows/README.txt).
name=tarmelion-windows-x86_64
stage=$out/$name
rm -rf "$stage" "$out/$name.zip"
mkdir -p "$stage/licences"
cp "$out/tarmelin.exe" "$stage/"
x86_64-w64-mingw32-strip -o "$stage/tarmelion.exe" "$out/tarmelion.exe"
cp "$libsdl2/bin/SDL2.dll" "$libxmp/bin/libxmp.dll" "$libpng1_6/bin/libpng16.dll" "$stage/"
cp /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$stage/"
cp "$libsdl2/copyright" "$stage/licences/SDL2.txt"
cp "$libxmp/copyright" "$stage/licences/libxmp.txt"
cp "$libpng1_6/copyright" "$stage/licences/libpng.txt"
cp "$zlib/copyright" "$stage/licences/zlib.txt"
cat /usr/share/doc/gcc-mingw-w64-base/copyright /usr/share/doc/mingw-w64-x86-64-dev/copyright \
  > "$stage/licences/mingw-w64.txt"
sed 's/$/\r/' windows/README.txt > "$stage/README.txt"
(cd "$out" && zip -q -X -r "$name.zip" "$name")
say "$out/$name.zip"
