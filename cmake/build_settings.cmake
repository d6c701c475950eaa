# Build-time settings. The program reads no configuration at run time: a deployment sets
# the maker's real hosts and update key here, and they are compiled in.
set(MINRO_APP_HOST "app.tolvhq.io" CACHE STRING "Host of the web application (frontend_url is https://HOST/)")
set(MINRO_APP_DOMAIN "tolvhq.io" CACHE STRING "Registrable domain of the web application's host")
set(MINRO_SITE_DOMAIN "tolv.app" CACHE STRING "The maker's site domain (also the site host)")
set(MINRO_SIGN_IN_HOSTS "accounts.youtube.com;accounts.google.com" CACHE STRING
  "Exact sign-in hosts: the 20-character one, then the 19-character one")
set(MINRO_SIGN_IN_HOST_PREFIXES "accounts.google.;www.google." CACHE STRING
  "Sign-in host prefixes, each ending in '.': the 16-character one, then the 11-character one")
set(MINRO_UPDATER_PUBKEY "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNTQ2NUU5Q0NGOEE3MzAyClJXUUNjNHJQbkY1R0JYTGxXWk11dEoycGVaT1JFUmtlRkdqRnVmMWVsdWhSNVkzbUNRZzNybHBQCg==" CACHE STRING
  "base64 of the minisign public-key file that signs update packages")
# The program's identity. The identifier names the desktop entry, the metainfo and the theme
# icon, and is the program name the window carries (WM_CLASS, Wayland app id), so the
# desktop ties the running window to its entry.
set(MINRO_PRODUCT_NAME "minro")
set(MINRO_IDENTIFIER "app.tolv.desktop")
set(MINRO_PACKAGE_NAME "tolv-desktop")
set(MINRO_UPDATE_MAX_PACKAGE_BYTES 536870912 CACHE STRING
  "Largest update package a download keeps, in bytes (512 MiB); a longer one is refused")
set(MINRO_UPDATE_DOWNLOAD_TIME_LIMIT_SECONDS 1800 CACHE STRING
  "Longest an update package download may take, in seconds")
option(MINRO_UPDATES_BY_PACKAGE_MANAGER
  "The installation is updated by the system's package manager: the updater refuses to replace the executable" OFF)
set(MINRO_PACKAGE_DESCRIPTION "Tolv desktop — the tolv.app web application with native printer support." CACHE STRING
  "One-sentence package description")
# The description as a phrase, without its full stop: the package's synopsis and the
# metainfo's summary, shown under the name.
string(REGEX REPLACE "[.]$" "" MINRO_PACKAGE_SUMMARY "${MINRO_PACKAGE_DESCRIPTION}")
# What the program does, after the description, where there is room for more (the package's
# long description, the metainfo).
set(MINRO_PACKAGE_ABOUT "It shows the web application in a window of its own and lets it print on this computer's printers, with the chosen paper and margins and without a print dialog.")
set(MINRO_MAKER_NAME "Tolv" CACHE STRING "The maker, as software centres name the developer")
set(MINRO_PACKAGE_MAINTAINER "Tolv <desktop@tolv.app>" CACHE STRING
  "Maintainer of the .deb: name and mail address")

list(GET MINRO_SIGN_IN_HOSTS 0 MINRO_SIGN_IN_HOST_LONG)
list(GET MINRO_SIGN_IN_HOSTS 1 MINRO_SIGN_IN_HOST_SHORT)
list(GET MINRO_SIGN_IN_HOST_PREFIXES 0 MINRO_SIGN_IN_PREFIX_LONG)
list(GET MINRO_SIGN_IN_HOST_PREFIXES 1 MINRO_SIGN_IN_PREFIX_SHORT)

if(MINRO_UPDATES_BY_PACKAGE_MANAGER)
  set(MINRO_UPDATES_BY_PACKAGE_MANAGER_VALUE true)
else()
  set(MINRO_UPDATES_BY_PACKAGE_MANAGER_VALUE false)
endif()

set(MINRO_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
configure_file(${PROJECT_SOURCE_DIR}/config/build_settings.hpp.in
  ${MINRO_GENERATED_DIR}/minro/build_settings.hpp @ONLY)
