#!/usr/bin/env bash
# OwnScreen.sh <width>x<height> <program> [arguments]: runs the program on an X server of its
# own with one screen of that size (Xvfb at 24 bits, no window manager) and stops the server
# afterwards; the program's exit status is the script's. The server picks a free display number
# itself and names it once it takes connections (-displayfd), so servers started side by side,
# inside xvfb-run or beside it, never race for one number (two xvfb-run -a started at once may).
set -u
size=$1; shift
folder=$(mktemp -d)
server=
cleanup() {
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
# No authorization on a server of our own: the outer server's cookie file is of no use here.
DISPLAY=":$display" XAUTHORITY= "$@"
