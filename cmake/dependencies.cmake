find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(fmt REQUIRED)
if(NOT EXISTS /usr/include/asio.hpp)
  message(FATAL_ERROR "standalone asio (libasio-dev) is required")
endif()

# One target per library, so that each of ours links only what its own code uses.
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
pkg_check_modules(GDK_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
pkg_check_modules(GDK_X11 REQUIRED IMPORTED_TARGET gdk-3.0 gdk-x11-3.0)
# gtk+-unix-print-3.0: GTK's list of printers, to find its print-to-file printer.
pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0 gtk+-unix-print-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
find_library(CUPS_LIBRARY cups REQUIRED)
find_path(CUPS_INCLUDE_DIR cups/cups.h REQUIRED)
add_library(minro_cups INTERFACE)
target_include_directories(minro_cups SYSTEM INTERFACE ${CUPS_INCLUDE_DIR})
target_link_libraries(minro_cups INTERFACE ${CUPS_LIBRARY})

# asio decides between aligned_alloc and operator new from a libstdc++ macro that is only
# defined once a standard header was included, so files that include asio first would
# allocate its recycled frames one way and free them the other: make every file agree.
add_library(minro_asio INTERFACE)
target_compile_definitions(minro_asio INTERFACE ASIO_NO_DEPRECATED ASIO_NO_TS_EXECUTORS
  ASIO_DISABLE_STD_ALIGNED_ALLOC)
target_link_libraries(minro_asio INTERFACE Threads::Threads)
