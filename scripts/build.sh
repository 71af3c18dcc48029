#!/usr/bin/env bash
# Configures and builds into build/<name>. Usage: build.sh [release|testing|sanitize|fuzz|windows]
# (fuzz: the libFuzzer targets only, with clang; scripts/fuzz.sh runs them; windows:
# orvanta.exe and the native test suites cross-compiled with mingw-w64, with build tools
# from a host build in build/host-tools)
set -euo pipefail
cd "$(dirname "$0")/.."
kind="${1:-release}"
case "$kind" in
  release)  flags=(-DORVANTA_TESTING=OFF) ;;
  testing)  flags=(-DORVANTA_TESTING=ON) ;;
  sanitize) flags=(-DORVANTA_TESTING=ON -DORVANTA_SANITIZE=ON -DORVANTA_LINUX_BACKEND=OFF) ;;
  fuzz)     flags=(-DORVANTA_FUZZ=ON -DORVANTA_LINUX_BACKEND=OFF -DCMAKE_CXX_COMPILER=clang++) ;;
  windows)
    cmake -S . -B build/host-tools -DCMAKE_BUILD_TYPE=Release -DORVANTA_LINUX_BACKEND=OFF >/dev/null
    cmake --build build/host-tools -j"$(nproc)" --target orvanta_page_table_gen orvanta_unicode_table_gen
    flags=(--toolchain "$PWD/cmake/mingw-w64-x86_64.cmake" -DORVANTA_TESTING=ON
           -DORVANTA_HOST_TOOLS="$PWD/build/host-tools")
    ;;
  *) echo "usage: $0 [release|testing|sanitize|fuzz|windows]" >&2; exit 2 ;;
esac
if [ "$kind" = fuzz ]; then
  cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" >/dev/null
  exec cmake --build build/fuzz -j"$(nproc)" --target fuzz
fi
cmake -S . -B "build/$kind" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" >/dev/null
cmake --build "build/$kind" -j"$(nproc)"
