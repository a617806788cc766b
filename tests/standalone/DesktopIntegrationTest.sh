#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what the desktop reads there: every
# menu entry passes desktop-file-validate and names an installed program, "*.qvr" files are of
# the show type, rovetta is the program that opens them, and the icons and the XScreenSaver
# line are in place.
set -euo pipefail
build="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" > "$work/install.log" || { cat "$work/install.log"; exit 1; }

entries=("$prefix"/share/applications/*.desktop)
[ "${#entries[@]}" -eq 4 ] || fail "expected 4 desktop entries, found ${#entries[@]}"
for entry in "${entries[@]}"; do
  desktop-file-validate "$entry" || fail "$(basename "$entry") does not validate"
  program="$(sed -n 's/^Exec="\([^"]*\)".*/\1/p' "$entry" | head -n 1)"
  [ -x "$program" ] || fail "$(basename "$entry") runs '$program', which is not an installed program"
  icon="$(sed -n 's/^Icon=//p' "$entry")"
  [ -f "$prefix/share/icons/hicolor/256x256/apps/$icon.png" ] || fail "no icon $icon"
done

grep -q '^application/x-quorvane-show:\*\.qvr$' "$prefix/share/mime/globs" ||
  fail "the mime database does not give *.qvr the show type"
[ -f "$prefix/share/icons/hicolor/256x256/mimetypes/application-x-quorvane-show.png" ] || fail "no show file icon"

export XDG_DATA_HOME="$prefix/share" XDG_DATA_DIRS="$prefix/share"
export XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/config" HOME="$work/home"
mkdir -p "$XDG_CONFIG_HOME" "$HOME"
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
default="$(xdg-mime query default application/x-quorvane-show)"
[ "$default" = "quorvane-rovetta.desktop" ] || fail "show files open with '$default', not rovetta"

grep -q "\"$prefix/bin/lullen\" -root" "$prefix/share/quorvane/xscreensaver/lullen" ||
  fail "the XScreenSaver line does not run the installed lullen"

if [ "$failures" -ne 0 ]; then
  echo "$failures desktop integration check(s) failed"
  exit 1
fi
echo "desktop integration: all checks passed"
