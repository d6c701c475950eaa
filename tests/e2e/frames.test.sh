#!/usr/bin/env bash
# The window among pages built as real sites build them. Frames of another host (directly
# and through a redirect) and frames whose address is tel: or mailto: load as the web view
# loads them and hand nothing to the desktop. The top frame's own navigations (by script,
# through a redirect of one of the application's addresses, a click on a call link) go
# through the navigation policy: refused, they go to the desktop's handler and the page
# stays. Windows the page opens (after an await, from a timer, a link to a new window) are
# windows of their own, related to the opener and without the script interface, or go to
# the browser; closing one leaves the main window; closing the main window ends the program.
#   bash frames.test.sh MINRO_BINARY BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/harness.sh"
harness_enter "$0" "$@"
export HARNESS_INDEX=frames.html
harness_start "$1" "$2"
harness_start_program

field() { harness_json "$1" "$2"; }
outside="https://$OUTSIDE_HOST"

loaded=$(harness_wait_report frames_loaded 60) || harness_fail "the page did not load"
page=$(field "$loaded" .page)
embeds=$(harness_wait_report embeds 60) || harness_fail "no report of the embeds"
harness_check "an embed from another host loads in its frame" true "$(field "$embeds" .direct)"
harness_check "an embed reached through a redirect loads in its frame" true "$(field "$embeds" .redirect)"

opened=$(harness_wait_report script_window 60) || opened='{}'
harness_check "window.open after an await returns a window" true "$(field "$opened" .opened)"
harness_check "the opener hears from the new window" true "$(field "$opened" .ready)"
popup=$(harness_wait_report popup 30 '.via == "script"') || popup='{}'
harness_check "new window: no script interface" undefined "$(field "$popup" .api)"
harness_check "new window: no message handler" undefined "$(field "$popup" .webkit)"
harness_check "new window: no bridge answers a call" false "$(field "$popup" .answered)"
harness_check "new window: window.opener is the page that opened it" "$APP_HOST" "$(field "$popup" .opener)"
closed=$(harness_wait_report script_window_closed 30) || closed='{}'
harness_check "window.close() from the new window's page closes it" true "$(field "$closed" .closed)"

detached=$(harness_wait_report popup 30 '.via == "noopener"') || detached='{}'
harness_check "a window opened without an opener: no bridge answers a call" false "$(field "$detached" .answered)"
harness_wait_for 10 sh -c "! xdotool search --onlyvisible --name '^minro popup\$'" ||
  harness_log "the window opened without an opener did not close itself"

outside_window=$(harness_wait_report outside_window 30) || outside_window='{}'
harness_check "a timer's window.open of an outside address opens no window" false "$(field "$outside_window" .opened)"
after=$(harness_wait_report after_top_navigation 30) || after='{}'
harness_check "a refused navigation of the top frame leaves the page as it is" "$page" "$(field "$after" .href)"
after=$(harness_wait_report after_top_redirect 30) || after='{}'
harness_check "a refused redirect of a top-level load leaves the page as it is" "$page" "$(field "$after" .href)"
after=$(harness_wait_report after_unreachable 30) || after='{}'
harness_check "a refused address that cannot be reached leaves the page as it is" "$page" "$(field "$after" .href)"

# The user clicks the link to a new window, then closes that window.
harness_wait_report links_ready 30 >/dev/null || harness_fail "the page did not get to its links"
main_window=$(harness_program_window minro) || harness_fail "no window titled minro"
click_in_page() {  # x y, from the page's top left
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$main_window")"
  xdotool mousemove $((X + $1)) $((Y + $2)) click 1
}
click_in_page 150 75
link_popup=$(harness_wait_report popup 30 '.via == "link"') || link_popup='{}'
harness_check "a link to a new window opens its page without the script interface" undefined "$(field "$link_popup" .api)"
if new_window=$(harness_program_window "minro popup"); then
  xdotool windowactivate --sync "$new_window" key alt+F4
  harness_wait_for 10 sh -c "! xdotool search --onlyvisible --name '^minro popup\$'" || harness_log "the new window did not close"
  harness_check "the user closes the new window" "" "$(xdotool search --onlyvisible --name '^minro popup$' || true)"
else
  harness_check "a link to a new window opens a window of its own" "a window" "none"
fi
harness_check "the main window stays open" "$main_window" "$(harness_program_window minro || true)"

# A click on the page's call link is the window's own navigation: it goes to the dialler.
click_in_page 450 75
harness_wait_for 20 grep -qx "tel:+4930999000" "$HARNESS_OPENED" || true
sleep 1  # room for an address that should not have gone out
expected=$(printf '%s\n' "$outside/from-timer.html" "$outside/top-navigation.html" "$outside/top-redirect.html" \
  "$outside:4444/unreachable.html" "tel:+4930999000" | sort)
harness_check "what the desktop's handlers were given" "$expected" "$(harness_opened | sort)"

# Closing the main window ends the program, also while a window it opened is open.
click_in_page 150 75
harness_program_window "minro popup" >/dev/null || harness_log "the link did not open a window this time"
xdotool windowactivate --sync "$main_window" key alt+F4
status=running
if harness_wait_for 20 sh -c "! kill -0 $PROGRAM_PID"; then status=$(wait "$PROGRAM_PID"; echo $?); fi
harness_check "closing the main window ends the program with status 0" 0 "$status"
harness_checks_done
