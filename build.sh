#!/usr/bin/env bash
# Sets up what is missing, builds, and then plays the show (default) or runs
# the tests:   ./build.sh [play|test|build] [-- arguments for tarmelin]
set -euo pipefail
cd "$(dirname "$0")"

action=${1:-play}
[ $# -gt 0 ] && shift
[ "${1:-}" = "--" ] && shift

packages=(cmake ninja-build g++ pkg-config
          libsdl2-dev libxmp-dev libcli11-dev libpng-dev libgtest-dev libbenchmark-dev
          console-data ffmpeg openmpt123 xvfb xauth xdotool imagemagick
          clang libclang-rt-14-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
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

build_dir=${TARMELIN_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} >/dev/null
cmake --build "$build_dir"

case "$action" in
  play)  cd "$build_dir" && exec ./tarmelin "$@" ;;
  test)  cd "$build_dir" && exec ctest --output-on-failure -j "$(nproc)" "$@" ;;
  build) ;;
  *) echo "usage: ./build.sh [play|test|build]" >&2; exit 2 ;;
esac
