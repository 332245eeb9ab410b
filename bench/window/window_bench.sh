#!/usr/bin/env bash
# What the window costs and how evenly it presents, on a virtual X display
# (Xvfb; GL there is Mesa's software rasteriser, as on a VM or a remote
# desktop). For each way of drawing: the process's share of one core over
# 5 s, the X server's share over the same seconds, the presents a second
# and the spread of the intervals between them (as tarmelin --stats counts
# them), during a box scene, paused in it (Space) and on the still device
# prompt. The shares are the kernel's count of the process's user and system
# time (what getrusage gives its parent), from /proc/PID/stat.
#
#   bench/window/window_bench.sh [BUILD_DIR] [-- extra tarmelin arguments]
#
# The virtual screen is 2048x1536, room for --window-size 1920x1440. With
# CPU_ONLY=1 the GPU path's runs are left out.
#
# Run it under taskset -c 2-14 on the shared machine. TARMELIN overrides the
# program; with OLDER=1 it is a build from before --present and --stats, run
# as it draws by default, and STATS_PRELOAD names a library preloaded into it
# that prints the same stats lines.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
shift $(( $# > 0 ? 1 : 0 ))
[ "${1:-}" = "--" ] && shift
tarmelin=${TARMELIN:-$build/tarmelin}
settle=${SETTLE_SECONDS:-9}   # the opening, until the first box scene runs
measure=5

. "$(dirname "$0")/virtual_display.sh"

start_display 2048x1536x24


# run NAME STILL ARGS...: STILL=1 measures the device prompt (no intro.cfg),
# STILL=2 the box scene paused by Space once it runs.
run() {
  local name=$1 still=$2; shift 2
  rm -f "$work/intro.cfg" "$work/err"
  [ "$still" = 1 ] || printf '\3' > "$work/intro.cfg"
  (cd "$work" && exec env DISPLAY=$display SDL_AUDIODRIVER=dummy ${STATS_PRELOAD:+LD_PRELOAD=$STATS_PRELOAD} \
     "$tarmelin" --mute $([ -n "${OLDER:-}" ] || echo --stats) "$@" 2> "$work/err" > /dev/null) &
  local pid=$!
  sleep "$settle"
  if [ "$still" = 2 ]; then
    local window
    window=$(DISPLAY=$display xdotool search --name Tarmelion | head -1)
    DISPLAY=$display xdotool windowfocus --sync "$window" key space
    sleep 1
  fi
  local lines0 t0 c0 x0 t1 c1 x1
  lines0=$(wc -l < "$work/err")
  t0=$(date +%s.%N); c0=$(cpu_ticks $pid); x0=$(cpu_ticks $xvfb_pid)
  sleep "$measure"
  t1=$(date +%s.%N); c1=$(cpu_ticks $pid); x1=$(cpu_ticks $xvfb_pid)
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  tail -n +"$((lines0 + 1))" "$work/err" | grep 'stats' | head -"$measure" > "$work/stats" || true
  python3 - "$name" "$t0" "$t1" "$c0" "$c1" "$x0" "$x1" "$ticks" "$work/stats" <<'PY'
import re, sys
name, t0, t1, c0, c1, x0, x1, ticks, path = sys.argv[1:]
cpu = 100.0 * (int(c1) - int(c0)) / int(ticks) / (float(t1) - float(t0))
xs = 100.0 * (int(x1) - int(x0)) / int(ticks) / (float(t1) - float(t0))
rows = [tuple(map(float, m.groups())) for line in open(path)
        if (m := re.search(r"(\d+) presents, interval ([\d.]+) ms mean, ([\d.]+) ms sd, ([\d.]+) ms max", line))]
if rows:
    n = sum(r[0] for r in rows) / len(rows)
    sds = sorted(r[2] for r in rows)
    mx = max(r[3] for r in rows)
    print(f"{name:28s} cpu {cpu:6.1f}%  X {xs:5.1f}%  presents/s {n:5.1f}  interval sd {sds[len(sds) // 2]:5.2f} ms"
          f" (median second; worst {sds[-1]:5.2f})  max {mx:6.2f} ms")
else:
    print(f"{name:28s} cpu {cpu:6.1f}%  X {xs:5.1f}%  (no presents counted)")
PY
}

echo "tarmelin: $tarmelin, display $display, measured ${measure} s after ${settle} s"
if [ -n "${OLDER:-}" ]; then
  run "default crisp, box scene" 0 "$@"
  run "default nearest, box scene" 0 --scale nearest "$@"
  run "default, still prompt" 1 "$@"
  run "default, paused in a box scene" 2 "$@"
  exit 0
fi
run "cpu crisp, box scene" 0 --present cpu "$@"
run "cpu nearest, box scene" 0 --present cpu --scale nearest "$@"
run "cpu, still prompt" 1 --present cpu "$@"
run "cpu, paused in a box scene" 2 --present cpu "$@"
[ -n "${CPU_ONLY:-}" ] && exit 0
LIBGL_ALWAYS_SOFTWARE=1 run "gpu crisp (llvmpipe)" 0 --present gpu "$@"
LIBGL_ALWAYS_SOFTWARE=1 run "gpu, still prompt (llvmpipe)" 1 --present gpu "$@"
LIBGL_ALWAYS_SOFTWARE=1 run "gpu, paused (llvmpipe)" 2 --present gpu "$@"
