#!/usr/bin/env bash
# The browser page: `./build.sh web` (build, then serve on 127.0.0.1) and
# `./build.sh web-test` (build, then the browser tests in Chromium and in
# Firefox). build.sh has built
# the native tree first: the page takes its program file from there, and the
# tests compare with its pictures.
#
# libxmp and zlib come from Debian's source packages of the versions the
# native build uses, built with emscripten into a cache keyed by package and
# version ($TARMELIN_WEB_CACHE, default /var/cache/tarmelin-web; a folder in
# the build when that cannot be written).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

mode=${1:-serve}
native=$root/${TARMELIN_BUILD_DIR:-build}
out=$root/${TARMELIN_WEB_DIR:-build-web}
cache=${TARMELIN_WEB_CACHE:-/var/cache/tarmelin-web}
jobs=${TARMELIN_JOBS:-$(nproc)}
# emscripten's optimiser needs Debian's JavaScript modules (acorn).
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

say() { echo "web: $*" >&2; }
die() { echo "web: $*" >&2; exit 1; }

need=(emscripten chromium dpkg-dev python3)
# The browser tests run in a second engine too.
[ "$mode" = test ] && need+=(firefox-esr)
command -v npm >/dev/null || need+=(npm)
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

[ -f "$native/tarmelin.exe" ] || die "$native/tarmelin.exe is missing: build the native tree first"
[ -f "$native/icons/icon-512.png" ] || die "$native/icons/ is missing: build the native tree first"
textgen=$(find "$native" -name tarmelin_textgen -type f -perm -u+x | head -n 1)
[ -n "$textgen" ] || die "no tarmelin_textgen under $native: build the native tree first"

# A deb-src entry like the Debian one, for apt-get source.
ensure_sources() {
  apt-cache showsrc "$1" 2>/dev/null | grep -q '^Package:' && return 0
  [ "$(id -u)" -eq 0 ] || die "apt-get source needs a deb-src entry for Debian; as root, add one"
  say "adding a deb-src entry for Debian's source packages"
  cat > /etc/apt/sources.list.d/tarmelin-deb-src.sources <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  apt-get -o DPkg::Lock::Timeout=600 update -qq
}

# dep SOURCE BINARY: the prefix of SOURCE, of the version BINARY (the native
# build's package) comes from, built for the browser when not cached yet.
dep() {
  local source=$1 binary=$2 version prefix work
  version=$(dpkg-query -W -f='${source:Version}' "$binary") || die "$binary is not installed"
  prefix=$cache/$source-${version#*:}
  mkdir -p "$cache" 2>/dev/null && [ -w "$cache" ] || {
    cache=$out/deps
    prefix=$cache/$source-${version#*:}
  }
  if [ -f "$prefix/done" ]; then
    echo "$prefix"
    return
  fi
  ensure_sources "$source"
  say "building $source $version for the browser into $prefix"
  work=$(mktemp -d)
  (cd "$work" && apt-get source -qq --download-only "$source=$version" >/dev/null 2>&1) ||
    die "apt-get source $source=$version failed"
  dpkg-source -x "$work"/*.dsc "$work/src" >/dev/null 2>&1 || die "dpkg-source -x failed for $source"
  rm -rf "$prefix.tmp"
  emcmake cmake -S web/deps/$source -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSOURCE_DIR="$work/src" -DCMAKE_INSTALL_PREFIX="$prefix.tmp" >/dev/null
  cmake --build "$work/build" -j "$jobs" >/dev/null
  cmake --install "$work/build" >/dev/null
  touch "$prefix.tmp/done"
  rm -rf "$prefix"
  mv "$prefix.tmp" "$prefix"
  rm -rf "$work"
  echo "$prefix"
}

xmp=$(dep libxmp libxmp-dev)
zlib=$(dep zlib zlib1g-dev)

emcmake cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTARMELIN_WERROR="${TARMELIN_WERROR:-OFF}" \
  -DTARMELIN_XMP_PREFIX="$xmp" -DTARMELIN_ZLIB_PREFIX="$zlib" \
  -DTARMELIN_PROGRAM_FILE="$native/tarmelin.exe" -DTARMELIN_TEXTGEN="$textgen" \
  -DTARMELIN_ICON_DIR="$native/icons" >/dev/null
cmake --build "$out" -j "$jobs"

case "$mode" in
  serve)
    for port in $(seq "${PORT:-8000}" 8099); do
      python3 -c "import socket; s=socket.socket(); s.bind(('127.0.0.1', $port))" 2>/dev/null || continue
      echo "The show is at http://127.0.0.1:$port/ (Ctrl+C ends the server; $out/site can go on any static web server)"
      exec python3 -m http.server --bind 127.0.0.1 --directory "$out/site" "$port"
    done
    die "no free port from ${PORT:-8000} to 8099"
    ;;
  test)
    (cd web/tests && npm ci --no-audit --no-fund --loglevel=error)
    status=0
    for engine in chromium firefox; do
      node web/tests/browser_test.mjs --site "$out/site" --native "$native/tarmelin" --engine "$engine" ||
        status=1
    done
    exit $status
    ;;
  build) ;;
  *) die "unknown mode $mode" ;;
esac
