#!/usr/bin/env bash
# Prepares or stops the wine prefix of a test run.
#   wine-prefix.sh start <folder>   creates the prefix once (kept between runs)
#   wine-prefix.sh stop <folder>    ends the wineserver of that prefix, and so every wine
#                                   process that still runs in it
set -euo pipefail
action="${1:?usage: wine-prefix.sh start|stop <folder>}"
OV_WINEPREFIX="$(mkdir -p "${2:?usage: wine-prefix.sh start|stop <folder>}" && cd "$2" && pwd)"
. "$(dirname "$0")/wine-env.sh"
case "$action" in
  start)
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wine wineboot --init >"$WINEPREFIX/../wineboot.log" 2>&1
      # wineboot returns before the prefix is written out; the server ends once it is.
      wineserver -w
    fi
    [ -f "$WINEPREFIX/system.reg" ] || { echo "wine prefix not created" >&2; exit 1; }
    ;;
  stop)
    wineserver -k 2>/dev/null || true
    ;;
  *) echo "usage: wine-prefix.sh start|stop <folder>" >&2; exit 2 ;;
esac
