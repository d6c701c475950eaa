#!/usr/bin/env bash
# A per-user install as users make it (`cmake --install BUILD --prefix ~/.local`, here into
# a home whose name has a space): the executable, the desktop entry and the metainfo named
# by the identifier, the icon in every theme folder that fits one of our pictures; the
# generated files pass the desktop's own validators, and the entry starts the executable of
# the prefix it was installed into, not of the prefix the build was configured with.
#   bash install.test.sh MINRO_BINARY BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/e2e/harness.sh"
BUILD_DIR=$(realpath "$2")
source "$root/tests/support/installed_tree.sh"

work=$(mktemp -d /tmp/minro-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix="$work/home of a user/.local"
cmake --install "$BUILD_DIR" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  harness_fail "cmake --install failed: $(cat "$work/install.log")"

check_installed_tree "$prefix"
harness_check "the installed executable is the one built" same \
  "$(cmp -s "$1" "$prefix/bin/minro" && echo same || echo differs)"
harness_check "the entry starts the executable of its own prefix" "$prefix/bin/minro" \
  "$(desktop_entry_exec "$prefix/share/applications/$ID.desktop")"
harness_checks_done
