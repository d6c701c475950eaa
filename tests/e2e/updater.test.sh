#!/usr/bin/env bash
# The updater and process plugins through the page's script interface, on the program as
# shipped: the page checks the feed under the web application's address, downloads the
# package with progress, has it refused because its signature, which claims the program's
# built-in key, does not verify, and restarts the program, which loads the page again.
#   bash updater.test.sh MINRO_BINARY BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/harness.sh"
harness_enter "$0" "$@"

downloads=$(mktemp -d /tmp/minro-e2e-downloads.XXXXXX)
export HARNESS_INDEX=updater.html HARNESS_DOWNLOADS=$downloads
harness_start "$1" "$2"
trap 'harness_cleanup; rm -rf "$downloads"' EXIT

# A copy of the program runs, so that nothing can change the build's own binary.
cp "$MINRO_BIN" "$HARNESS_DIR/minro"
original=$MINRO_BIN
MINRO_BIN=$HARNESS_DIR/minro

# A feed with a newer version whose package is signed with another key, the signature
# relabelled with the built-in key's id (so the check lets it through, as it lets through a
# package that was tampered with): only the package's bytes can tell.
package_size=300000
head -c $package_size /dev/urandom > "$downloads/minro-next"
minisign -G -W -p "$HARNESS_DIR/other.pub" -s "$HARNESS_DIR/other.key" >/dev/null
minisign -S -s "$HARNESS_DIR/other.key" -m "$downloads/minro-next" -x "$HARNESS_DIR/minro-next.minisig" >/dev/null
python3 - "$HARNESS_DIR/minro-next.minisig" "$(harness_build_setting updater_pubkey)" <<'PY'
import base64, sys
path, pubkey = sys.argv[1], sys.argv[2]
key_id = base64.b64decode(base64.b64decode(pubkey).decode().splitlines()[1])[2:10]
lines = open(path).read().splitlines()
raw = base64.b64decode(lines[1])
lines[1] = base64.b64encode(raw[:2] + key_id + raw[10:]).decode()
open(path, "w").write("\n".join(lines) + "\n")
PY
jq -n --arg url "https://$APP_HOST/downloads/minro-next" --arg sig "$(base64 -w0 "$HARNESS_DIR/minro-next.minisig")" \
  '{version: "99.0.0", notes: "end-to-end", pub_date: "2026-12-01T12:00:00Z",
    platforms: {"linux-x86_64": {url: $url, signature: $sig}}}' > "$downloads/update.json"

mkdir -p "$HARNESS_DIR/tmp"
TMPDIR=$HARNESS_DIR/tmp harness_start_program
field() { harness_json "$1" "$2"; }

harness_wait_report loaded 60 >/dev/null || harness_fail "the page did not load"
check=$(harness_wait_report update_check 60) || harness_fail "no answer to check"
harness_check "check offers the feed's version" '{"ok":true,"version":"99.0.0"}' \
  "$(field "$check" '{ok, version: .value.version}')"
harness_check "check reports the running version" "$(harness_build_setting version)" "$(field "$check" '.value.currentVersion')"
harness_check "check gives a handle" number "$(field "$check" '.value.handle')"

download=$(harness_wait_report update_download 60) || harness_fail "no answer to download"
harness_check "a package that the built-in key did not sign is refused" \
  '{"ok":false,"value":"the update package was refused: the package signature does not verify"}' \
  "$(field "$download" '{ok, value}')"
events=$(harness_wait_report update_events 30) || harness_fail "no progress events"
harness_check "progress starts with the package's length" "{\"event\":\"Started\",\"contentLength\":$package_size}" \
  "$(field "$events" '.value[0] | {event, contentLength: .data.contentLength}')"
harness_check "progress chunks add up to the package" $package_size \
  "$(field "$events" '[.value[] | select(.event == "Progress") | .data.chunkLength] | add')"
harness_check "progress ends with Finished" '{"event":"Finished"}' "$(field "$events" '.value[-1]')"
harness_check "the refused package is deleted" "" "$(find "$HARNESS_DIR/tmp" -type f)"
harness_check "the refusal is in the program's log" yes \
  "$(grep -q 'update refused: the update package was refused: the package signature does not verify' \
     "$HARNESS_DIR/minro.log" && echo yes)"
harness_check "the program is unchanged" same "$(cmp -s "$original" "$MINRO_BIN" && echo same)"

agent="Mozilla/5.0 TolvDesktop/$(harness_build_setting version) (+https://$APP_HOST)"
for path in /downloads/update.json /downloads/minro-next; do
  harness_check "$path fetched with the program's user agent" "$agent" \
    "$(jq -r --arg path "$path" 'select(.path == $path) | .userAgent' "$HARNESS_REQUESTS" | head -n 1)"
done

# Restart: a new process of the program loads the page; the first one has ended.
harness_wait_report relaunched 90 >/dev/null || harness_fail "the restarted program did not load the page"
harness_check "the first process ended" ended "$(kill -0 "$PROGRAM_PID" 2>/dev/null || echo ended)"
restarted=$(harness_program_pids | head -n 1)
harness_check "a new process of the program runs" yes "$([ -n "$restarted" ] && [ "$restarted" != "$PROGRAM_PID" ] && echo yes)"
harness_checks_done
