#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite: native (ctest, once more
# under AddressSanitizer and UndefinedBehaviorSanitizer, and once more cross-compiled for
# Windows as .exe under wine), pages (node --test), browser (playwright-core with Debian's
# chromium), desktop (the real program in a virtual X session) and a short libFuzzer run
# of each fuzz target. Exits non-zero when any suite fails.
set -uo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh || exit 1

failed=()
suite() {
  local name="$1"; shift
  echo "=== $name"
  if "$@"; then echo "=== $name: passed"; else echo "=== $name: FAILED"; failed+=("$name"); fi
}

suite "build" ./scripts/build.sh testing
suite "native" ./scripts/x-session.sh ctest --test-dir build/testing --output-on-failure -j"$(nproc)" --timeout 300
suite "build sanitize" ./scripts/build.sh sanitize
suite "native sanitize" ctest --test-dir build/sanitize --output-on-failure -j"$(nproc)" --timeout 300
suite "build windows" ./scripts/build.sh windows
suite "native windows" ./scripts/x-session.sh ctest --test-dir build/windows --output-on-failure -j"$(nproc)" --timeout 300
suite "fuzz" ./scripts/fuzz.sh 5
suite "pages" ./scripts/node-tests.sh tests/ui
suite "browser" ./scripts/node-tests.sh tests/browser
suite "desktop" env OV_TEST_CONCURRENCY=1 ./scripts/x-session.sh ./scripts/node-tests.sh tests/desktop
suite "desktop figures (smoke)" ./scripts/x-session.sh node tests/desktop/bench/figures.js --runs 3 --idle 5

if [ ${#failed[@]} -gt 0 ]; then
  echo "failed suites: ${failed[*]}"
  exit 1
fi
echo "all suites passed"
