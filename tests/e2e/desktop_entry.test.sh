#!/usr/bin/env bash
# The program as the desktop starts it from its application list: installed per user
# (`cmake --install --prefix ~/.local`, in a home whose name has a space) and launched
# through its desktop entry by GLib's launcher (gtk-launch). Its window belongs to the
# entry: WM_CLASS is the entry's name and its StartupWMClass, and the window carries the
# installed theme icon at every size the theme has it.
#   bash desktop_entry.test.sh MINRO_BINARY BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/harness.sh"
harness_enter "$0" "$@"
export HARNESS_STAY=1 HARNESS_INDEX=sub.html
harness_start "$1" "$2"
source "$HARNESS_ROOT/tests/support/installed_tree.sh"

home="$HARNESS_DIR/home of a user"
cmake --install "$BUILD_DIR" --prefix "$home/.local" >"$HARNESS_DIR/install.log" 2>&1 ||
  harness_fail "cmake --install failed: $(cat "$HARNESS_DIR/install.log")"
entry="$home/.local/share/applications/$ID.desktop"
[ -f "$entry" ] || harness_fail "no desktop entry $entry"
# The harness finds (and ends) the program by its executable.
MINRO_BIN="$home/.local/bin/minro"

HOME=$home MINRO_E2E_RUN=$HARNESS_DIR gtk-launch "$ID.desktop" >"$HARNESS_DIR/minro.log" 2>&1 </dev/null ||
  harness_fail "gtk-launch could not start the entry: $(cat "$HARNESS_DIR/minro.log")"
harness_wait_for 30 test -n "$(harness_program_pids)" || harness_fail "the entry did not start $MINRO_BIN"
pid=$(harness_program_pids | head -n 1)
harness_wait_report sub_loaded 60 >/dev/null || harness_fail "the page did not load"
window=""
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || harness_fail "no window of the program"

harness_check "WM_CLASS is the entry's name, both parts" "\"$ID\", \"$ID\"" \
  "$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = //p')"
icon_sizes=$(xprop -len 1000000 -id "$window" _NET_WM_ICON | sed -n 's/.*Icon (\([0-9]*\) x \([0-9]*\)):.*/\1x\2/p' | sort -n -u | tr '\n' ' ')
harness_check "window icon: the theme icon at every size installed" "32x32 128x128 256x256 " "$icon_sizes"
harness_checks_done
