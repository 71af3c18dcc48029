#!/usr/bin/env bash
# Runs one Windows executable under wine in the prefix OV_WINEPREFIX (made by
# scripts/wine-prefix.sh) and answers its exit code. The cross toolchain names it as the
# emulator, so ctest runs the .exe test suites through it.
set -euo pipefail
. "$(dirname "$0")/wine-env.sh"
exec wine "$@"
