# Sourced by the wine scripts: the settings every wine run of the tests shares. The prefix
# is always the caller's own (OV_WINEPREFIX), never the user's ~/.wine.
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
# No prompt to install wine's .NET and HTML engines into a new prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ -z "${OV_WINEPREFIX:-}" ]; then
  echo "wine: OV_WINEPREFIX is not set" >&2
  exit 2
fi
export WINEPREFIX="$OV_WINEPREFIX"
