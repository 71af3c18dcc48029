#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) into build/fuzz and runs each for a bounded time over a copy
# of its committed corpus; a crash leaves its input in build/fuzz/ and fails the run.
#   usage: fuzz.sh [seconds per target, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-5}"
cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DORVANTA_FUZZ=ON -DORVANTA_LINUX_BACKEND=OFF >/dev/null
targets=()
for source in tests/fuzz/*_fuzz.cpp; do targets+=("$(basename "$source" .cpp)"); done
cmake --build build/fuzz -j"$(nproc)" --target "${targets[@]}"
for target in "${targets[@]}"; do
  name="${target%_fuzz}"
  work="$(mktemp -d -t "ov-fuzz-$name.XXXXXX")"
  echo "fuzz: $target for ${seconds}s"
  status=0
  "build/fuzz/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="build/fuzz/$name-" -print_final_stats=1 "$work" "tests/fuzz/corpus/$name" 2>&1 | tail -n 12 || status=$?
  rm -rf "$work"
  [ "$status" -eq 0 ] || { echo "fuzz: $target failed"; exit 1; }
done
