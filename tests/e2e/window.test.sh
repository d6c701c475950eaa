#!/usr/bin/env bash
# The program as shipped, against the test web application: the window, the page's
# script interface through the bridge, the permission check with trustworthy origins,
# window commands answered in order, and frames of other origins kept out.
#   bash window.test.sh MINRO_BINARY BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/harness.sh"
harness_enter "$0" "$@"
harness_start "$1" "$2"
harness_start_program

field() { harness_json "$1" "$2"; }
acl() { echo "Command $1 not allowed by ACL"; }

# The page loaded with the script interface and its three attachments; the page's own
# world sees no message handler.
loaded=$(harness_wait_report loaded 60) || harness_fail "the page did not load"
harness_check "script interface present" true "$(field "$loaded" '.hasApi')"
harness_check "plugin attachments" '["globalShortcut","process","updater"]' "$(field "$loaded" '.plugins')"
harness_check "no message handlers in the page's world" undefined "$(field "$loaded" '.hasWebkit')"

# The server saw the program's user agent.
version=$(harness_build_setting version)
expected_agent="Mozilla/5.0 TolvDesktop/$version (+https://$APP_HOST)"
seen_agent=$(jq -r --arg host "$APP_HOST" \
  'select((.path | startswith("/index.html")) and .host == $host) | .userAgent' "$HARNESS_REQUESTS" | head -n 1)
harness_check "user agent of the page request" "$expected_agent" "$seen_agent"

# The program's commands through the bridge and the dispatcher, answered as specified.
printers=$(harness_wait_report printers 30)
harness_check "printers answers a list with the PDF printer" true \
  "$(field "$printers" '.ok and (.value | type) == "array" and ([.value[] | select(.id == "'"$PRINTER_NAME"'")] | length > 0)')"
# The printer monitor tells the page when the list changes.
# cupsd may be busy with another job for a moment: retry, and say why when it never works.
for attempt in 1 2 3 4 5 6 7 8 9 10; do
  lpadmin -p minro-e2e-second -E -v file:///dev/null -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd \
    2>"$HARNESS_DIR/lpadmin.log" && break
  harness_log "lpadmin attempt $attempt: $(cat "$HARNESS_DIR/lpadmin.log")"
  sleep 1
done
event=$(harness_wait_report event 90 '[.value[]?.id] | index("minro-e2e-second")') || event='{}'
harness_check "printers event arrives with the changed list" true "$(field "$event" '(.value | type) == "array"')"
harness_check "print_page on an unknown printer" "false printer-not-found" \
  "$(field "$(harness_wait_report print_missing 30)" '"\(.ok) \(.value)"')"
harness_check "print_page on the PDF printer" "true null" "$(field "$(harness_wait_report print_pdf 60)" '"\(.ok) \(.value)"')"
harness_check "listen resolves with an unlisten function" function "$(field "$(harness_wait_report listen)" '.value')"
harness_check "ungranted command refused" "$(acl 'plugin:process|exit')" "$(field "$(harness_wait_report not_granted)" '.value')"
harness_check "emitting from the page refused" "$(acl 'plugin:event|emit')" "$(field "$(harness_wait_report emit_refused)" '.value')"

# Window commands: each question right after its operation answers as if it had taken effect.
harness_check "not full screen at start" false "$(field "$(harness_wait_report fullscreen_before)" '.value')"
harness_check "full screen right after set_fullscreen(true)" false \
  "$(field "$(harness_wait_report fullscreen_set)" '.value != null')"
harness_check "is_fullscreen right after set_fullscreen(true)" true "$(field "$(harness_wait_report fullscreen_after)" '.value')"
harness_check "is_fullscreen right after set_fullscreen(false)" false \
  "$(field "$(harness_wait_report fullscreen_restored)" '.value')"

# A frame of another origin (the maker's site, which the permission set would admit)
# cannot reach the bridge in any way.
frame=$(harness_wait_report frame 30) || harness_fail "the frame did not report"
harness_check "frame: no script interface" undefined "$(field "$frame" '.value.ownApi')"
harness_check "frame: no message handler" undefined "$(field "$frame" '.value.ownHandlers')"
harness_check "frame: parent's interface" blocked:SecurityError "$(field "$frame" '.value.parentApi')"
harness_check "frame: parent's document" blocked:SecurityError "$(field "$frame" '.value.parentDocument')"
harness_check "frame: events on the parent's document" blocked:SecurityError "$(field "$frame" '.value.parentEvent')"

# A page on a subdomain is shown with the interface, and refused by the permission set.
sub=$(harness_wait_report sub_loaded 30) || harness_fail "the subdomain page did not load"
harness_check "subdomain page has the interface" true "$(field "$sub" '.hasApi')"
harness_check "subdomain print_page refused" "$(acl print_page)" "$(field "$(harness_wait_report sub_print)" '.value')"
harness_check "subdomain printers refused" "$(acl printers)" "$(field "$(harness_wait_report sub_printers)" '.value')"
harness_check "subdomain call claiming the application's address refused" "$(acl print_page)" \
  "$(field "$(harness_wait_report sub_forged)" '.value')"

# The window: undecorated, 1280x800, centred on the 1920x1080 screen, showing the page.
window=$(harness_program_window minro) || harness_fail "no window titled minro"
geometry=$(xwininfo -id "$window")
width=$(awk '/^  Width:/ {print $2}' <<<"$geometry")
height=$(awk '/^  Height:/ {print $2}' <<<"$geometry")
x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$geometry")
y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$geometry")
harness_check "window size" 1280x800 "${width}x${height}"
harness_check "no window-manager frame" "0, 0, 0, 0" \
  "$(xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.*= //p')"
harness_check "window centred (within 40 px)" true \
  "$( (( x >= 280 && x <= 360 && y >= 100 && y <= 180 )) && echo true || echo "false ($x,$y)")"
shot=$HARNESS_DIR/window.png
harness_screenshot "$shot"
pixel=$(convert "$shot" -format "%[pixel:p{$((x + width - 20)),$((y + height - 20))}]" info:)
harness_check "the subdomain page is drawn in the window" "srgb(139,31,79)" "$pixel"
[ -n "${HARNESS_KEEP:-}" ] && echo "screenshot: $shot"

harness_check "program still running" 0 "$(kill -0 "$PROGRAM_PID" 2>/dev/null; echo $?)"
harness_checks_done
