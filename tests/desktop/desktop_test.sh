#!/usr/bin/env bash
# The manual page names every option of tarmelin --help and no other; the
# menu entry starts the program as from the menu (--desktop), with the icon
# the build draws, under the id the metainfo gives; both validate where the
# validators are installed.
set -euo pipefail
source_dir=$1
build_dir=$2
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

manual=$source_dir/desktop/tarmelin.6
entry=$source_dir/desktop/org.tarmelion.tarmelin.desktop
metainfo=$build_dir/desktop/org.tarmelion.tarmelin.metainfo.xml

help_options=$("$build_dir/tarmelin" --help | grep -oE -- '--[a-z0-9-]+' | sort -u)
manual_options=$(grep -oE -- '\\-\\-[a-z0-9\\-]+' "$manual" | sed 's/\\//g' | sort -u)
missing=$(comm -23 <(echo "$help_options") <(echo "$manual_options"))
extra=$(comm -13 <(echo "$help_options") <(echo "$manual_options"))
[ -z "$missing" ] || fail "the manual page lacks $(echo $missing)"
[ -z "$extra" ] || fail "the manual page names options tarmelin has not: $(echo $extra)"
for section in SYNOPSIS OPTIONS KEYS FILES "EXIT STATUS"; do
  grep -qx ".SH $section" "$manual" || fail "the manual page has no $section"
done

exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ "$exec_line" = "tarmelin --desktop" ] || fail "the menu entry runs \"$exec_line\""
icon=$(sed -n 's/^Icon=//p' "$entry")
for size in 16 32 48 256; do
  [ -s "$build_dir/hicolor/${size}x${size}/apps/$icon.png" ] || fail "no ${size}x${size} icon $icon"
done
grep -q "<launchable type=\"desktop-id\">$(basename "$entry")</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $(basename "$entry")"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "desktop-file-validate"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" >/dev/null || fail "appstreamcli validate"
fi
exit $failed
