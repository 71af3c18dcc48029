#!/usr/bin/env bash
# Configures and builds into build/<name>. Usage: build.sh [release|testing|sanitize]
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-release}"
case "$kind" in
  release)  flags=(-DORVANTA_TESTING=OFF) ;;
  testing)  flags=(-DORVANTA_TESTING=ON) ;;
  sanitize) flags=(-DORVANTA_TESTING=ON -DORVANTA_SANITIZE=ON -DORVANTA_LINUX_BACKEND=OFF) ;;
  *) echo "usage: $0 [release|testing|sanitize]" >&2; exit 2 ;;
esac
cmake -S . -B "build/$kind" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" >/dev/null
cmake --build "build/$kind" -j"$(nproc)"
