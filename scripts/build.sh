#!/usr/bin/env bash
# Configures and builds into build/<name>. Usage: build.sh [release|testing|sanitize|fuzz]
# (fuzz: the libFuzzer targets only, with clang; scripts/fuzz.sh runs them)
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-release}"
case "$kind" in
  release)  flags=(-DORVANTA_TESTING=OFF) ;;
  testing)  flags=(-DORVANTA_TESTING=ON) ;;
  sanitize) flags=(-DORVANTA_TESTING=ON -DORVANTA_SANITIZE=ON -DORVANTA_LINUX_BACKEND=OFF) ;;
  fuzz)     flags=(-DORVANTA_FUZZ=ON -DORVANTA_LINUX_BACKEND=OFF -DCMAKE_CXX_COMPILER=clang++) ;;
  *) echo "usage: $0 [release|testing|sanitize|fuzz]" >&2; exit 2 ;;
esac
if [ "$kind" = fuzz ]; then
  cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" >/dev/null
  exec cmake --build build/fuzz -j"$(nproc)" --target fuzz
fi
cmake -S . -B "build/$kind" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" >/dev/null
cmake --build "build/$kind" -j"$(nproc)"
