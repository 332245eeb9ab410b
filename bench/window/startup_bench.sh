#!/usr/bin/env bash
# What the window costs before and beside its first picture, on a virtual X
# display (Xvfb, where GL is Mesa's software rasteriser, so that --present
# auto ends up drawing on the CPU), for --present cpu and --present auto:
# the peak resident memory of the program's own process in a run that ends
# at the first flip (VmHWM, read until it ends), the same counting the
# children it waited for (tools/ci/peak_rss: a GL question asked in a child
# shows here), and the time from the program's start to its first picture
# (the window surface's shared memory attached, right before the first
# picture is painted and sent: a small library preloaded into the program
# notes the time of its start and of its process's first shmat). Medians of
# RUNS runs (default 5).
#
#   bench/window/startup_bench.sh [BUILD_DIR] [-- extra tarmelin arguments]
#
# Needs a C++ compiler (for tools/ci/peak_rss.cpp and the preloaded
# library). TARMELIN overrides the program.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
shift $(( $# > 0 ? 1 : 0 ))
[ "${1:-}" = "--" ] && shift
tarmelin=${TARMELIN:-$build/tarmelin}
runs=${RUNS:-5}

. "$(dirname "$0")/virtual_display.sh"
printf '\0' > "$work/intro.cfg"
c++ -O2 -o "$work/peak_rss" "$here/../../tools/ci/peak_rss.cpp"
cat > "$work/first_picture.cpp" <<'CPP'
// Preloaded: "start S" when the program starts, "picture S" at its own
// process's first shmat (S: CLOCK_MONOTONIC seconds), into $FIRST_PICTURE.
#include <dlfcn.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {
pid_t self = 0;
bool told = false;
void note(const char* what) {
  const char* file = std::getenv("FIRST_PICTURE");
  if (!file) return;
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  if (FILE* f = std::fopen(file, "a")) {
    std::fprintf(f, "%s %ld.%09ld\n", what, static_cast<long>(t.tv_sec), t.tv_nsec);
    std::fclose(f);
  }
}
__attribute__((constructor)) void started() {
  self = getpid();
  note("start");
}
}  // namespace

extern "C" void* shmat(int id, const void* address, int flags) {
  using Real = void* (*)(int, const void*, int);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "shmat"));
  if (!told && getpid() == self) {
    told = true;
    note("picture");
  }
  return real(id, address, flags);
}
CPP
c++ -O2 -shared -fPIC -o "$work/first_picture.so" "$work/first_picture.cpp" -ldl

start_display 1024x768x24

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# measure PRESENT: one line with the medians.
measure() {
  local present=$1 own=() rss=() ms=() i pid hwm line
  for i in $(seq "$runs"); do
    (cd "$work" && exec env DISPLAY=$display SDL_AUDIODRIVER=dummy "$tarmelin" --mute \
       --present "$present" --stop-after-flips 1 "${extra[@]}" > /dev/null 2>&1) &
    pid=$!
    hwm=0
    while [ -e "/proc/$pid/status" ]; do
      line=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
      [ -n "$line" ] && hwm=$line
      sleep 0.02
    done
    wait "$pid" || true
    own+=("$hwm")
    (cd "$work" && env DISPLAY=$display SDL_AUDIODRIVER=dummy "$work/peak_rss" "$tarmelin" --mute \
       --present "$present" --stop-after-flips 1 "${extra[@]}" 2> "$work/err" > /dev/null) || true
    rss+=("$(sed -n 's/^peak_rss_kb //p' "$work/err")")
    rm -f "$work/times"
    (cd "$work" && env DISPLAY=$display SDL_AUDIODRIVER=dummy FIRST_PICTURE="$work/times" \
       LD_PRELOAD="$work/first_picture.so" "$tarmelin" --mute --present "$present" \
       --stop-after-flips 1 "${extra[@]}" > /dev/null 2>&1) || true
    ms+=("$(awk '$1 == "start" && !s { s = $2 } $1 == "picture" { printf "%.1f\n", ($2 - s) * 1000 }' \
            "$work/times")")
  done
  printf '%-16s peak RSS %7s KiB (with children %7s KiB)   first picture after %6s ms   (medians of %d runs)\n' \
    "--present $present" "$(printf '%s\n' "${own[@]}" | median)" \
    "$(printf '%s\n' "${rss[@]}" | median)" "$(printf '%s\n' "${ms[@]}" | median)" "$runs"
}

extra=("$@")
echo "tarmelin: $tarmelin, display $display"
measure cpu
measure auto
