#!/usr/bin/env bash
# The global shortcut in the program as shipped, under Xvfb with a window manager:
# Ctrl+Shift+Space minimizes the focused window and brings it back full screen and
# focused, also from behind another program's window; when another program already holds
# the combination, the program still starts.
#   bash global_shortcut.test.sh MINRO_BINARY BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/harness.sh"
harness_enter "$0" "$@"
export HARNESS_STAY=1
harness_start "$1" "$2"

# The state of an X window as the window manager keeps it.
wm_state() { xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/^[[:space:]]*window state: //p'; }
fullscreen() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN && echo true || echo false; }
active() { printf '%d' "$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p')"; }
# "Iconic", or "Normal fullscreen active" / "Normal windowed inactive" and so on.
state_of() {
  local s; s=$(wm_state "$1")
  [ "$s" = Iconic ] && { echo Iconic; return; }
  echo "$s $( [ "$(fullscreen "$1")" = true ] && echo fullscreen || echo windowed) $( [ "$(active)" = "$1" ] && echo active || echo inactive)"
}
# Waits up to 10 seconds for the window to reach STATE; prints the state it reached, or the
# last one seen.
await_state() {  # window state
  local seen
  for _ in $(seq 200); do
    seen=$(state_of "$1")
    [ "$seen" = "$2" ] && break
    sleep 0.05
  done
  echo "$seen"
}
start_and_find_window() {
  : > "$HARNESS_REPORTS"
  harness_start_program
  harness_wait_report loaded 60 >/dev/null || harness_fail "the page did not load"
  # The page tries full screen on and off itself: the window is ours once it is done.
  harness_wait_report frame_finished 60 >/dev/null || harness_fail "the page did not finish its own commands"
  WINDOW=$(harness_program_window minro) || harness_fail "no window titled minro"
}
stop_program() {
  kill "$PROGRAM_PID"
  harness_wait_for 10 sh -c "! kill -0 $PROGRAM_PID" || kill -9 "$PROGRAM_PID"
}
press() { xdotool key ctrl+shift+space; }

# Another program holds the combination: start-up goes on, the window stays as it is.
python3 "$HARNESS_SOURCE_DIR/hold_shortcut.py" > "$HARNESS_DIR/holder.out" 2>&1 &
holder=$!
HARNESS_PIDS+=($holder)
harness_wait_for 10 grep -q held "$HARNESS_DIR/holder.out" || harness_fail "the holder did not grab the keys"
start_and_find_window
xdotool windowactivate --sync "$WINDOW"
press
sleep 1
harness_check "held elsewhere: the program runs" 0 "$(kill -0 "$PROGRAM_PID" 2>/dev/null; echo $?)"
harness_check "held elsewhere: the press does not reach the program" "Normal windowed active" "$(state_of "$WINDOW")"
harness_check "held elsewhere: the log says so" 1 \
  "$(grep -c 'minro-WARNING.*global shortcut CommandOrControl+Shift+Space could not be registered: .* is already taken by another program' "$HARNESS_DIR/minro.log")"
stop_program
kill "$holder"

# The program holds it.
start_and_find_window
xdotool windowactivate --sync "$WINDOW"
harness_check "at start" "Normal windowed active" "$(await_state "$WINDOW" "Normal windowed active")"
press
harness_check "focused window: minimized" Iconic "$(await_state "$WINDOW" Iconic)"
press
harness_check "minimized window: back full screen and focused" "Normal fullscreen active" \
  "$(await_state "$WINDOW" "Normal fullscreen active")"

xmessage -name other -geometry 300x100+10+10 "another program" >/dev/null 2>&1 &
HARNESS_PIDS+=($!)
other=$(xdotool search --sync --onlyvisible --classname '^other$' | head -n 1)
xdotool windowactivate --sync "$other"
harness_check "behind another window" "Normal fullscreen inactive" "$(await_state "$WINDOW" "Normal fullscreen inactive")"
press
harness_check "window behind another: brought back, not minimized" "Normal fullscreen active" \
  "$(await_state "$WINDOW" "Normal fullscreen active")"
press
harness_check "and minimized again" Iconic "$(await_state "$WINDOW" Iconic)"

harness_check "program still running" 0 "$(kill -0 "$PROGRAM_PID" 2>/dev/null; echo $?)"
harness_checks_done
