#!/usr/bin/env bash
# Runs a command inside a private desktop session: its own D-Bus session bus (with the
# accessibility bus activated on demand), a free Xvfb display, the openbox window manager
# and an unlocked Secret Service (gnome-keyring) with a throw-away keyring. Only the
# processes started here are ended afterwards, by PID.
#   usage: x-session.sh <command> [args...]
# OV_SESSION_NOTIFY=1 also starts a notification daemon (dunst).
set -uo pipefail

if [ -z "${OV_IN_DBUS_SESSION:-}" ]; then
  export OV_IN_DBUS_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi

pids=()
session_dir="$(mktemp -d -t ov-session.XXXXXX)"
cleanup() {
  local i
  for (( i=${#pids[@]}-1; i>=0; i-- )); do kill "${pids[i]}" 2>/dev/null; done
  for (( i=${#pids[@]}-1; i>=0; i-- )); do wait "${pids[i]}" 2>/dev/null; done
  rm -rf "$session_dir"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Xvfb picks a free display and writes its number to the pipe.
exec 5<> <(:)
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp -noreset >"$session_dir/xvfb.log" 2>&1 &
pids+=($!)
display=""
read -r -t 10 display <&5 || true
exec 5<&-
if [ -z "$display" ]; then echo "x-session: Xvfb did not start" >&2; cat "$session_dir/xvfb.log" >&2; exit 1; fi
export DISPLAY=":$display"
unset WAYLAND_DISPLAY NO_AT_BRIDGE

openbox >"$session_dir/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done

# A keyring of this session only, unlocked with an empty password.
export XDG_DATA_HOME="$session_dir/data"
mkdir -p "$XDG_DATA_HOME"
# The accessibility bus puts its socket in the runtime folder (else in ~/.cache, shared by
# every session of the user): one per session, so parallel sessions never take it away.
export XDG_RUNTIME_DIR="$session_dir/runtime"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
# The accessibility bus launcher is started by the session bus with the bus's own
# environment, so the bus has to learn the folder too.
dbus-update-activation-environment XDG_RUNTIME_DIR
gnome-keyring-daemon --foreground --unlock --components=secrets <<<"" >"$session_dir/keyring.log" 2>&1 &
pids+=($!)
# Wait until it owns the Secret Service name: a client that comes earlier would have the bus
# start a second, locked keyring daemon instead.
for _ in $(seq 200); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true' && break
  sleep 0.05
done

if [ -n "${OV_SESSION_NOTIFY:-}" ]; then
  dunst >"$session_dir/dunst.log" 2>&1 &
  pids+=($!)
fi

"$@"
