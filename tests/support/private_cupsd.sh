#!/usr/bin/env bash
# A private print stack for tests, all of it under one directory: a cupsd reached only
# through its own Unix socket (no network listener, no browsing, no authentication), and on
# demand an IPP Everywhere printer (ippeveprinter) with the private dbus-daemon and
# avahi-daemon it needs to start (avahi is allowed on no interface, so nothing is
# announced or browsed on any network). The machine's own CUPS, lpoptions and /etc are
# never touched. Backends that users have but this machine lacks (HPLIP's hp, smb,
# cups-browsed's implicitclass) are stand-ins in a ServerBin of the private cupsd's own, so
# that queues of those kinds can be made as cupsd really reports them; a job sent to a
# stand-in fails.
#
#   private_cupsd.sh start DIR               start cupsd; prints the environment lines
#                                            CUPS_SERVER=... and HOME=... for clients
#   private_cupsd.sh ippeve DIR NAME PORT    start an IPP Everywhere printer NAME listening
#                                            on localhost:PORT (127.0.0.1 and ::1), keeping
#                                            what it prints in DIR/ippeve/NAME
#   private_cupsd.sh stop DIR                stop everything started under DIR, remove DIR
#
# With MINRO_CUPSD_OWNER_PID set at start, everything is also stopped and removed once that
# process has ended, however it ended.
#
# Run as root (cupsd needs it). Run the clients and, when a test needs to be sure that no
# traffic leaves the machine, the whole script inside a network namespace of the test's own.
set -euo pipefail

usage() { echo "usage: $0 start|ippeve|stop DIR [NAME PORT]" >&2; exit 2; }
[ $# -ge 2 ] || usage
command=$1
dir=$(realpath -m "$2")

# Waits until the test command succeeds, as long as the daemon PID lives. On a loaded machine
# (the tests run many of these at once) a daemon can take long to come up; one that died
# will never come up, so that ends the wait at once. The bound only stops a daemon that
# hangs.
wait_for() {  # pid, test command...
  local pid=$1 tries=1200; shift
  while ! "$@" 2>/dev/null; do
    alive "$pid" || return 1
    tries=$((tries - 1))
    [ $tries -gt 0 ] || return 1
    sleep 0.05
  done
}

make_server_bin() {  # the system's programs, and stand-ins for the absent backends
  local system=/usr/lib/cups entry scheme
  mkdir -p "$dir/serverbin/backend"
  for entry in "$system"/*; do
    [ "$(basename "$entry")" = backend ] || ln -s "$entry" "$dir/serverbin/"
  done
  for entry in "$system"/backend/*; do ln -s "$entry" "$dir/serverbin/backend/"; done
  for scheme in hp smb implicitclass; do
    [ -e "$dir/serverbin/backend/$scheme" ] && continue
    printf '#!/bin/sh\n# A test stand-in: no %s backend is installed.\n[ $# -eq 0 ] && exit 0\necho "ERROR: no %s backend here" >&2\nexit 1\n' \
      "$scheme" "$scheme" > "$dir/serverbin/backend/$scheme"
    chmod 0755 "$dir/serverbin/backend/$scheme"
  done
  chmod -R go-w "$dir/serverbin"
}

start_cupsd() {
  mkdir -p "$dir"/{conf/ppd,conf/ssl,spool/tmp,cache,state/certs,log,run,home}
  make_server_bin
  # cupsd's filters run as lp and read the spool.
  chmod 755 "$dir" "$dir"/run
  chgrp lp "$dir"/spool "$dir"/spool/tmp "$dir"/cache
  chmod 0710 "$dir"/spool
  chmod 1770 "$dir"/spool/tmp
  chmod 0770 "$dir"/cache
  cat > "$dir/conf/cups-files.conf" <<EOF
ServerRoot $dir/conf
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ServerBin $dir/serverbin
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
FileDevice Yes
Sandboxing Relaxed
EOF
  cat > "$dir/conf/cupsd.conf" <<EOF
Listen $dir/run/cups.sock
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
DefaultEncryption Never
WebInterface No
LogLevel info
# Every request in the access log: the print benchmark counts them.
AccessLogLevel all
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess default
  JobPrivateValues default
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
  cupsd -t -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" >/dev/null
  cupsd -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" \
    >>"$dir/log/cupsd.out" 2>&1 </dev/null &
  echo $! > "$dir/run/cupsd.pid"
  if ! wait_for "$(cat "$dir/run/cupsd.pid")" env CUPS_SERVER="$dir/run/cups.sock" lpstat -r; then
    echo "private cupsd did not start; its log:" >&2
    cat "$dir/log/error_log" "$dir/log/cupsd.out" >&2 || true
    exit 1
  fi
  # Stop everything when the owner ends, also when it crashes or is killed.
  if [ -n "${MINRO_CUPSD_OWNER_PID:-}" ]; then
    setsid bash -c 'while kill -0 "$1" 2>/dev/null; do sleep 0.5; done; exec bash "$2" stop "$3"' \
      watcher "$MINRO_CUPSD_OWNER_PID" "$0" "$dir" >/dev/null 2>&1 </dev/null &
    echo $! > "$dir/run/watcher.pid"
  fi
  echo "CUPS_SERVER=$dir/run/cups.sock"
  echo "HOME=$dir/home"
}

start_dns_sd() {  # once per DIR: dbus-daemon, then avahi-daemon on no interface
  [ -e "$dir/run/avahi.pid" ] && return 0
  mkdir -p "$dir"/dbus "$dir"/avahi
  local bus="unix:path=$dir/run/dbus.sock"
  cat > "$dir/dbus/system.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>$bus</listen>
  <auth>EXTERNAL</auth>
  <includedir>/usr/share/dbus-1/system.d</includedir>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
  </policy>
</busconfig>
EOF
  dbus-daemon --config-file="$dir/dbus/system.conf" --nofork --nopidfile \
    >>"$dir/log/dbus.out" 2>&1 </dev/null &
  echo $! > "$dir/run/dbus.pid"
  wait_for "$(cat "$dir/run/dbus.pid")" test -S "$dir/run/dbus.sock" || { echo "private dbus-daemon did not start" >&2; exit 1; }
  cat > "$dir/avahi/avahi-daemon.conf" <<EOF
[server]
use-ipv4=yes
use-ipv6=yes
allow-interfaces=minro-none0
enable-dbus=yes
disallow-other-stacks=no
[wide-area]
enable-wide-area=no
[publish]
disable-publishing=no
publish-hinfo=no
publish-workstation=no
[reflector]
enable-reflector=no
EOF
  # avahi keeps its PID file and socket in /run/avahi-daemon, one instance per machine: give
  # it a /run of its own in a private mount namespace.
  DBUS_SYSTEM_BUS_ADDRESS=$bus unshare --mount --propagation private sh -c '
    mount -t tmpfs -o mode=755 minro-avahi-run /run && mkdir /run/avahi-daemon &&
    exec avahi-daemon --no-drop-root --no-chroot --no-rlimits -f "$1"' sh "$dir/avahi/avahi-daemon.conf" \
    >>"$dir/log/avahi.out" 2>&1 </dev/null &
  echo $! > "$dir/run/avahi.pid"
  wait_for "$(cat "$dir/run/avahi.pid")" grep -q "Server startup complete" "$dir/log/avahi.out" || {
    echo "private avahi-daemon did not start; its log:" >&2; cat "$dir/log/avahi.out" >&2; exit 1; }
}

start_ippeve() {  # NAME PORT
  local name=$1 port=$2
  start_dns_sd
  mkdir -p "$dir/ippeve/$name"
  DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/run/dbus.sock" \
    ippeveprinter -n localhost -p "$port" -d "$dir/ippeve/$name" -k \
      -f application/pdf,image/pwg-raster,image/urf "$name" \
      >>"$dir/log/ippeve-$name.out" 2>&1 </dev/null &
  echo $! > "$dir/run/ippeve-$name.pid"
  wait_for "$(cat "$dir/run/ippeve-$name.pid")" ipptool -q "ipp://127.0.0.1:$port/ipp/print" get-printer-attributes.test || {
    echo "ippeveprinter $name did not start; its log:" >&2; cat "$dir/log/ippeve-$name.out" >&2; exit 1; }
}

alive() {  # a zombie counts as gone
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
  [[ $state != Z* ]]
}

stop_all() {
  [ -d "$dir" ] || return 0
  local pidfile rm_pid pids=()
  for pidfile in "$dir"/run/*.pid; do
    [ -e "$pidfile" ] || continue
    rm_pid=$(cat "$pidfile")
    rm -f "$pidfile"
    [ "$rm_pid" = "$$" ] || pids+=("$rm_pid")  # the watcher stopping everything itself
  done
  [ ${#pids[@]} -eq 0 ] || kill "${pids[@]}" 2>/dev/null || true
  local pid
  for pid in "${pids[@]}"; do
    for _ in $(seq 100); do alive "$pid" || break; sleep 0.05; done
    alive "$pid" && kill -9 "$pid" 2>/dev/null || true
  done
  rm -rf "$dir"
}

case $command in
  start) start_cupsd ;;
  ippeve) [ $# -eq 4 ] || usage; start_ippeve "$3" "$4" ;;
  stop) stop_all ;;
  *) usage ;;
esac
