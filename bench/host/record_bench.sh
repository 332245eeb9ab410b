#!/usr/bin/env bash
# Recording's speed: 700 flips of the show recorded at the default size, in
# MP4 and WebM, against ffmpeg alone encoding the same frames and sound (decoded
# from the recording into files) with the same arguments. Prints the wall
# times, their ratio, and how many times real time the recording ran.
#
#   bench/host/record_bench.sh [BUILD_DIR] [FLIPS]
#
# Run it under taskset -c 2-14 on the shared machine.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
flips=${2:-700}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/tarmelin.exe" "$work/"
printf '\3' > "$work/intro.cfg"
cd "$work"

now() { date +%s.%N; }
for ext in mp4 webm; do
  t0=$(now)
  "$build/tarmelin" --record "show.$ext" --stop-after-flips "$flips" --verbose 2> err
  t1=$(now)
  args=$(grep '^tarmelin: encoder:' err | sed 's/^tarmelin: encoder: //')
  [ -n "$args" ] || { echo "no encoder line from tarmelin --verbose" >&2; cat err >&2; exit 1; }
  seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "show.$ext")
  ffmpeg -v error -y -i "show.$ext" -map 0:v -f rawvideo -pix_fmt yuv420p frames.yuv \
    -map 0:a -f s16le -ar 48000 -ac 1 sound.raw
  # The same command line, with the pipes replaced by the decoded files.
  read -r -a argv <<< "$args"
  for i in "${!argv[@]}"; do
    case "${argv[$i]}" in
      pipe:3) argv[$i]=frames.yuv ;;
      pipe:4) argv[$i]=sound.raw ;;
      "show.$ext") argv[$i]="alone.$ext" ;;
    esac
  done
  t2=$(now)
  "${argv[@]}"
  t3=$(now)
  python3 - "$ext" "$t0" "$t1" "$t2" "$t3" "$seconds" <<'PY'
import sys
ext, t0, t1, t2, t3, seconds = sys.argv[1], *map(float, sys.argv[2:])
rec, alone = t1 - t0, t3 - t2
print(f"{ext:5s} recording {rec:6.2f} s  ffmpeg alone {alone:6.2f} s  ratio {rec / alone:5.2f}x  "
      f"{seconds:5.2f} s of video at {seconds / rec:5.2f}x real time")
PY
  sha256sum "show.$ext" | cut -c1-16 | sed "s/^/  sha256 of show.$ext: /"
  rm -f frames.yuv sound.raw "alone.$ext"
done
