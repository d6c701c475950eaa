# Checks of an installed tree of the program (a prefix of `cmake --install`, or the /usr of
# the unpacked .deb), for the install and package tests. Source it after harness.sh (its
# checks and build settings), with BUILD_DIR set.

ID=$(harness_build_setting identifier)
PRODUCT_NAME=$(harness_build_setting product_name)
DESCRIPTION=$(harness_build_setting package_description)

# The command line of a desktop entry's Exec key, one argument a line, read by the rules
# of the desktop entry format: string escapes first, then quoting.
desktop_entry_exec() {  # file
  python3 - "$1" <<'PY'
import sys
line = next(l for l in open(sys.argv[1], encoding="utf-8").read().splitlines() if l.startswith("Exec="))
value, text, i = line[len("Exec="):], "", 0
while i < len(value):
    if value[i] == "\\" and i + 1 < len(value):
        text += {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}.get(value[i + 1], "\\" + value[i + 1])
        i += 2
    else:
        text += value[i]
        i += 1
args, arg, quoted, i = [], None, False, 0
while i < len(text):
    c = text[i]
    if quoted:
        if c == "\\" and i + 1 < len(text) and text[i + 1] in '"`$\\':
            arg += text[i + 1]; i += 1
        elif c == '"':
            quoted = False
        else:
            arg += c
    elif c == '"':
        quoted, arg = True, arg or ""
    elif c == " ":
        if arg is not None: args.append(arg)
        arg = None
    else:
        arg = (arg or "") + c
    i += 1
if quoted: sys.exit("unterminated quote in " + line)
if arg is not None: args.append(arg)
print("\n".join(a.replace("%%", "%") for a in args))
PY
}

desktop_entry_value() {  # file key
  sed -n "s/^$2=//p" "$1" | head -n 1
}

# The picture size of a PNG, WIDTHxHEIGHT.
png_size() {
  identify -format '%wx%h' "$1"
}

check_installed_tree() {  # prefix
  local prefix=$1 entry metainfo files expected icon folder size
  entry=$prefix/share/applications/$ID.desktop
  metainfo=$prefix/share/metainfo/$ID.metainfo.xml

  files=$(cd "$prefix" 2>/dev/null && find . -type f -o -type l | sort || true)
  expected=$(printf '%s\n' ./bin/minro "./share/applications/$ID.desktop" "./share/metainfo/$ID.metainfo.xml" \
    "./share/icons/hicolor/32x32/apps/$ID.png" "./share/icons/hicolor/128x128/apps/$ID.png" \
    "./share/icons/hicolor/128x128@2/apps/$ID.png" "./share/icons/hicolor/256x256/apps/$ID.png" | sort)
  harness_check "installed files" "$expected" "$files"
  harness_check "the executable can be run" yes "$([ -x "$prefix/bin/minro" ] && echo yes || echo no)"

  # Each picture sits in a folder the theme has, and has the size the folder says.
  for icon in "$prefix"/share/icons/hicolor/*/apps/"$ID.png"; do
    [ -e "$icon" ] || continue
    folder=${icon#"$prefix/share/icons/hicolor/"}; folder=${folder%"/$ID.png"}
    size=${folder%@2/apps}; size=${size%/apps}
    case $folder in *@2/apps) size=$(( ${size%x*} * 2 ))x$(( ${size#*x} * 2 )) ;; esac
    harness_check "icon $folder has its folder's size" "$size" "$(png_size "$icon")"
    harness_check "icon folder $folder is a folder of the theme" yes \
      "$(grep -q "^\[$folder\]" /usr/share/icons/hicolor/index.theme && echo yes || echo no)"
  done

  harness_check "desktop-file-validate" "" "$(desktop-file-validate "$entry" 2>&1)"
  local report status=0
  report=$(appstreamcli validate --no-net --strict --explain "$metainfo" 2>&1) || status=$?
  harness_check "appstreamcli validate --no-net --strict" 0 "$status"
  [ "$status" -eq 0 ] || echo "$report"

  harness_check "entry name" "$PRODUCT_NAME" "$(desktop_entry_value "$entry" Name)"
  harness_check "entry comment" "$DESCRIPTION" "$(desktop_entry_value "$entry" Comment)"
  harness_check "entry icon is the theme icon" "$ID" "$(desktop_entry_value "$entry" Icon)"
  harness_check "entry window class is the identifier" "$ID" "$(desktop_entry_value "$entry" StartupWMClass)"
  harness_check "metainfo id" "$ID" "$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "$metainfo")"
  harness_check "metainfo launches the installed entry" "$ID.desktop" \
    "$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")"
  harness_check "metainfo name" "$PRODUCT_NAME" "$(sed -n 's|.*<name>\(.*\)</name>.*|\1|p' "$metainfo")"
}
