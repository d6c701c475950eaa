#!/usr/bin/env bash
# The program's own logic (config, src/main, src/printing) sees the platform through our
# interfaces only: a file of theirs that includes a GTK, GDK, WebKit, GLib, CUPS, X11,
# libcurl or libsodium header, itself or through a header of a platform implementation,
# must not compile. Each probe is compiled with the command the build runs for a real file
# of that folder (compile_commands.json), and a probe of what the logic does include must
# compile with it, so a broken command cannot pass for a refusal.
# Arguments: the program (unused), the build directory.
set -euo pipefail
build=$2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

forbidden=(
  gtk/gtk.h gdk/gdk.h gdk/gdkx.h gdk-pixbuf/gdk-pixbuf.h webkit2/webkit2.h glib.h gio/gio.h
  cups/cups.h cups/ipp.h X11/Xlib.h X11/keysym.h curl/curl.h sodium.h
  platform/spooler/cups_spooler.hpp platform/gtk/gtk_native_window.hpp platform/print/webkit_print_objects.hpp
)
allowed='#include <fmt/format.h>
#include "platform/core/result.hpp"
#include "platform/icon/icon_resources.hpp"
#include "platform/plugins/global_shortcut/shortcut_event.hpp"
#include "platform/print/print_interface.hpp"
#include "platform/shell/url_opener.hpp"
#include "platform/spooler/spooler.hpp"'

# The compile command of one source of `folder` (not the composition root), as words, with
# the source and the outputs left out; `directory` is where it runs.
command_of() {
  local folder=$1 entry
  entry=$(jq -c --arg dir "$source_dir/$folder/" 'map(select((.file | startswith($dir))
      and (.file | ltrimstr($dir) | contains("/") | not)
      and (.file | test("/(main|program_parts)\\.cpp$") | not))) | first' "$build/compile_commands.json")
  [ "$entry" != null ] || { echo "no compile command for a file of $folder"; exit 1; }
  directory=$(jq -r .directory <<<"$entry")
  eval "local words=($(jq -r .command <<<"$entry"))"
  command=()
  local skip=0 word
  for word in "${words[@]}"; do
    if [ $skip = 1 ]; then skip=0; continue; fi
    case $word in
      -o | -c | -MT | -MF) skip=1 ;;
      -MD) ;;
      *) command+=("$word") ;;
    esac
  done
}

# Compiles `text` as a file of the folder; its diagnostics go to $work/out.
compiles() {
  printf '%s\n' "$1" >"$work/probe.cpp"
  (cd "$directory" && "${command[@]}" -fsyntax-only "$work/probe.cpp") >"$work/out" 2>&1
}

status=0
for folder in config src/main src/printing; do
  command_of "$folder"
  if ! compiles "$allowed"; then
    echo "$folder: what the logic may include does not compile:"; cat "$work/out"; status=1; continue
  fi
  for header in "${forbidden[@]}"; do
    if compiles "#include <$header>"; then
      echo "$folder: <$header> compiles"; status=1
    elif ! grep -qF "$header" "$work/out"; then
      echo "$folder: <$header> fails for another reason:"; cat "$work/out"; status=1
    fi
  done
done
[ $status = 0 ] && echo "config, src/main and src/printing refuse every platform header"
exit $status
