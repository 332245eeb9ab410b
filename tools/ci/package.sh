#!/usr/bin/env bash
# The Debian package, run by CI after the tree's own build and tests (which
# leave build/tarmelin, the picture every check here is held to):
#   1. ./build.sh deb, then lintian (no error, no warning), desktop-file-validate
#      and appstreamcli on what the package holds;
#   2. apt-get install ./tarmelin_*.deb;
#   3. as an unprivileged user, the installed program headless from an empty
#      folder and, as the menu starts it, from the home folder: the same flips,
#      byte for byte, as the tree's build; the program file the same bytes;
#   4. the window under Xvfb from the menu entry's Exec line: it opens, answers
#      the prompt, saves an F12 picture into ~/Pictures/tarmelin, and the home
#      folder holds nothing else but the device choice in ~/.config/tarmelin;
#   5. apt-get purge: no file of the package is left;
#   6. cmake --install of the tree's build under another prefix: the same files
#      as the package (but its doc folder), and the program finds its program
#      file there.
# Needs root (it installs the package and makes the user). Prints how long
# each step took. PACKAGE_SHOTS=DIR keeps the window's screenshot and the icon.
set -euo pipefail
cd "$(dirname "$0")/../.."
[ "$(id -u)" -eq 0 ] || { echo "package: run as root (it installs the package)" >&2; exit 1; }
tree_build=$(realpath -m "${TARMELIN_BUILD_DIR:-build}")
[ -x "$tree_build/tarmelin" ] || { echo "package: build the tree first (./build.sh build)" >&2; exit 1; }

started=0
begin() { echo "== package: $1"; started=$SECONDS; }
end() { echo "== package: $1 took $((SECONDS - started)) s"; }
fail() { echo "package: $*" >&2; exit 1; }

user=tarmelin-ci
work=$(mktemp -d /tmp/tarmelin-package.XXXXXX)
chmod 755 "$work"
xvfb_pid=
installed=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  [ -n "$installed" ] && apt-get -o DPkg::Lock::Timeout=600 purge -y -qq tarmelin >/dev/null || true
  id "$user" >/dev/null 2>&1 && userdel -r "$user" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

export DEBIAN_FRONTEND=noninteractive
apt_line() { apt-get -o DPkg::Lock::Timeout=600 "$@"; }
# What the checks use besides what ./build.sh deb installs.
missing=()
for p in xvfb xauth xdotool imagemagick; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] || apt_line install -y --no-install-recommends "${missing[@]}"

total=$SECONDS
begin "build"
./build.sh deb
deb=$(ls build-deb/tarmelin_*_amd64.deb)
end "build"

begin "checks"
# Errors and warnings fail; the pedantic and informational tags are shown.
# Run as nobody: lintian warns against running as root.
mkdir "$work/lintian-home" && chown nobody "$work/lintian-home"
if ! report=$(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$work/lintian-home" \
                lintian --fail-on error,warning --pedantic --info "$deb" 2>&1); then
  echo "$report"
  fail "lintian finds fault with $deb"
fi
echo "lintian: ${report:-no tags}"
dpkg-deb -x "$deb" "$work/unpacked"
desktop-file-validate "$work"/unpacked/usr/share/applications/*.desktop
appstreamcli validate --no-net "$work"/unpacked/usr/share/metainfo/*.metainfo.xml
end "checks"

begin "install"
apt_line install -y "./$deb"
installed=1
files=$(dpkg -L tarmelin)
useradd -m -s /bin/sh "$user"
home=$(getent passwd "$user" | cut -d: -f6)
cmp "$tree_build/tarmelin.exe" /usr/share/games/tarmelin/tarmelin.exe ||
  fail "the installed program file differs from the tree's"
end "install"

# The picture of the tree's build: the prompt answered, the opening and well
# into the first pass.
flips=(--headless --keys 0:1 --stop-after-flips 900 --dump-flips flips.bin)
# As the unprivileged user, with a clean environment.
as_user() {
  setpriv --reuid="$user" --regid="$user" --init-groups \
    env -i HOME="$home" PATH=/usr/games:/usr/bin:/bin ${DISPLAY:+DISPLAY=$DISPLAY} "$@"
}

begin "headless runs"
mkdir "$work/reference"
(cd "$work/reference" && "$tree_build/tarmelin" "${flips[@]}" >/dev/null)
mkdir "$work/empty" && chown "$user" "$work/empty"
(cd "$work/empty" && as_user tarmelin "${flips[@]}" >/dev/null)
cmp "$work/reference/flips.bin" "$work/empty/flips.bin" ||
  fail "the installed program shows other pictures than the tree's build (from an empty folder)"
[ -s "$work/empty/intro.cfg" ] || fail "from a terminal the device choice is not kept in the folder"
touch "$work/before"
# As the menu starts it: the home folder is the current one.
(cd "$home" && as_user sh -c "tarmelin --desktop ${flips[*]/flips.bin/$work/empty/menu.bin} >/dev/null")
cmp "$work/reference/flips.bin" "$work/empty/menu.bin" ||
  fail "the installed program shows other pictures than the tree's build (from the home folder)"
[ -s "$home/.config/tarmelin/intro.cfg" ] || fail "--desktop does not keep the device choice in ~/.config/tarmelin"
end "headless runs"

begin "window"
display=$(mktemp "$work/display.XXXXXX")
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 50); do [ -s "$display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$display")
xhost +local: >/dev/null 2>&1 || true
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/org.tarmelion.tarmelin.desktop)
rm -rf "$home/.config/tarmelin"
cd "$home"
# A plain command (no function, no subshell): $! is the program's own pid.
setpriv --reuid="$user" --regid="$user" --init-groups env -i HOME="$home" \
  PATH=/usr/games:/usr/bin:/bin DISPLAY="$DISPLAY" SDL_AUDIODRIVER=dummy \
  sh -c "exec $exec_line" >"$work/window.log" 2>&1 &
window_pid=$!
cd - >/dev/null
window=
for _ in $(seq 100); do
  window=$(xdotool search --name Tarmelion 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no window from the menu entry's Exec line ($exec_line): $(cat "$work/window.log")"
sleep 1
xdotool key --window "$window" 1
sleep 3
xdotool key --window "$window" F12
sleep 1
# What stderr says, a menu user reads in the window's title.
title=$(xdotool getwindowname "$window")
echo "window title: $title"
grep -q "saved the picture to $home/Pictures/tarmelin/tarmelin-r[0-9]*.png" <<<"$title" ||
  fail "the window's title does not tell where F12 saved the picture: $title"
[ -n "${PACKAGE_SHOTS:-}" ] && mkdir -p "$PACKAGE_SHOTS" && import -window root "$PACKAGE_SHOTS/window.png"
# SIGTERM closes the window as its close button does: status 0.
kill -TERM "$window_pid"
wait "$window_pid" || fail "the window ended with status $?: $(cat "$work/window.log")"
[ -s "$home/.config/tarmelin/intro.cfg" ] || fail "the window did not keep the device choice in ~/.config/tarmelin"
ls "$home"/Pictures/tarmelin/tarmelin-r[0-9]*.png >/dev/null ||
  fail "F12 saved no picture in ~/Pictures/tarmelin: $(cat "$work/window.log")"
# Nothing else of tarmelin's in the home folder (the GL driver keeps its
# shader cache in the user's cache folder, ~/.cache/mesa_shader_cache).
left=$(cd "$home" && find . -newer "$work/before" -type f | grep -v -x -e ./.config/tarmelin/intro.cfg \
  -e './Pictures/tarmelin/tarmelin-r[0-9]*.png' -e './.cache/mesa_shader_cache/.*' || true)
[ -z "$left" ] || fail "the program wrote into the home folder: $left"
[ -n "${PACKAGE_SHOTS:-}" ] && cp /usr/share/icons/hicolor/256x256/apps/tarmelin.png "$PACKAGE_SHOTS/icon-256.png"
kill "$xvfb_pid" 2>/dev/null || true
xvfb_pid=
end "window"

begin "purge"
apt_line purge -y tarmelin
installed=
while read -r f; do
  [ -f "$f" ] || [ -L "$f" ] && fail "$f is left after the package went"
done <<<"$files"
end "purge"
begin "cmake --install"
cmake --install "$tree_build" --prefix "$work/prefix" >/dev/null
(cd "$work/unpacked/usr" && find . -type f ! -path './share/doc/*' | sed 's/\.gz$//' | sort) >"$work/deb.list"
(cd "$work/prefix" && find . -type f | sort) >"$work/install.list"
diff "$work/deb.list" "$work/install.list" || fail "cmake --install lays out other files than the package"
mkdir "$work/elsewhere"
(cd "$work/elsewhere" && "$work/prefix/games/tarmelin" "${flips[@]}" >/dev/null)
cmp "$work/reference/flips.bin" "$work/elsewhere/flips.bin" ||
  fail "the program installed under $work/prefix shows other pictures than the tree's build"
end "cmake --install"
echo "== package: all steps took $((SECONDS - total)) s"
