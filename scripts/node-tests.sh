#!/usr/bin/env bash
# Runs node's test runner over the *.test.js / *.test.mjs files of one folder.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="$1"
mapfile -t files < <(find "$dir" -type f \( -name '*.test.js' -o -name '*.test.mjs' \) | sort)
if [ ${#files[@]} -eq 0 ]; then
  echo "no tests in $dir"
  exit 0
fi
exec node --test --test-concurrency=4 "${files[@]}"
