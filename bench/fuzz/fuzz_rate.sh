#!/usr/bin/env bash
# Fuzzing speed from the tree's corpus, as CI's robustness stage runs it: each
# target started from a copy of tests/fuzz/corpus/<target> and the built seeds,
# with its dictionary and CI's sanitizer settings, for SECONDS. Prints the
# inputs run, inputs a second (wall clock, libFuzzer's figure) and inputs per
# second of CPU time (steadier on a shared machine). With a second fuzz tree
# both run at the same time, under the same load, to compare two builds.
#
#   bench/fuzz/fuzz_rate.sh FUZZ_TREE [OTHER_FUZZ_TREE] [SECONDS] [TARGET...]
#
# FUZZ_TREE is a tree built by tools/ci/robustness.sh's fuzz stage (clang,
# TARMELIN_FUZZ=ON, TARMELIN_SANITIZE=ON); default 30 s and the two readers,
# program_file and module.
set -euo pipefail
cd "$(dirname "$0")/../.."
first=$(realpath "$1")
second=""
if [ $# -ge 2 ] && [ -d "$2" ]; then second=$(realpath "$2"); shift; fi
seconds=${2:-30}
shift $(($# < 2 ? $# : 2))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(program_file module)
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run TREE TARGET OUT: one timed run; its figures into OUT.
run() {
  local tree=$1 target=$2 out=$3 dir seeds
  dir=$(mktemp -d "$work/run.XXXX")
  mkdir "$dir/corpus"
  cp tests/fuzz/corpus/"$target"/* "$dir/corpus/"
  seeds=$tree/tests/fuzz/seeds/${target%_file}
  seeds=${seeds%_disk}
  local inputs=("$dir/corpus")
  [ -d "$seeds" ] && inputs+=("$seeds")
  /usr/bin/time -f '%U %S' -o "$dir/cpu" "$tree/tests/fuzz/fuzz_$target" -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -dict="tests/fuzz/dict/$target.dict" \
    -artifact_prefix="$dir/" "${inputs[@]}" 2>"$dir/log" || { tail -n 20 "$dir/log" >&2; exit 1; }
  local units rate cpu
  units=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$dir/log")
  cpu=$(awk '{print $1 + $2}' "$dir/cpu")
  awk -v t="$target" -v u="$units" -v r="$rate" -v c="$cpu" -v tree="$tree" \
    'BEGIN { printf "%-14s %8d inputs %6d/s wall %6.0f/s CPU  %s\n", t, u, r, u / c, tree }' >"$out"
}

for target in "${targets[@]}"; do
  run "$first" "$target" "$work/first" &
  pids=($!)
  if [ -n "$second" ]; then
    run "$second" "$target" "$work/second" &
    pids+=($!)
  fi
  for pid in "${pids[@]}"; do wait "$pid"; done
  cat "$work/first"
  [ -z "$second" ] || cat "$work/second"
done
