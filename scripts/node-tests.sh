#!/usr/bin/env bash
# Runs node's test runner over the *.test.js / *.test.mjs files of one folder.
# OV_TEST_CONCURRENCY sets how many files run at once (4); the desktop tests share one
# pointer, keyboard and focus, so they run one file at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="$1"
mapfile -t files < <(find "$dir" -type f \( -name '*.test.js' -o -name '*.test.mjs' \) | sort)
if [ ${#files[@]} -eq 0 ]; then
  echo "no tests in $dir"
  exit 0
fi
exec node --test --test-concurrency="${OV_TEST_CONCURRENCY:-4}" "${files[@]}"
