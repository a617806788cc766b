#!/usr/bin/env bash
# OwnScreen.sh [--wm] <width>x<height> <program> [arguments]: runs the program on an X server of
# its own with one screen of that size (Xvfb at 24 bits) and stops the server afterwards; the
# program's exit status is the script's. The server picks a free display number itself and names
# it once it takes connections (-displayfd), so servers started side by side, inside xvfb-run or
# beside it, never race for one number (two xvfb-run -a started at once may).
#
# Bare, no window manager runs: windows stand exactly where the programs put them. With --wm a
# light window manager (Openbox, with its own settings and nothing of the user's) manages the
# screen as on a desktop, and the program starts once it has taken the screen over.
set -u
wm=
if [ "${1:-}" = "--wm" ]; then
  wm=1
  shift
fi
size=$1; shift
folder=$(mktemp -d)
server=
manager=
cleanup() {
  if [ -n "$manager" ]; then
    kill "$manager" 2>/dev/null
    wait "$manager" 2>/dev/null
  fi
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$folder"
}
trap cleanup EXIT
mkfifo "$folder/display"
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$folder/display" 2>"$folder/server.log" &
server=$!
display=
read -r -t 120 display <"$folder/display" || true
if [ -z "$display" ]; then
  echo "OwnScreen.sh: the X server did not start" >&2
  cat "$folder/server.log" >&2
  exit 1
fi
# On a busy machine the server may name its number a moment before it keeps a connection: a
# client that came too early is turned away. Everything starts once one is kept.
connected=
for _ in $(seq 1 1200); do
  if DISPLAY=":$display" XAUTHORITY= xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1; then
    connected=1
    break
  fi
  if ! kill -0 "$server" 2>/dev/null; then
    break
  fi
  sleep 0.1
done
if [ -z "$connected" ]; then
  echo "OwnScreen.sh: the X server on :$display takes no connection" >&2
  cat "$folder/server.log" >&2
  exit 1
fi
if [ -n "$wm" ]; then
  if ! command -v openbox >/dev/null; then
    echo "OwnScreen.sh: no window manager (openbox) installed: scripts/install-deps.sh installs it" >&2
    exit 1
  fi
  mkdir -p "$folder/wm/config" "$folder/wm/cache"
  # A window manager that runs names its check window on the root window. One that could not
  # reach the server ends at once: it is started again, a few times.
  managed=
  for _ in 1 2 3; do
    DISPLAY=":$display" XAUTHORITY= HOME="$folder/wm" XDG_CONFIG_HOME="$folder/wm/config" \
      XDG_CACHE_HOME="$folder/wm/cache" openbox --sm-disable >>"$folder/wm.log" 2>&1 &
    manager=$!
    for _ in $(seq 1 1200); do
      if DISPLAY=":$display" XAUTHORITY= xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        managed=1
        break
      fi
      if ! kill -0 "$manager" 2>/dev/null; then
        break
      fi
      sleep 0.1
    done
    if [ -n "$managed" ]; then
      break
    fi
    wait "$manager" 2>/dev/null
    manager=
  done
  if [ -z "$managed" ]; then
    echo "OwnScreen.sh: the window manager did not take the screen over" >&2
    cat "$folder/wm.log" >&2
    exit 1
  fi
fi
# No authorization on a server of our own: the outer server's cookie file is of no use here.
DISPLAY=":$display" XAUTHORITY= "$@"
