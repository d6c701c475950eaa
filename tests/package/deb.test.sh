#!/usr/bin/env bash
# The .deb as users install it (built by scripts/package): its control fields, a Depends
# that names the package of every library the executable loads (computed, not written by
# hand) and what the program needs beside them, the same installed tree as a per-user
# install but under /usr with an entry that starts /usr/bin/minro, and dpkg installing and
# removing it in a scratch root.
#   bash deb.test.sh MINRO_BINARY BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/e2e/harness.sh"
BUILD_DIR=$(realpath "$2")
source "$root/tests/support/installed_tree.sh"

work=$(mktemp -d /tmp/minro-deb.XXXXXX)
trap 'rm -rf "$work"' EXIT
# Beside the calling build, at the same depth, so that a compiler cache finds its objects.
package_build=$BUILD_DIR-package
deb=$("$root/scripts/package" "$package_build" 2>"$work/package.log") ||
  harness_fail "scripts/package failed: $(cat "$work/package.log")"
[ -f "$deb" ] || harness_fail "scripts/package named no package: [$deb]"

# A system install is updated by the package manager: the package's build says so.
harness_check "built to leave updates to the package manager" true \
  "$(sed -n 's/.*inline constexpr bool updates_by_package_manager = \(.*\);/\1/p' \
      "$package_build/generated/minro/build_settings.hpp")"

field() { dpkg-deb -f "$deb" "$1"; }
harness_check "package name" "$(harness_build_setting package_name)" "$(field Package)"
harness_check "version" "$(harness_build_setting version)" "$(field Version)"
harness_check "architecture" "$(dpkg --print-architecture)" "$(field Architecture)"
harness_check "synopsis: the description as a phrase" "${DESCRIPTION%.}" "$(field Description | head -n 1)"
harness_check "a maintainer with a mail address" yes "$(field Maintainer | grep -q '<.*@.*>' && echo yes || echo no)"

dpkg-deb -x "$deb" "$work/root"
executable=$work/root/usr/bin/minro
# Every package the executable's libraries come from, by the files dpkg knows.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort -u)
for library in $(readelf -d "$executable" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
  path=$(ldd "$executable" | awk -v lib="$library" '$1 == lib {print $3}')
  owner=$(dpkg -S "$path" "$(realpath "$path")" 2>/dev/null | sed -n '1s/:.*//p') || true
  harness_check "Depends names the package of $library" yes \
    "$(grep -qx "${owner:-none}" <<<"$depends" && echo yes || echo "no (${owner:-no package} for $path)")"
done
for needed in glib-networking ca-certificates; do
  harness_check "Depends names $needed" yes "$(grep -qx "$needed" <<<"$depends" && echo yes || echo no)"
done
# Every related package is one of this Debian (the test setup installs them all).
for related in $(field Depends | tr ',|' '\n\n' | sed 's/^ *//; s/ .*//') \
               $(field Recommends | tr ',|' '\n\n' | sed 's/^ *//; s/ .*//'); do
  harness_check "$related is a package dpkg knows here" yes "$(dpkg-query -W "$related" >/dev/null 2>&1 && echo yes || echo no)"
done
harness_check "the executable is stripped" yes "$(file "$executable" | grep -q ', stripped' && echo yes || echo no)"

# The files: as a per-user install, under /usr.
check_installed_tree "$work/root/usr"
harness_check "the entry starts the system's executable" /usr/bin/minro \
  "$(desktop_entry_exec "$work/root/usr/share/applications/$ID.desktop")"
harness_check "every file is owned by root" "" \
  "$(dpkg-deb -c "$deb" | awk '$2 != "root/root" {print $NF}')"

# dpkg installs it into a root of its own (the libraries are this system's) and removes it whole.
sys=$work/sys
mkdir -p "$sys/var/lib/dpkg/info" "$sys/var/lib/dpkg/updates"
: > "$sys/var/lib/dpkg/status"
: > "$sys/var/lib/dpkg/available"
dpkg --root="$sys" --force-depends -i "$deb" >"$work/dpkg.log" 2>&1 ||
  harness_fail "dpkg -i failed: $(cat "$work/dpkg.log")"
harness_check "dpkg installed it" "install ok installed" \
  "$(dpkg --root="$sys" -s "$(field Package)" 2>/dev/null | sed -n 's/^Status: //p')"
harness_check "dpkg put the executable in place" yes "$([ -x "$sys/usr/bin/minro" ] && echo yes || echo no)"
dpkg --root="$sys" --force-depends -r "$(field Package)" >"$work/dpkg.log" 2>&1 ||
  harness_fail "dpkg -r failed: $(cat "$work/dpkg.log")"
harness_check "dpkg removed every file" "" "$(find "$sys/usr" -type f 2>/dev/null)"
harness_checks_done
