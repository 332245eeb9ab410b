#!/usr/bin/env bash
# ./build.sh (play) installs only what building and playing need, and
# ./build.sh test adds the test tools; what a run leaves in its folder is
# ignored by git, and the tree's own files are not.
set -euo pipefail
cd "$1"
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

play=$(bash build.sh packages play)
test=$(bash build.sh packages test)
for p in libgtest-dev libbenchmark-dev ffmpeg openmpt123 xvfb xauth xdotool imagemagick clang; do
  grep -qx "$p" <<<"$play" && fail "./build.sh (play) installs the test tool $p"
  grep -qx "$p" <<<"$test" || fail "./build.sh test does not install $p"
done
for p in cmake g++ libsdl2-dev libxmp-dev libcli11-dev libpng-dev console-data; do
  grep -qx "$p" <<<"$play" || fail "./build.sh (play) does not install $p"
  grep -qx "$p" <<<"$test" || fail "./build.sh test does not install $p"
done
# The package's tools come only with ./build.sh deb.
deb=$(bash build.sh packages deb)
for p in debhelper lintian desktop-file-utils appstream libsdl2-dev console-data; do
  grep -qx "$p" <<<"$deb" || fail "./build.sh deb does not install $p"
done
for p in debhelper lintian; do
  printf "%s\n%s\n" "$play" "$test" | grep -qx "$p" && fail "./build.sh (play or test) installs the package tool $p"
done

if ! git rev-parse --git-dir >/dev/null 2>&1; then
  echo "not a git checkout: the ignore rules are not checked"
  [ "$failed" = 0 ] && exit 77
  exit 1
fi
for f in intro.cfg build/intro.cfg INTRO.CFG tarmelin-r000001.png tarmelin-r012345-2.png show.mp4 clip.webm cut.mkv \
         sound.wav flips.bin build-deb/tarmelin_1.0_amd64.deb debian/tarmelin/usr/games/tarmelin \
         debian/.debhelper/x debian/files debian/tarmelin.substvars debian/debhelper-build-stamp \
         debian/tarmelin.debhelper.log; do
  git check-ignore -q --no-index "$f" || fail "git does not ignore $f"
done
for f in README.md tests/render3d/data/lit_floor_1.png tools/builder/main.cpp debian/rules \
         debian/control desktop/tarmelin.6; do
  git check-ignore -q --no-index "$f" && fail "git ignores the tree's own $f"
done
exit $failed
