# The Debian 12 package (`cpack` in a build configured by scripts/package): the install
# rules under /usr, with the shared libraries' packages found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${MINRO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${MINRO_MAKER_NAME})
set(CPACK_PACKAGE_CONTACT ${MINRO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${MINRO_PACKAGE_SUMMARY})
# The long description: the description and what the program does, in lines that fit the
# 80 columns package tools show.
set(lines "")
set(line "")
string(REPLACE " " ";" words "${MINRO_PACKAGE_DESCRIPTION} ${MINRO_PACKAGE_ABOUT}")
foreach(word IN LISTS words)
  string(LENGTH "${line} ${word}" length)
  if(line STREQUAL "")
    set(line "${word}")
  elseif(length GREATER 79)
    string(APPEND lines "\n${line}")
    set(line "${word}")
  else()
    string(APPEND line " ${word}")
  endif()
endforeach()
string(APPEND lines "\n${line}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${MINRO_PACKAGE_SUMMARY}${lines}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${MINRO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${MINRO_SITE_DOMAIN}/")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the program needs that no linked library names:
# - glib-networking: the TLS backend of GIO; without it the web view cannot open an https
#   page, and the web application is served only over https;
# - ca-certificates: the system's trusted authorities, which that backend checks the
#   web application's certificate against.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "glib-networking, ca-certificates")
# The printers the page lists are the queues of a CUPS server; usually the computer's own,
# but a client may use another one (client.conf), so the local daemon is not a must.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-daemon")
include(CPack)
