# Install step (data/CMakeLists.txt): writes the desktop entry with the full path of the
# executable under the prefix being installed to, and installs it.
#   MINRO_DESKTOP_ENTRY_TEMPLATE, MINRO_DESKTOP_ENTRY, MINRO_INSTALL_BINDIR, MINRO_INSTALL_DATADIR
set(executable "${CMAKE_INSTALL_PREFIX}/${MINRO_INSTALL_BINDIR}/minro")

# The Exec key's rules: an argument with characters other than these is quoted, and inside
# the quotes `"`, `` ` ``, `$` and `\` take a backslash; `%` is doubled everywhere; then the
# string rule doubles every backslash once more.
set(exec "${executable}")
if(NOT exec MATCHES "^[A-Za-z0-9/._+@,:=-]+$")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
string(REPLACE "%" "%%" exec "${exec}")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\n" "\\n" exec "${exec}")

set(MINRO_DESKTOP_EXEC "${exec}")
# Written anew each time: an install as root leaves a file the next install by the user
# could not overwrite, but may remove.
file(REMOVE "${MINRO_DESKTOP_ENTRY}")
configure_file("${MINRO_DESKTOP_ENTRY_TEMPLATE}" "${MINRO_DESKTOP_ENTRY}" @ONLY)
file(INSTALL "${MINRO_DESKTOP_ENTRY}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${MINRO_INSTALL_DATADIR}/applications")
