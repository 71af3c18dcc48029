#!/usr/bin/env bash
# Builds the libFuzzer targets (build/fuzz) and runs each for a few seconds from its
# committed seed inputs. New inputs go to a scratch folder, so the committed corpus stays as
# it is; a crash leaves its input in build/fuzz/crashes/<target>/.
#   usage: fuzz.sh [seconds per target, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-5}"
./scripts/build.sh fuzz >/dev/null
status=0
for corpus in tests/fuzz/corpus/*/; do
  name="$(basename "$corpus")"
  binary="build/fuzz/tests/fuzz/fuzz_$name"
  [ -x "$binary" ] || { echo "fuzz: no target for $name" >&2; status=1; continue; }
  scratch="$(mktemp -d -t "ov-fuzz-$name.XXXXXX")"
  crashes="build/fuzz/crashes/$name"
  mkdir -p "$crashes"
  if "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
       -artifact_prefix="$crashes/" "$scratch" "$corpus" >"build/fuzz/$name.log" 2>&1; then
    echo "fuzz $name: $(grep -Eo '#[0-9]+' "build/fuzz/$name.log" | tail -1 | tr -d '#') runs, no failure"
  else
    echo "fuzz $name: FAILED (see build/fuzz/$name.log and $crashes)" >&2
    tail -30 "build/fuzz/$name.log" >&2
    status=1
  fi
  rm -rf "$scratch"
done
exit $status
