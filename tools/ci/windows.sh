#!/usr/bin/env bash
# The Windows program, cross-built (./build.sh windows) and run under Wine
# from its zip, against the native program of the same tree:
#   1. a whole run with ESC for each sound device: the flip dumps, the WAV
#      files and a screenshot equal the native ones byte for byte;
#   2. bad input: the same messages (line ends aside: a Windows console
#      program ends its lines with CR LF) and the same exit statuses;
#   3. a recording through a stand-in encoder gets the native frames and
#      sound, an encoder that fails ends it as natively, and Ctrl+C at the
#      console finishes it;
#   4. the tests that build for Windows too (tests_windows.exe) pass;
#   5. the window opens under Xvfb and shows the logo: one picture of the
#      screen, kept as $WINDOWS_SHOT (default build-windows/window.png).
# Wine runs in a prefix of its own (made afresh, a few seconds), without a
# display but for the window. build.sh has built the native tree.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
native=$root/${TARMELIN_BUILD_DIR:-build}/tarmelin
out=$root/${TARMELIN_WINDOWS_DIR:-build-windows}
shot=${WINDOWS_SHOT:-$out/window.png}
fail() { echo "windows: $*" >&2; exit 1; }

for p in wine64 xvfb xauth imagemagick; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" && continue
  [ "$(id -u)" -eq 0 ] || fail "$p is missing; as root, run: apt-get install --no-install-recommends $p"
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
    --no-install-recommends "$p" >/dev/null
done
# Debian's launcher lies off the PATH, in wine's own folder.
wine=$(dpkg -L wine64 | grep -m 1 '/wine64$')

start=$SECONDS
bash windows/package.sh
echo "windows: the cross build took $((SECONDS - start)) s"

work=$(mktemp -d)
trap 'WINEPREFIX=$work/prefix timeout 10 "${wine%/*}/wineserver" -k 2>/dev/null || true; rm -rf "$work"' EXIT
export WINEPREFIX=$work/prefix WINEDEBUG=-all
(cd "$work" && unzip -q "$out/tarmelion-windows-x86_64.zip")
app=$work/tarmelion-windows-x86_64
mkdir -p "$work/native" "$work/windows"
# win ARGS...: the Windows program, in its folder, with no display and no
# input; at most two minutes.
win() { (cd "$app" && env -u DISPLAY timeout 120 "$wine" tarmelion.exe "$@" </dev/null); }

# 1. Whole runs: the device chosen at power-on, ESC once the show has been
#    through its scenes.
start=$SECONDS
for device in 0 1 2 3; do
  args=(--headless --keys "0:$device,2600:esc" --screenshot "400:shot$device.png")
  (cd "$work/native" && "$native" "${args[@]}" --dump-flips flips$device.bin \
    --wav sound$device.wav >/dev/null 2>&1) || fail "the native run of device $device failed"
  win "${args[@]}" --dump-flips flips$device.bin --wav sound$device.wav >/dev/null 2>&1 ||
    fail "the Windows run of device $device failed"
  for f in flips$device.bin sound$device.wav shot$device.png; do
    cmp -s "$work/native/$f" "$app/$f" || fail "$f of device $device differs from the native one"
  done
  rm -f "$work/native"/*.bin "$app"/*.bin
done
echo "windows: whole runs of the four devices equal the native ones ($((SECONDS - start)) s)"

# 2. Bad input: each case's arguments, run by both programs.
start=$SECONDS
cases=(
  "--bogus"
  "--keys 0:nokey"
  "--stop-after-flips x"
  "--headless --stop-after-flips 5"
  "--headless --keys 0:3 --record out.avi"
  "--headless --keys 0:3 --png-scale 0x0"
  "--headless --keys 0:3 --screenshot nocolon.png"
  "--headless --keys 0:3 --free-memory 12"
  "--headless --lpt1 xyz"
  "--png-every 5"
  "--headless --keys 0:3 --wav intro.cfg"
  "--headless --keys 0:3 --wav ./sub/../intro.cfg"
  "--headless --keys 0:3 --dump-flips sub"
  "--headless --keys 0:3 --wav a.wav --dump-flips a.wav"
)
# An output that is an input, a folder or another output.
mkdir -p "$work/native/sub" "$app/sub"
for c in "${cases[@]}"; do
  read -ra args <<<"$c"
  set +e
  (cd "$work/native" && "$native" "${args[@]}" >"$work/native.out" 2>"$work/native.err" </dev/null)
  native_status=$?
  win "${args[@]}" >"$work/windows.out" 2>"$work/windows.err"
  windows_status=$?
  set -e
  [ "$native_status" = "$windows_status" ] ||
    fail "\"$c\": status $windows_status on Windows, $native_status natively"
  for stream in out err; do
    tr -d '\r' <"$work/windows.$stream" | cmp -s - "$work/native.$stream" || {
      diff <(tr -d '\r' <"$work/windows.$stream") "$work/native.$stream" >&2 || true
      fail "\"$c\": its std$stream differs from the native one"
    }
  done
done
echo "windows: ${#cases[@]} cases of bad input as natively ($((SECONDS - start)) s)"

# 3. Recording, with a stand-in for ffmpeg: encoder_stub.exe as ffmpeg.exe
#    beside the program, natively a script on the PATH, each keeping the
#    frames it is given as the file and the sound as audio.raw. Both equal
#    the native ones byte for byte, and an encoder that ends at once fails
#    the run with the native message and status.
start=$SECONDS
mkdir -p "$work/bin"
cat >"$work/bin/ffmpeg" <<'STUB'
#!/bin/sh
[ "${TARMELIN_STUB:-}" = exit ] && exit 1
for a; do case $a in file:*) out=${a#file:} ;; esac; done
cat <&4 >audio.raw &
cat <&3 >"$out"
wait
STUB
chmod +x "$work/bin/ffmpeg"
cp "$out/encoder_stub.exe" "$app/ffmpeg.exe"
record=(--headless --keys 0:3 --stop-after-flips 120 --record v.mp4 --record-size 64x48)
(cd "$work/native" && PATH=$work/bin:$PATH "$native" "${record[@]}" >/dev/null 2>&1) ||
  fail "the native recording failed"
win "${record[@]}" >/dev/null 2>&1 || fail "the Windows recording failed"
for f in v.mp4 audio.raw; do
  cmp -s "$work/native/$f" "$app/$f" || fail "the recording's $f differs from the native one"
done
rm -f "$work/native/v.mp4" "$app/v.mp4"
set +e
(cd "$work/native" && TARMELIN_STUB=exit PATH=$work/bin:$PATH "$native" "${record[@]}" \
  >/dev/null 2>"$work/native.err")
native_status=$?
TARMELIN_STUB=exit win "${record[@]}" >/dev/null 2>"$work/windows.err"
windows_status=$?
set -e
[ "$native_status" = "$windows_status" ] && tr -d '\r' <"$work/windows.err" | cmp -s - "$work/native.err" ||
  fail "an encoder that ends at once: status $windows_status and \"$(tr -d '\r' <"$work/windows.err")\" on Windows, $native_status and \"$(cat "$work/native.err")\" natively"
[ ! -e "$app/v.mp4" ] || fail "a failed recording left v.mp4"
# Ctrl+C at the console (a terminal of its own, which Wine makes the
# console; ^C typed there is the console's Ctrl+C) finishes the recording:
# status 130, every frame whole, the message of a signal.
# script runs its command through $SHELL; the shell execs Wine, so that
# no shell stands between the terminal and the program (dash, waiting on
# it, would itself die of the terminal's SIGINT with status 130).
rm -f "$app/v.mp4" "$app/audio.raw"
mkfifo "$work/typed"
(cd "$app" && env -u DISPLAY timeout 120 script -qec "exec \"$wine\" tarmelion.exe --headless --keys 0:3 --record v.mp4 \
  --record-size 64x48 --stop-after-flips 100000 2>\"$work/ctrl-c.err\"" /dev/null \
  <"$work/typed" >/dev/null 2>&1) &
recording=$!
exec 3>"$work/typed"
for _ in $(seq 600); do
  [ -n "$(find "$app" -name '.v.part-*.mp4' -size +100k 2>/dev/null)" ] && break
  sleep 0.1
done
printf '\003' >&3
set +e
wait $recording
status=$?
set -e
exec 3>&-
[ "$status" = 130 ] && [ "$(tr -d '\r' <"$work/ctrl-c.err")" = "tarmelin: ended by Ctrl+C; what was written so far is complete" ] ||
  fail "Ctrl+C during a recording: status $status, \"$(tr -d '\r' <"$work/ctrl-c.err")\""
size=$(stat -c %s "$app/v.mp4" 2>/dev/null || echo 0)
[ "$size" -gt 0 ] && [ $((size % (64 * 48 * 3 / 2))) = 0 ] ||
  fail "Ctrl+C during a recording left v.mp4 of $size bytes, not whole frames"
rm -f "$app/ffmpeg.exe"
echo "windows: recordings as natively, Ctrl+C finishing one ($((SECONDS - start)) s)"

# From the desktop (--desktop, as when Explorer starts it) the device choice
# is kept in %APPDATA%\tarmelin; from a console, in the current folder.
rm -f "$app/intro.cfg"
win --desktop --headless --keys 0:3 --stop-after-flips 5 >/dev/null 2>&1 ||
  fail "a run with --desktop failed"
[ ! -e "$app/intro.cfg" ] && find "$WINEPREFIX/drive_c/users" -path '*/AppData/Roaming/tarmelin/intro.cfg' |
  grep -q . || fail "with --desktop, intro.cfg is not in %APPDATA%\\tarmelin"
echo "windows: with --desktop the device choice is kept in %APPDATA%\\tarmelin"

# 4. The tests that build for Windows, with the runtime DLLs of mingw-w64.
start=$SECONDS
(cd "$out" && WINEPATH='Z:\usr\x86_64-w64-mingw32\lib' timeout 120 "$wine" tests_windows.exe \
  </dev/null >"$work/tests.log" 2>&1) || { tr -d '\r' <"$work/tests.log" >&2; fail "tests_windows.exe failed"; }
echo "windows: tests_windows.exe passed ($((SECONDS - start)) s)"

# 5. The window, on a virtual X display: the device chosen, then a picture
#    of the screen once the logo is up; then Ctrl+C at its console (a
#    terminal, as in 3.), which a window takes as its close: status 0, and
#    the WAV written so far complete.
start=$SECONDS
cat >"$work/window.sh" <<WINDOW
cd "$app"
mkfifo "$work/window-typed"
(script -qec "exec \\"$wine\\" tarmelion.exe --keys 0:0 --mute --wav window.wav >\\"$work/window.log\\" 2>&1" \\
  /dev/null <"$work/window-typed" >/dev/null 2>&1; echo \$? >"$work/window.status") &
pid=\$!
exec 3>"$work/window-typed"
sleep 12
import -window root "$work/window.png"
printf '\\003' >&3
for _ in \$(seq 100); do [ -s "$work/window.status" ] && break; sleep 0.1; done
[ -s "$work/window.status" ] || kill \$pid
exec 3>&-
wait \$pid || true
WINDOW
# Wine's session (its wineserver and desktop) keeps the display it started
# with, none for the runs above: it is ended first.
"${wine%/*}/wineserver" -k 2>/dev/null || true
"${wine%/*}/wineserver" -w 2>/dev/null || true
timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/window.sh"
cp "$work/window.log" "$out/window.log"
[ -s "$work/window.png" ] || fail "no picture of the window (its messages: $out/window.log)"
mkdir -p "$(dirname "$shot")"
cp "$work/window.png" "$shot"
# The logo's chrome and the starfield: far more than a blank screen's colours.
colours=$(convert "$shot" -format %k info:)
[ "$colours" -gt 64 ] || fail "the window shows next to nothing ($colours colours): $shot; its messages: $out/window.log"
[ "$(cat "$work/window.status" 2>/dev/null)" = 0 ] ||
  fail "Ctrl+C did not close the window (status \"$(cat "$work/window.status" 2>/dev/null)\"; its messages: $out/window.log)"
wav=$app/window.wav
size=$(stat -c %s "$wav" 2>/dev/null || echo 0)
riff=$(od -An -tu4 -j4 -N4 "$wav" 2>/dev/null | tr -d ' ')
data=$(od -An -tu4 -j40 -N4 "$wav" 2>/dev/null | tr -d ' ')
[ "$size" -gt 44 ] && [ "$riff" = $((size - 8)) ] && [ "$data" = $((size - 44)) ] ||
  fail "the window's WAV is not complete after Ctrl+C ($size bytes, sizes $riff and $data in it)"
echo "windows: the window showed the show ($colours colours, $shot) and closed on Ctrl+C ($((SECONDS - start)) s)"
