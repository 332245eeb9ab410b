#!/usr/bin/env bash
# What the machine panels (`i`) and the playback overlay (Tab) cost the
# window, on a virtual X display (Xvfb): the process's share of one core
# and the X server's over 5 s while the box scenes run, with nothing open,
# with the panels open, and with the panels and the overlay, for each way
# of drawing the picture.
#
#   bench/window/panels_bench.sh [BUILD_DIR] [-- extra tarmelin arguments]
#
# Each run starts at --start-at (r2000 by default: the first pass's box
# scenes) and is measured after SETTLE_SECONDS (3). With CPU_ONLY=1 the
# GPU path's runs are left out. Run it under taskset -c 2-14 on the shared
# machine.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
shift $(( $# > 0 ? 1 : 0 ))
[ "${1:-}" = "--" ] && shift
tarmelin=${TARMELIN:-$build/tarmelin}
settle=${SETTLE_SECONDS:-3}
start=${START_AT:-r2000}
measure=5

. "$(dirname "$0")/virtual_display.sh"

start_display 2048x1536x24


# run NAME KEYS ARGS...: KEYS are pressed in the window before measuring.
run() {
  local name=$1 keys=$2; shift 2
  printf '\3' > "$work/intro.cfg"
  (cd "$work" && exec env DISPLAY=$display SDL_AUDIODRIVER=dummy \
     "$tarmelin" --start-at "$start" "$@" 2> "$work/err" > /dev/null) &
  local pid=$! window=
  for _ in $(seq 200); do
    window=$(DISPLAY=$display xdotool search --onlyvisible --name Tarmelion 2>/dev/null | head -1) || true
    [ -n "$window" ] && break
    sleep 0.1
  done
  # A key pressed before the window takes keys is lost: `i` is pressed
  # once more when no panels' window has come within 5 s.
  panels_up() {
    for _ in $(seq 50); do
      DISPLAY=$display xdotool search --onlyvisible --name "machine panels" >/dev/null 2>&1 && return 0
      sleep 0.1
    done
    return 1
  }
  sleep 1
  for k in $keys; do
    DISPLAY=$display xdotool windowfocus --sync "$window" key "$k"
    if [ "$k" = i ] && ! panels_up; then
      DISPLAY=$display xdotool windowfocus --sync "$window" key i
      panels_up || echo "$name: the panels did not open" >&2
    fi
  done
  sleep "$settle"
  local t0 c0 x0 t1 c1 x1
  t0=$(date +%s.%N); c0=$(cpu_ticks $pid); x0=$(cpu_ticks $xvfb_pid)
  sleep "$measure"
  t1=$(date +%s.%N); c1=$(cpu_ticks $pid); x1=$(cpu_ticks $xvfb_pid)
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  python3 -c "
import sys
name, t0, t1, c0, c1, x0, x1, ticks = sys.argv[1:]
s = float(t1) - float(t0)
print(f'{name:34s} cpu {100.0 * (int(c1) - int(c0)) / int(ticks) / s:6.1f}%  X {100.0 * (int(x1) - int(x0)) / int(ticks) / s:5.1f}%')
" "$name" "$t0" "$t1" "$c0" "$c1" "$x0" "$x1" "$ticks"
}

echo "tarmelin: $tarmelin, display $display, from $start, measured ${measure} s after ${settle} s"
for present in cpu gpu; do
  [ "$present" = gpu ] && [ -n "${CPU_ONLY:-}" ] && continue
  run "$present, closed" "" --present "$present" --mute "$@"
  run "$present, panels" "i" --present "$present" --mute "$@"
  run "$present, panels and overlay" "i Tab" --present "$present" --mute "$@"
  run "$present, panels, with sound" "i" --present "$present" "$@"
done
