#!/usr/bin/env bash
# Robustness checks, run by CI after the plain tests:
#   1. the whole test suite built with AddressSanitizer and UBSan;
#   2. each fuzz target (clang, libFuzzer) for a fixed time, from the corpus
#      kept in tests/fuzz/corpus and the built seeds, with its dictionary;
#   3. a long headless run of the show under the sanitizers: twenty passes
#      with n and m pressed through it and ESC at the end, exit 0, no report,
#      and peak memory no higher than that of a one-pass run;
#   4. recordings under faults, with the sanitized program: an encoder that
#      never reads (and Ctrl+C), one that fails at once, a full disk (a
#      200 KB tmpfs where one can be mounted, else a link to /dev/full), the
#      terminal closed: each ends within seconds, not 0 unless asked to, its
#      WAV finished, nothing it started left running.
# Each stage prints how long it took. Settings (environment):
#   ROBUST_JOBS (default: nproc), ROBUST_FUZZ_SECONDS (per target; default
#   the plan above fuzz()),
#   ROBUST_STAGES (default "sanitize fuzz long faults"), ROBUST_ASAN_DIR and
#   ROBUST_FUZZ_DIR (build trees, default build-asan and build-fuzz),
#   TARMELIN_WERROR (ON: warnings are errors, as CI sets it).
set -euo pipefail
cd "$(dirname "$0")/../.."
jobs=${ROBUST_JOBS:-$(nproc)}
stages=${ROBUST_STAGES:-sanitize fuzz long faults}
asan_dir=$(realpath -m "${ROBUST_ASAN_DIR:-build-asan}")
fuzz_dir=$(realpath -m "${ROBUST_FUZZ_DIR:-build-fuzz}")
full_disk=devfull  # how the faults stage fills a disk: tmpfs or devfull

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

started=0
begin() { echo "== robustness: $1"; started=$(date +%s); }
end() { echo "== robustness: $1 took $(($(date +%s) - started)) s"; }
fail() { echo "robustness: $*" >&2; exit 1; }

sanitize() {
  begin "sanitizer build"
  cmake -S . -B "$asan_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARMELIN_SANITIZE=ON -DTARMELIN_BENCH=OFF -DTARMELIN_WERROR=${TARMELIN_WERROR:-OFF} >/dev/null
  cmake --build "$asan_dir" -j "$jobs"
  end "sanitizer build"
  begin "sanitizer tests"
  # Tests that hold the program to the wall clock (a pace, a time to end, a
  # number of pictures a second on the display's software GL) measure the
  # sanitizers' slowness, not the program; the plain run has them.
  (cd "$asan_dir" && ctest --output-on-failure -j "$jobs" --timeout 1500 \
    -E '^WindowTest\.(KeepsToTheWallClock|CtrlCEndsAtOnce|GpuPathsShowPictures)$')
  end "sanitizer tests"
}

# Each fuzz target and its seconds in CI (ROBUST_FUZZ_SECONDS, when set,
# gives every target that long): the readers and the device choice up to a
# minute each, what a person types 20 s.
fuzz_plan="program_file:60 module:60 config:45 config_disk:30 keys:20 option_values:20 scroll_text:20"

fuzz() {
  begin "fuzz build"
  CC=clang CXX=clang++ cmake -S . -B "$fuzz_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARMELIN_FUZZ=ON -DTARMELIN_SANITIZE=ON -DTARMELIN_BENCH=OFF \
    -DTARMELIN_WERROR=${TARMELIN_WERROR:-OFF} >/dev/null
  local targets=() entry
  for entry in $fuzz_plan; do targets+=("fuzz_${entry%%:*}"); done
  cmake --build "$fuzz_dir" -j "$jobs" --target "${targets[@]}"
  # The seeds come from the sanitizer tree's program file when it is there
  # (the fuzz tree then need not build the program file's builder).
  local seed_root=$asan_dir/tests/fuzz/seeds
  if [ ! -f "$seed_root/seeds.stamp" ]; then
    cmake --build "$fuzz_dir" -j "$jobs" --target fuzz_seeds
    seed_root=$fuzz_dir/tests/fuzz/seeds
  fi
  end "fuzz build"
  local findings=$fuzz_dir/findings
  mkdir -p "$findings"
  # The targets run side by side, as many at once as there are jobs: each
  # is one process for its fixed time, so two cores halve the stage.
  begin "fuzzing ($jobs at once)"
  local running=0 failed=()
  for entry in $fuzz_plan; do
    if [ "$running" -ge "$jobs" ]; then
      wait -n || true
      running=$((running - 1))
    fi
    fuzz_one "${entry%%:*}" "${ROBUST_FUZZ_SECONDS:-${entry##*:}}" "$seed_root" "$findings" &
    running=$((running + 1))
  done
  wait || true
  for entry in $fuzz_plan; do
    local target=${entry%%:*}
    if [ -f "$fuzz_dir/fuzz_$target.failed" ]; then
      tail -n 60 "$fuzz_dir/fuzz_$target.log"
      failed+=("fuzz_$target")
    fi
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$fuzz_dir/fuzz_$target.log" |
      sed "s/^/fuzz_$target /" || true
  done
  end "fuzzing ($jobs at once)"
  [ "${#failed[@]}" -eq 0 ] || fail "${failed[*]} found a fault; see $findings"
}

# One fuzz target for its time: fuzz_one TARGET SECONDS SEED_ROOT FINDINGS.
# A fault leaves fuzz_TARGET.failed beside its log.
fuzz_one() {
  local target=$1 seconds=$2 seed_root=$3 findings=$4
  local seeds=$seed_root/${target%_file}
  seeds=${seeds%_disk}
  # Each run starts from the corpus kept in the tree, copied so that the
  # tree stays as it is, and reads the built seeds where there are any.
  local corpus=$fuzz_dir/corpus/$target
  mkdir -p "$corpus"
  rm -f "$fuzz_dir/fuzz_$target.failed"
  cp -n tests/fuzz/corpus/"$target"/* "$corpus"/ 2>/dev/null || true
  local inputs=("$corpus")
  [ -d "$seeds" ] && inputs+=("$seeds")
  echo "== robustness: fuzz_$target for $seconds s"
  # Any crash, sanitizer report, leak, hang (10 s an input) or 2 GB of
  # memory ends the run with a non-zero status and leaves the input in
  # $findings.
  "$fuzz_dir/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -dict="tests/fuzz/dict/$target.dict" \
    -artifact_prefix="$findings/$target-" "${inputs[@]}" 2>"$fuzz_dir/fuzz_$target.log" ||
    touch "$fuzz_dir/fuzz_$target.failed"
}

# Runs the sanitized program headless in a fresh folder with the music on
# (the parallel-port DAC) and prints its peak memory in KB.
show_run() {
  local keys=$1 work
  work=$(mktemp -d)
  cp "$asan_dir/tarmelin.exe" "$work/"
  printf '\001' >"$work/intro.cfg"
  local status=0
  (cd "$work" && "$asan_dir/peak_rss" "$asan_dir/tarmelin" --headless --keys "$keys" \
    >stdout.txt 2>stderr.txt) || status=$?
  [ "$status" -eq 0 ] || { cat "$work/stderr.txt" >&2; fail "the show ended with status $status (keys $keys)"; }
  grep -q "Code:" "$work/stdout.txt" || fail "no credits box after the finale (keys $keys)"
  grep -v '^peak_rss_kb ' "$work/stderr.txt" >&2 && fail "the show said something on standard error"
  sed -n 's/^peak_rss_kb //p' "$work/stderr.txt"
  rm -rf "$work"
}

long() {
  [ -x "$asan_dir/tarmelin" ] || fail "run the sanitize stage first"
  c++ -O2 -Wall -Wextra -Wshadow -o "$asan_dir/peak_rss" tools/ci/peak_rss.cpp
  begin "long run"
  # The opening takes 163 flips and a pass of the box scenes 2,355: ESC at
  # flip 47,500 ends the twentieth pass. One pass for the memory to compare.
  local short long
  short=$(show_run "300:n,1000:m,1400:m,2000:n,2600:esc")
  long=$(show_run "3000:n,6000:m,9000:m,12000:n,20000:m,21000:m,30000:n,31000:n,40000:m,40500:m,45000:n,47500:esc")
  echo "peak memory: one pass $short KB, twenty passes $long KB"
  # Flat: at most 4 MB more after twenty passes than after one.
  [ "$long" -le $((short + 4096)) ] || fail "memory grows from $short KB to $long KB over twenty passes"
  end "long run"
}

# The faults stage's helpers. A WAV whose header holds the sizes written.
wav_complete() {
  local size riff data
  size=$(stat -c %s "$1")
  riff=$(od -An -tu4 -j4 -N4 "$1" | tr -d ' ')
  data=$(od -An -tu4 -j40 -N4 "$1" | tr -d ' ')
  [ "$size" -ge 44 ] && [ "$riff" -eq $((size - 8)) ] && [ "$data" -eq $((size - 44)) ]
}

# The live processes whose working folder is $1.
left_in() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/cwd" 2>/dev/null)" = "$1" ] || continue
    [ "$(sed 's/.*) //' "$p/stat" 2>/dev/null | cut -c1)" = Z ] && continue
    echo "${p#/proc/} $(tr '\0' ' ' <"$p/cmdline" 2>/dev/null)"
  done
}

# One run of the sanitized program in a fresh folder:
#   fault_run NAME WANT_STATUS SAYS ENCODER SIGNAL AFTER -- ARGS...
# ENCODER is the ffmpeg it finds (never-reads, fails, or real); SIGNAL (or
# "-") is sent AFTER seconds. The run must end within 30 s with WANT_STATUS
# and SAYS among its messages, a.wav (if any) finished, no sanitizer report
# and nothing it started left running.
fault_run() {
  local name=$1 want=$2 says=$3 encoder=$4 signal=$5 after=$6
  shift 7
  local work
  work=$(mktemp -d)
  cp "$asan_dir/tarmelin.exe" "$work/"
  printf '\001' >"$work/intro.cfg"  # the music on the DAC: there is sound
  local path=$PATH
  if [ "$encoder" != real ]; then
    mkdir "$work/bin"
    case "$encoder" in
      never-reads) printf '#!/bin/sh\nsleep 1000\n' >"$work/bin/ffmpeg" ;;
      fails) printf '#!/bin/sh\nexit 1\n' >"$work/bin/ffmpeg" ;;
    esac
    chmod +x "$work/bin/ffmpeg"
    path=$work/bin:$PATH
  fi
  mkdir "$work/full"
  local mounted=
  if [ "$full_disk" = tmpfs ] && [[ " $* " == *" full/"* ]]; then
    mount -t tmpfs -o size=200k tmpfs "$work/full" && mounted=1
  fi
  ln -s /dev/full "$work/devfull.mkv"
  local begun=$SECONDS status=0
  (cd "$work" && PATH=$path exec "$asan_dir/tarmelin" "$@" >stdout.txt 2>stderr.txt) &
  local pid=$!
  (sleep 60 && kill -KILL "$pid" 2>/dev/null) &
  local watchdog=$!
  if [ "$signal" != - ]; then
    sleep "$after"
    kill "-$signal" "$pid" 2>/dev/null || true
  fi
  wait "$pid" || status=$?
  local took=$((SECONDS - begun))
  kill "$watchdog" 2>/dev/null || true
  echo "$name: status $status after $took s: $(tr '\n' ' ' <"$work/stderr.txt")"
  [ -n "$mounted" ] && umount "$work/full"
  [ "$status" -eq "$want" ] || fail "$name: status $status, not $want"
  [ "$took" -le 30 ] || fail "$name: took $took s"
  grep -qF "$says" "$work/stderr.txt" || fail "$name: no \"$says\" in what it said"
  if grep -q 'AddressSanitizer\|runtime error:' "$work/stderr.txt"; then
    fail "$name: a sanitizer report"
  fi
  [ ! -e "$work/a.wav" ] || wav_complete "$work/a.wav" || fail "$name: a.wav is not finished"
  local left tries=0
  left=$(left_in "$work")
  while [ -n "$left" ] && [ $tries -lt 20 ]; do
    sleep 0.1
    left=$(left_in "$work")
    tries=$((tries + 1))
  done
  [ -z "$left" ] || fail "$name: left running: $left"
  rm -rf "$work"
}

faults() {
  begin "faults build"
  if [ ! -f "$asan_dir/build.ninja" ]; then
    cmake -S . -B "$asan_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DTARMELIN_SANITIZE=ON -DTARMELIN_BENCH=OFF -DTARMELIN_WERROR=${TARMELIN_WERROR:-OFF} >/dev/null
  fi
  cmake --build "$asan_dir" -j "$jobs" --target tarmelin tarmelin_exe
  end "faults build"
  begin "faults"
  # A full disk: a small tmpfs where this machine lets one be mounted, else
  # a link to /dev/full.
  local probe
  probe=$(mktemp -d)
  if mount -t tmpfs -o size=200k tmpfs "$probe" 2>/dev/null; then
    umount "$probe"
    full_disk=tmpfs
  fi
  rmdir "$probe"
  local rec=(--record-size 64x48 --wav a.wav --duration 100000)
  fault_run "an encoder that never reads, Ctrl+C" 1 "ffmpeg had not finished when the run was ended by SIGINT" \
    never-reads INT 3 -- --record v.mp4 "${rec[@]}"
  fault_run "an encoder that fails at once" 1 "v.mp4: ffmpeg failed with status 1" fails - 0 -- \
    --record v.mp4 "${rec[@]}"
  fault_run "the terminal closed while recording" 129 "ended by SIGHUP" real HUP 3 -- \
    --record v.mkv "${rec[@]}"
  if [ "$full_disk" = tmpfs ]; then
    fault_run "a full disk" 1 "full/v.mp4: the disk is full" real - 0 -- \
      --record full/v.mp4 --record-size 320x240 --duration 100000
  else
    fault_run "a recording into /dev/full" 1 "devfull.mkv: " real - 0 -- \
      --record devfull.mkv --record-size 320x240 --duration 100000
  fi
  end "faults"
}

for stage in $stages; do
  case "$stage" in
    sanitize|fuzz|long|faults) "$stage" ;;
    *) fail "unknown stage $stage" ;;
  esac
done
echo "robustness: all stages passed"
