#!/usr/bin/env bash
# scripts/run's second half, inside the harness's namespace: starts everything, then the
# program, and waits for it (on the user's display) or takes a screenshot (private X server).
set -euo pipefail
source "$(dirname "$0")/../tests/e2e/harness.sh"
harness_enter "$0" "$@"
harness_start "$1" "$2"
harness_start_program
echo "minro is running against the test web application https://$APP_HOST/"
echo "printer \"$PRINTER_NAME\" writes PDF files to $PDF_DIR"
if [ "${HARNESS_DISPLAY:-}" = user ]; then
  echo "close the window to stop"
  wait "$PROGRAM_PID" || true
  exit 0
fi
harness_wait_report frame_finished 60 >/dev/null || harness_fail "the page did not finish loading"
sleep 1
shot=$2/run-screenshot.png
harness_screenshot "$shot"
echo "no display: the program ran on a private X server; screenshot: $shot"
