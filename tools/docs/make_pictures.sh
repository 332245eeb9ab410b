#!/usr/bin/env bash
# Makes the pictures of docs/how-it-works.md, and its two tables, from the
# program itself: headless runs of build/tarmelin with its exports and
# screenshots, cut, stacked and enlarged with ImageMagick.
#
#   tools/docs/make_pictures.sh [--build DIR] [--into DIR]
#
# Without --into it replaces docs/pictures/ and the table between the guide's
# "timeline table" and "timer table" marks (`./build.sh docs` does that).
# With --into it writes the pictures, timeline-table.md and timer-table.md
# into DIR and leaves docs/ alone (the Docs
# test compares them with what is committed).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$root/build
into=
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --into) into=$2; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--into DIR]" >&2; exit 2 ;;
  esac
done

fail() { echo "tarmelin: make_pictures.sh: $*" >&2; exit 1; }
tarmelin=$build/tarmelin
guide_tables=$build/tests/docs/guide_tables
tables=(timeline timer)
for f in "$tarmelin" "$build/tarmelin.exe" "$guide_tables"; do
  [ -e "$f" ] || fail "$f is missing (./build.sh build makes it, with the tests)"
done
command -v convert >/dev/null || fail "ImageMagick's convert is missing (apt-get install imagemagick)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run=$work/run
out=$work/out
mkdir "$run" "$out"
cp "$build/tarmelin.exe" "$run/"
printf '\003' >"$run/intro.cfg"  # the Sound Blaster: no prompt

# A headless run in the run folder; its files are named relative to it.
tarmelin() { (cd "$run" && "$tarmelin" --headless "$@" >/dev/null); }
# FROM, changed by the ImageMagick options given, as the picture TO; its
# PNG without the time it was written, so that the same run gives the same
# bytes.
save() {
  local from=$1 to=$2
  shift 2
  convert "$from" "$@" -define png:exclude-chunks=date,time "$out/$to"
}

# The entries FIRST .. FIRST+COUNT-1 of each GIMP palette given, one row of
# pixels a palette, as a plain PPM.
palette_rows() {
  local first=$1 count=$2
  shift 2
  echo P3
  echo "$count $#"
  echo 255
  for f in "$@"; do
    awk -v first="$first" -v count="$count" '
      /^ *[0-9]+ +[0-9]+ +[0-9]+/ { if (n >= first && n < first + count) print $1, $2, $3; n++ }' "$f"
  done
}

# ---- The two pages and the flip: both pages as flip 1000 left them. ------
tarmelin --stop-after-flips 1000 --export-pages 1000:pages
save "$run/pages-shown.png" pages-shown.png -scale 200%
# The drawn page with the rectangle the box scenes restore every frame.
save "$run/pages-drawn.png" pages-drawn.png -fill none -stroke '#ffff00' \
  +antialias -draw "rectangle 73,19 260,180" -scale 200%

# ---- The opening: the fade in, the wobble. --------------------------------
opening=()
for f in $(seq 1 163); do opening+=(--export-palette "$f:fade-$f.gpl"); done
tarmelin --stop-after-flips 163 "${opening[@]}" --dump-flips opening.flips \
  --screenshot 30:wobble-30.png --screenshot 70:wobble-70.png \
  --screenshot 110:wobble-110.png --screenshot 150:wobble-150.png
files=()
for f in $(seq 1 163); do files+=("$run/fade-$f.gpl"); done
palette_rows 0 256 "${files[@]}" >"$run/fade.ppm"
save "$run/fade.ppm" fade-in.png -scale 200%x200%
convert \( "$run/wobble-30.png" "$run/wobble-70.png" +append \) \
  \( "$run/wobble-110.png" "$run/wobble-150.png" +append \) -append "$run/wobble.png"
save "$run/wobble.png" wobble.png
# The pages of flips 10, 40, 70 and 100 as the finished palette (flip 163's)
# shows them: the flip record's 64,000 palette indices, looked up in a
# 256-pixel strip of that palette.
palette_rows 0 256 "$run/fade-163.gpl" >"$run/finished.ppm"
record=$((64000 + 768))
for f in 10 40 70 100; do
  dd if="$run/opening.flips" bs=$record skip=$((f - 1)) count=1 status=none | head -c 64000 \
    >"$run/page-$f.raw"
  convert -size 320x200 -depth 8 "gray:$run/page-$f.raw" "$run/finished.ppm" \
    -interpolate integer -clut "$run/shape-$f.png"
done
convert \( "$run/shape-10.png" "$run/shape-40.png" +append \) \
  \( "$run/shape-70.png" "$run/shape-100.png" +append \) -append "$run/shape.png"
save "$run/shape.png" wobble-shape.png

# ---- The finale: ESC after flip 1000, the fade to black of flips 1001 to
# 1128, and the credits.
finale=()
for f in $(seq 1001 1128); do finale+=(--export-palette "$f:finale-$f.gpl"); done
tarmelin --keys 1000:esc "${finale[@]}"
files=()
for f in $(seq 1001 1128); do files+=("$run/finale-$f.gpl"); done
palette_rows 0 256 "${files[@]}" >"$run/finale.ppm"
save "$run/finale.ppm" fade-out.png -scale 200%x200%

# ---- The flash that hides the cut to the lit box over the floor (flip
# 1032): refreshes 1235 to 1267, before, on the way to white, white, on the
# way back, after.
flash=(1235 1241 1247 1251 1259 1267)
shots=()
for r in "${flash[@]}"; do shots+=(--screenshot "r$r:flash-$r.png"); done
tarmelin --stop-after-flips 1040 "${shots[@]}"
convert \( "$run/flash-1235.png" "$run/flash-1241.png" "$run/flash-1247.png" +append \) \
  \( "$run/flash-1251.png" "$run/flash-1259.png" "$run/flash-1267.png" +append \) -append \
  "$run/flash.png"
save "$run/flash.png" flash.png

# ---- The band and the scroller's rows, early in the first pass. ----------
band=()
for f in $(seq 280 2 700); do band+=(--export-palette "$f:band-$f.gpl"); done
text=()
for f in 352 362 372 382 392 402; do text+=(--screenshot "$f:text-$f.png"); done
tarmelin --stop-after-flips 700 "${band[@]}" "${text[@]}"
files=()
for f in $(seq 280 2 700); do files+=("$run/band-$f.gpl"); done
palette_rows 207 33 "${files[@]}" >"$run/band.ppm"
save "$run/band.ppm" band.png -scale 1200%x200%
files=()
for f in 352 362 372 382 392 402; do
  convert "$run/text-$f.png" -crop 140x13+90+187 +repage "$run/text-row-$f.png"
  files+=("$run/text-row-$f.png")
done
convert "${files[@]}" -append "$run/text.png"
save "$run/text.png" text-rows.png -scale 300%

# ---- The box, step by step through the first pass: the scene rectangle. --
boxes=(300:flat 400:converge 700:shaded 950:textured 1250:floor 1650:textured-floor
       1950:portraits 2300:logo-shadows)
shots=()
for b in "${boxes[@]}"; do shots+=(--screenshot "${b%%:*}:box-${b#*:}.png"); done
growing=(176 200 240 284)
for f in "${growing[@]}"; do shots+=(--screenshot "$f:grows-$f.png"); done
tarmelin --stop-after-flips 2300 "${shots[@]}"
for b in "${boxes[@]}"; do
  save "$run/box-${b#*:}.png" "box-${b#*:}.png" -crop 186x160+74+20 +repage -scale 200%
done
files=()
for f in "${growing[@]}"; do
  convert "$run/grows-$f.png" -crop 186x160+74+20 +repage "$run/grows-cut-$f.png"
  files+=("$run/grows-cut-$f.png")
done
convert "${files[@]}" +append "$run/grows.png"
save "$run/grows.png" box-grows.png

# ---- The chapters' flips and refreshes; the timer for the music. ---------
for t in "${tables[@]}"; do
  "$guide_tables" "$t" "$build/tarmelin.exe" >"$out/$t-table.md"
done

if [ -n "$into" ]; then
  mkdir -p "$into"
  cp "$out"/* "$into/"
  exit 0
fi

# Into the tree: each table between the guide's marks, the pictures in place
# of the old ones.
guide=$root/docs/how-it-works.md
cp "$guide" "$work/guide.md"
for t in "${tables[@]}"; do
  begin="<!-- $t table: made by tools/docs/make_pictures.sh -->"
  end="<!-- end of $t table -->"
  if ! grep -qxF "$begin" "$guide" || ! grep -qxF "$end" "$guide"; then
    fail "$guide has no $t table marks"
  fi
  awk -v begin="$begin" -v end="$end" -v table="$out/$t-table.md" '
    $0 == begin { print; while ((getline line < table) > 0) print line; skip = 1; next }
    $0 == end { skip = 0 }
    !skip { print }' "$work/guide.md" >"$work/guide.new"
  mv "$work/guide.new" "$work/guide.md"
  rm "$out/$t-table.md"
done
mkdir -p "$root/docs/pictures"
rm -f "$root/docs/pictures"/*.png
cp "$out"/*.png "$root/docs/pictures/"
cp "$work/guide.md" "$guide"
echo "The guide's pictures are in $root/docs/pictures; its tables are up to date."
