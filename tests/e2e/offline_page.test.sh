#!/usr/bin/env bash
# The program as shipped when its web application cannot be shown: started while the
# server does not answer, it shows its own offline page, whose "Try again" brings the real
# page back once the server answers; a web process that crashes is reloaded once, and when
# it crashes again right after, the offline page is shown.
#   bash offline_page.test.sh MINRO_BINARY BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/harness.sh"
harness_enter "$0" "$@"
export HARNESS_STAY=1
harness_start "$1" "$2"

stop_server() {
  kill "$HARNESS_SERVER_PID"
  harness_wait_for 10 sh -c "! kill -0 $HARNESS_SERVER_PID" || harness_fail "the web server did not stop"
}
# How many log lines of the program match PATTERN.
logged() { grep -c -- "$1" "$HARNESS_DIR/minro.log" || true; }
# Waits until the program has logged COUNT lines matching PATTERN.
await_logged() {  # pattern count [seconds]
  harness_wait_for "${3:-30}" sh -c "[ \$(grep -c -- '$1' '$HARNESS_DIR/minro.log') -ge $2 ]"
}
# The offline page's one button sits in the middle of the window.
press_try_again() {
  local window geometry width height
  window=$(harness_program_window minro) || harness_fail "no window titled minro"
  geometry=$(xdotool getwindowgeometry --shell "$window")
  width=$(sed -n 's/^WIDTH=//p' <<<"$geometry")
  height=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
  xdotool mousemove --window "$window" $((width / 2)) $((height / 2)) click 1
}
web_process() { pgrep -P "$PROGRAM_PID" -x WebKitWebProces | head -n 1; }
crash_web_process() {
  local pid
  pid=$(web_process) || true
  [ -n "$pid" ] || harness_fail "the program has no web process"
  kill -9 "$pid"
}
offline_shown='minro-WARNING.*could not be loaded.*showing the offline page'

# Started while nothing answers on the application's address.
stop_server
harness_start_program
await_logged "$offline_shown" 1 60 || harness_fail "no offline page: $(tail -n 20 "$HARNESS_DIR/minro.log")"
harness_check "no server: the log says why" 1 \
  "$(logged "minro-WARNING.*the page https://$APP_HOST/index.html could not be loaded: .*Connection refused")"
sleep 1
harness_check "no server: the program runs" 0 "$(kill -0 "$PROGRAM_PID" 2>/dev/null; echo $?)"

# Try again while the server still does not answer: the offline page again, with its reason.
press_try_again
await_logged "$offline_shown" 2 30 || harness_fail "Try again did not try again"

# The server answers; Try again brings the real page back.
harness_server
press_try_again
loaded=$(harness_wait_report loaded 60) || harness_fail "Try again did not bring the page back"
harness_check "recovered: the page has its script interface" true "$(harness_json "$loaded" '.hasApi')"

# The web process crashes: the page is reloaded.
: > "$HARNESS_REPORTS"
crash_web_process
harness_wait_report loaded 60 >/dev/null || harness_fail "the page was not reloaded after the crash"
harness_check "one crash: reloaded, and the log says so" 1 "$(logged 'minro-WARNING.*web process of the page .* crashed; reloading the page')"

# It crashes again soon after: the offline page, no reload.
: > "$HARNESS_REPORTS"
harness_wait_for 30 sh -c "pgrep -P $PROGRAM_PID -x WebKitWebProces" || harness_fail "no new web process"
crash_web_process
await_logged 'crashed again soon after it was reloaded; showing the offline page' 1 30 ||
  harness_fail "no offline page after the second crash: $(tail -n 20 "$HARNESS_DIR/minro.log")"
sleep 3
harness_check "two crashes: not reloaded again" 0 \
  "$(jq -R 'fromjson? | select(.step == "loaded")' "$HARNESS_REPORTS" | grep -c step || true)"
press_try_again
harness_wait_report loaded 60 >/dev/null || harness_fail "Try again did not bring the page back after the crashes"
harness_check "after the crashes: Try again recovers" 0 "$(kill -0 "$PROGRAM_PID" 2>/dev/null; echo $?)"

harness_checks_done
