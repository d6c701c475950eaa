# The end-to-end harness: the shipped program, unchanged, in a world of its own.
#
# Source it from a test script, then:
#   harness_enter "$0" "$@"   re-runs the script inside a private network + mount
#                             namespace (does nothing when already inside)
#   harness_start             loopback network, host names, test CA, display and window
#                             manager, private cupsd with a PDF printer, https server
#   harness_start_program     starts the program; its output goes to $HARNESS_DIR/minro.log
#   harness_wait_report STEP [SECONDS]   waits for the page's report STEP, prints it (JSON)
#   harness_screenshot FILE   a PNG of the whole screen
#
# Inside the namespace only `lo` exists: the host names of the web application, a
# subdomain of it, the maker's site and an outside site resolve to 127.0.0.1 through a
# bind-mounted /etc/hosts, and a bind-mounted CA bundle makes the program trust the test
# CA. Nothing else on the machine changes; every mount and process ends with the namespace.
#
# The desktop's default handler for every scheme the program hands out (browser, mail,
# telephony) is a recorder: `harness_opened` prints what the program handed to it.
#
# Environment it reads: HARNESS_DISPLAY=user to use $DISPLAY instead of a private Xvfb;
# HARNESS_KEEP=1 to keep $HARNESS_DIR; HARNESS_PDF_DIR for the PDF printer's output;
# HARNESS_STAY=1 to keep the test web application on its first page; HARNESS_INDEX=FILE
# to serve another page of tests/e2e/webapp as the program's start page; HARNESS_DOWNLOADS=DIR
# to serve DIR as https://APP_HOST/downloads/.
# Set for the test: MINRO_BIN, BUILD_DIR, HARNESS_DIR, APP_HOST, APP_DOMAIN, SITE_DOMAIN,
# SUB_HOST, OUTSIDE_HOST, PRINTER_NAME, PDF_DIR, DISPLAY, CUPS_SERVER, PROGRAM_PID, HARNESS_SERVER_PID
# (the web server: a test may stop it and start it again with harness_server).

HARNESS_SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
HARNESS_ROOT=$(cd "$HARNESS_SOURCE_DIR/../.." && pwd)
HARNESS_PIDS=()

harness_log() { echo "harness: $*" >&2; }
# A failed start or step keeps the run's directory (the logs of Xvfb, openbox, cupsd, the
# web server and the program) and says where it is.
harness_fail() {
  echo "FAIL: $*" >&2
  if [ -n "${HARNESS_DIR:-}" ] && [ -d "$HARNESS_DIR" ]; then
    HARNESS_KEEP=1
    echo "harness: the run's logs are kept in $HARNESS_DIR" >&2
  fi
  exit 1
}

harness_enter() {  # script, args...
  local script=$1; shift
  if [ -z "${HARNESS_IN_NAMESPACE:-}" ]; then
    [ "$(id -u)" -eq 0 ] || harness_fail "the harness needs root (network and mount namespaces)"
    export HARNESS_IN_NAMESPACE=1
    exec unshare --net --mount --propagation private -- bash "$script" "$@"
  fi
}

harness_wait_for() {  # seconds, command...
  local tries=$(( $1 * 20 )); shift
  until "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ $tries -gt 0 ] || return 1
    sleep 0.05
  done
}

# A value of the generated build settings header, e.g. app_host.
harness_build_setting() {
  sed -n "s/.*inline constexpr std::string_view $1 = \"\\(.*\\)\";/\\1/p" "$BUILD_DIR/generated/minro/build_settings.hpp"
}

harness_cleanup() {
  local i
  [ -n "${HARNESS_DIR:-}" ] && [ -n "${MINRO_BIN:-}" ] && HARNESS_PIDS+=($(harness_program_pids))
  for (( i=${#HARNESS_PIDS[@]}-1; i>=0; i-- )); do
    kill "${HARNESS_PIDS[$i]}" 2>/dev/null || true
  done
  for pid in "${HARNESS_PIDS[@]}"; do
    for _ in $(seq 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -9 "$pid" 2>/dev/null || true
  done
  [ -n "${HARNESS_DIR:-}" ] && [ -d "$HARNESS_DIR/cups" ] && \
    bash "$HARNESS_ROOT/tests/support/private_cupsd.sh" stop "$HARNESS_DIR/cups" >/dev/null 2>&1
  if [ -n "${HARNESS_DIR:-}" ] && [ -z "${HARNESS_KEEP:-}" ]; then rm -rf "$HARNESS_DIR"; fi
}

harness_network() {
  ip link set lo up
  # With only loopback addresses glibc answers no IPv4 address for a name.
  ip addr add 10.254.254.1/32 dev lo
}

harness_hosts() {
  APP_HOST=$(harness_build_setting app_host)
  APP_DOMAIN=$(harness_build_setting app_domain)
  SITE_DOMAIN=$(harness_build_setting site_domain)
  SUB_HOST="staging.$APP_DOMAIN"
  OUTSIDE_HOST=media.example.net
  [ -n "$APP_HOST" ] && [ -n "$SITE_DOMAIN" ] || harness_fail "no host names in the build settings"
  printf '127.0.0.1 localhost %s %s %s www.%s %s\n::1 localhost\n' \
    "$APP_HOST" "$SUB_HOST" "$SITE_DOMAIN" "$SITE_DOMAIN" "$OUTSIDE_HOST" > "$HARNESS_DIR/hosts"
  mount --bind "$HARNESS_DIR/hosts" /etc/hosts
}

harness_tls() {
  local d=$HARNESS_DIR/tls
  mkdir -p "$d"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj "/CN=minro test CA" -keyout "$d/ca.key" -out "$d/ca.pem" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=$APP_HOST" \
    -keyout "$d/server.key" -out "$d/server.csr" 2>/dev/null
  printf 'subjectAltName=DNS:%s,DNS:%s,DNS:%s,DNS:www.%s,DNS:%s\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n' \
    "$APP_HOST" "$SUB_HOST" "$SITE_DOMAIN" "$SITE_DOMAIN" "$OUTSIDE_HOST" > "$d/server.ext"
  openssl x509 -req -in "$d/server.csr" -CA "$d/ca.pem" -CAkey "$d/ca.key" -CAcreateserial -days 2 \
    -extfile "$d/server.ext" -out "$d/server.pem" 2>/dev/null
  cat /etc/ssl/certs/ca-certificates.crt "$d/ca.pem" > "$d/bundle.crt"
  mount --bind "$d/bundle.crt" /etc/ssl/certs/ca-certificates.crt
}

harness_display() {
  if [ "${HARNESS_DISPLAY:-}" = user ] && [ -n "${DISPLAY:-}" ]; then
    harness_log "using the display $DISPLAY"
    return 0
  fi
  # A private socket directory. The lock files (/tmp/.X<n>-lock) are shared with tests
  # running at the same time, so Xvfb picks a free display number itself.
  mkdir -p /tmp/.X11-unix
  mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix
  # -noreset: by default Xvfb resets itself whenever its last client disconnects (xdpyinfo
  # below, each xprop before openbox holds a connection), and a client that connects during
  # that reset loses its connection; on a loaded machine openbox did, and never came up.
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -nolisten local -noreset 3>"$HARNESS_DIR/display" \
    >"$HARNESS_DIR/xvfb.log" 2>&1 </dev/null &
  HARNESS_PIDS+=($!)
  harness_wait_for 20 grep -q '[0-9]' "$HARNESS_DIR/display" || harness_fail "Xvfb did not start: $(cat "$HARNESS_DIR/xvfb.log")"
  export DISPLAY=:$(tr -dc 0-9 < "$HARNESS_DIR/display")
  harness_wait_for 20 xdpyinfo || harness_fail "Xvfb did not start: $(cat "$HARNESS_DIR/xvfb.log")"
  openbox --sm-disable >"$HARNESS_DIR/openbox.log" 2>&1 </dev/null &
  local openbox=$!
  HARNESS_PIDS+=($openbox)
  # Ready when it has announced itself; an openbox that ended is reported at once.
  harness_wait_for 20 harness_window_manager_settled "$openbox" || true
  harness_window_manager_ready ||
    harness_fail "openbox did not start ($(kill -0 "$openbox" 2>/dev/null && echo "still running" || echo "it ended")): $(tail -n 20 "$HARNESS_DIR/openbox.log")"
}

harness_window_manager_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
harness_window_manager_settled() {  # pid
  harness_window_manager_ready || ! kill -0 "$1" 2>/dev/null
}

harness_cups() {
  local line
  while IFS= read -r line; do
    case $line in CUPS_SERVER=*) export CUPS_SERVER=${line#CUPS_SERVER=} ;; esac
  done < <(bash "$HARNESS_ROOT/tests/support/private_cupsd.sh" start "$HARNESS_DIR/cups" 2>"$HARNESS_DIR/cupsd-start.log")
  [ -n "${CUPS_SERVER:-}" ] || harness_fail "private cupsd did not start"
  PRINTER_NAME=minro-e2e-pdf
  PDF_DIR=${HARNESS_PDF_DIR:-$HARNESS_DIR/pdf}
  mkdir -p "$PDF_DIR"
  chmod 1777 "$PDF_DIR"
  if [ -e /etc/cups/cups-pdf.conf ]; then
    # The PDF writer's output goes to the test's directory, not to a home directory.
    sed -e "s|^#\{0,1\}Out .*|Out $PDF_DIR|" -e "s|^#\{0,1\}AnonDirName .*|AnonDirName $PDF_DIR|" \
      /etc/cups/cups-pdf.conf > "$HARNESS_DIR/cups-pdf.conf"
    mount --bind "$HARNESS_DIR/cups-pdf.conf" /etc/cups/cups-pdf.conf
  fi
  lpadmin -p "$PRINTER_NAME" -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null ||
    harness_fail "cannot add the PDF printer"
}

harness_server() {
  HARNESS_REQUESTS=$HARNESS_DIR/requests.jsonl
  HARNESS_REPORTS=$HARNESS_DIR/reports.jsonl
  : > "$HARNESS_REQUESTS"
  : > "$HARNESS_REPORTS"
  rm -f "$HARNESS_DIR/server.ready"
  local stay=false
  [ -n "${HARNESS_STAY:-}" ] && stay=true
  python3 "$HARNESS_SOURCE_DIR/webapp_server.py" --root "$HARNESS_SOURCE_DIR/webapp" \
    --cert "$HARNESS_DIR/tls/server.pem" --key "$HARNESS_DIR/tls/server.key" \
    --requests "$HARNESS_REQUESTS" --reports "$HARNESS_REPORTS" --ready "$HARNESS_DIR/server.ready" \
    --index "${HARNESS_INDEX:-index.html}" --hosts "{\"app\": \"$APP_HOST\", \"sub\": \"$SUB_HOST\", \"site\": \"$SITE_DOMAIN\", \"outside\": \"$OUTSIDE_HOST\", \"printer\": \"$PRINTER_NAME\", \"stay\": $stay}" \
    --downloads "${HARNESS_DOWNLOADS:-}" >"$HARNESS_DIR/server.log" 2>&1 </dev/null &
  HARNESS_SERVER_PID=$!
  HARNESS_PIDS+=($HARNESS_SERVER_PID)
  harness_wait_for 20 test -s "$HARNESS_DIR/server.ready" || harness_fail "web server did not start: $(cat "$HARNESS_DIR/server.log")"
  # The name, the route and the certificate as the program will meet them.
  curl -fsS -o /dev/null "https://$APP_HOST/hosts.json" || harness_fail "the test web application is not reachable"
}

harness_start() {  # [minro-binary build-dir]
  MINRO_BIN=$(realpath "${1:?minro binary}")
  BUILD_DIR=$(realpath "${2:?build directory}")
  HARNESS_DIR=$(mktemp -d /tmp/minro-e2e.XXXXXX)
  chmod 755 "$HARNESS_DIR"
  trap harness_cleanup EXIT
  harness_network
  harness_hosts
  harness_tls
  harness_display
  harness_cups
  harness_server
}

# A desktop entry that records its argument, as the default application for the schemes the
# program hands to the desktop, in the program's own XDG directories.
harness_url_recorder() {
  local data=$HARNESS_DIR/home/.local/share config=$HARNESS_DIR/home/.config type
  local types="x-scheme-handler/https x-scheme-handler/http x-scheme-handler/mailto x-scheme-handler/tel"
  HARNESS_OPENED=$HARNESS_DIR/opened.log
  : > "$HARNESS_OPENED"
  mkdir -p "$data/applications" "$config"
  printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' "$HARNESS_OPENED" > "$HARNESS_DIR/record-opened"
  chmod 755 "$HARNESS_DIR/record-opened"
  printf '[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\nExec=%s %%u\nMimeType=%s;\n' \
    "$HARNESS_DIR/record-opened" "${types// /;}" > "$data/applications/minro-e2e-recorder.desktop"
  { echo "[Default Applications]"; for type in $types; do echo "$type=minro-e2e-recorder.desktop"; done; } \
    > "$config/mimeapps.list"
}

# What the program handed to the desktop's default handlers so far, one address a line.
harness_opened() { cat "$HARNESS_OPENED"; }

harness_start_program() {  # extra arguments
  mkdir -p "$HARNESS_DIR/home"
  harness_url_recorder
  # The tag in its environment finds the program again once it has restarted itself.
  HOME=$HARNESS_DIR/home XDG_DATA_HOME=$HARNESS_DIR/home/.local/share XDG_CONFIG_HOME=$HARNESS_DIR/home/.config \
    MINRO_E2E_RUN=$HARNESS_DIR "$MINRO_BIN" "$@" >"$HARNESS_DIR/minro.log" 2>&1 </dev/null &
  PROGRAM_PID=$!
  HARNESS_PIDS+=($PROGRAM_PID)
}

# The program's running processes: the one the harness started, or the ones it started anew.
harness_program_pids() {
  local file pid
  for file in $(grep -lsxzF "MINRO_E2E_RUN=$HARNESS_DIR" /proc/[0-9]*/environ); do
    pid=${file#/proc/}; pid=${pid%/environ}
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$MINRO_BIN" ] && echo "$pid"
  done
  return 0
}

# The first report of the page whose "step" is STEP (and that meets the jq CONDITION),
# as one JSON line; waits for it.
harness_wait_report() {  # step [seconds [condition]]
  local step=$1 seconds=${2:-30} condition=${3:-true} found
  local tries=$(( seconds * 10 ))
  while :; do
    found=$(jq -c -R --arg step "$step" "fromjson? | select(.step == \$step) | select($condition)" \
      "$HARNESS_REPORTS" | head -n 1)
    [ -n "$found" ] && { echo "$found"; return 0; }
    tries=$((tries - 1))
    if [ $tries -le 0 ]; then
      harness_log "no report '$step'; reports so far:"; cat "$HARNESS_REPORTS" >&2
      harness_log "program log:"; tail -n 40 "$HARNESS_DIR/minro.log" >&2
      return 1
    fi
    sleep 0.1
  done
}

# A jq filter applied to a JSON text: strings print raw, other values as compact JSON.
harness_json() {  # json filter
  jq -c -r "$2" <<<"$1"
}

harness_screenshot() {  # file
  import -window root "$1"
}

# The X window of the program's main window (by its title), once it is mapped.
harness_program_window() {  # title
  local id
  for _ in $(seq 200); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  return 1
}

# Checks: each prints one line; harness_checks_done fails the test when any failed.
HARNESS_FAILED=0
HARNESS_PASSED=0
harness_check() {  # description, expected, actual
  if [ "$2" = "$3" ]; then
    HARNESS_PASSED=$((HARNESS_PASSED + 1)); echo "ok: $1"
  else
    HARNESS_FAILED=$((HARNESS_FAILED + 1)); echo "FAILED: $1: expected [$2], got [$3]"
  fi
}
harness_checks_done() {
  echo "$HARNESS_PASSED passed, $HARNESS_FAILED failed"
  if [ "$HARNESS_FAILED" -ne 0 ]; then
    [ -f "${HARNESS_DIR:-}/minro.log" ] && { echo "program log:"; tail -n 40 "$HARNESS_DIR/minro.log"; }
    return 1
  fi
}
