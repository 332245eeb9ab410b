# shellcheck shell=bash
# What the window benchmarks share, sourced after they set $build: a work
# folder ($work) holding the program file, removed at the end together with
# the virtual display; `start_display WxHxD` starts Xvfb at that size and
# sets $display; `cpu_ticks PID` gives a process's user and system clock
# ticks so far ($ticks a second).
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cp "$build/tarmelin.exe" "$work/"

start_display() {
  exec 3> "$work/display"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  display=:$(head -1 "$work/display")
}

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
