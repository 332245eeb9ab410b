#!/usr/bin/env bash
# Every C++ and JavaScript source of the tree is as clang-format (the root
# .clang-format) writes it:   check_format.sh SOURCE_DIR
# Exits 77 (skipped) when clang-format is not installed.
set -euo pipefail
cd "$1"
if ! command -v clang-format >/dev/null; then
  echo "clang-format is not installed: formatting not checked (apt-get install clang-format)"
  exit 77
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.js' '*.mjs')
else
  mapfile -t files < <(find . -name '*.cpp' -o -name '*.h' -o -name '*.js' -o -name '*.mjs' | grep -v -e '/build' -e '/node_modules/')
fi
existing=()
for f in "${files[@]}"; do [ -f "$f" ] && existing+=("$f"); done
clang-format --dry-run -Werror "${existing[@]}"
echo "clang-format: ${#existing[@]} files as formatted"
