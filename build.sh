#!/usr/bin/env bash
# Sets up what is missing, builds, and then plays the show (default) or runs
# the tests:   ./build.sh [play|test|build] [-- arguments for tarmelin]
#              ./build.sh packages [play|test]   lists the Debian packages each needs
# The browser page: ./build.sh web (build it and serve it on 127.0.0.1) and
# ./build.sh web-test (build it and run the browser tests). The Windows
# program: ./build.sh windows (cross-built, in a zip; see windows/). The
# Debian package: ./build.sh deb (build-deb/tarmelin_<version>_amd64.deb).
# The guide's pictures and tables: ./build.sh docs (docs/how-it-works.md).
set -euo pipefail
cd "$(dirname "$0")"

action=${1:-play}
[ $# -gt 0 ] && shift
[ "${1:-}" = "--" ] && shift

# Building and playing; the tests and benchmarks add their tools (the
# encoder, a reference module player, a virtual X server and its helpers,
# an image tool, and clang for the fuzzers).
play_packages=(cmake ninja-build g++ pkg-config
               libsdl2-dev libxmp-dev libcli11-dev libpng-dev console-data)
test_packages=(libgtest-dev libbenchmark-dev
               ffmpeg openmpt123 xvfb xauth xdotool imagemagick
               clang libclang-rt-14-dev clang-format python3)
# The package and its checks (tools/ci/package.sh adds a virtual X server).
deb_packages=(cmake ninja-build g++ pkg-config
              libsdl2-dev libxmp-dev libcli11-dev libpng-dev zlib1g-dev console-data
              debhelper lintian desktop-file-utils appstream)

if [ "$action" = packages ]; then
  case "${1:-play}" in
    play) printf '%s\n' "${play_packages[@]}" ;;
    test|build) printf '%s\n' "${play_packages[@]}" "${test_packages[@]}" ;;
    deb) printf '%s\n' "${deb_packages[@]}" ;;
    *) echo "usage: ./build.sh packages [play|test|deb]" >&2; exit 2 ;;
  esac
  exit 0
fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"; }

packages=("${play_packages[@]}")
# The page and the Windows program need what playing needs; web/site.sh
# and windows/package.sh install the rest.
case "$action" in
  play|web|windows) ;;
  deb) packages=("${deb_packages[@]}") ;;
  *) packages+=("${test_packages[@]}") ;;
esac

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  line="apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Some packages are missing. As root, run:"
    echo "  apt-get update && $line"
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get -o DPkg::Lock::Timeout=600 update -qq
  $line
fi

# The package builds in a folder of its own, with Debian's compiler flags
# (debian/rules); ccache, when there, keeps its cache where it always is.
if [ "$action" = deb ]; then
  if command -v ccache >/dev/null; then
    export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
    CCACHE_DIR=${CCACHE_DIR:-$(ccache -k cache_dir)}
    export CCACHE_DIR
  fi
  export TARMELIN_DEB_BUILD=${TARMELIN_DEB_BUILD:-build-deb}
  # debhelper builds with one job unless told.
  export DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}"
  rm -f "$TARMELIN_DEB_BUILD"/tarmelin_*.deb
  # Debhelper starts afresh; the build folder stays, so a second run builds
  # only what changed.
  dh_clean
  debian/rules binary
  deb=$(ls "$TARMELIN_DEB_BUILD"/tarmelin_*.deb)
  case "$deb" in /*) ;; *) deb=./$deb ;; esac
  echo "The package: $deb"
  echo "Install it with: sudo apt-get install $deb"
  exit 0
fi

build_dir=${TARMELIN_BUILD_DIR:-build}
# Playing builds the tests too where their libraries are there (a tree set up
# for testing stays so), and leaves them out where they are not.
tests=ON
bench=ON
if [ "$action" = play ] || [ "$action" = web ] || [ "$action" = windows ]; then
  installed libgtest-dev || tests=OFF
  installed libbenchmark-dev || bench=OFF
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} \
  -DTARMELIN_WERROR=${TARMELIN_WERROR:-OFF} \
  -DTARMELIN_TESTS=$tests -DTARMELIN_BENCH=$bench >/dev/null
cmake --build "$build_dir"

case "$action" in
  play)  cd "$build_dir" && exec ./tarmelin "$@" ;;
  test)  cd "$build_dir" && exec ctest --output-on-failure -j "$(nproc)" "$@" ;;
  build) ;;
  docs)  exec bash tools/docs/make_pictures.sh --build "$build_dir" ;;
  web) exec bash web/site.sh serve ;;
  web-test) exec bash web/site.sh test ;;
  windows) exec bash windows/package.sh ;;
  *) echo "usage: ./build.sh [play|test|build|docs|web|web-test|windows|deb]" >&2; exit 2 ;;
esac
