#!/usr/bin/env bash
# Installs what is missing, builds and starts Orvanta. Without a display it runs inside a
# virtual X session that it starts and ends itself. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh release
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec ./build/release/orvanta "$@"
fi
echo "no display: running in a virtual X session (Ctrl+C ends it)"
exec ./scripts/x-session.sh ./build/release/orvanta "$@"
