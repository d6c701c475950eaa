# The program's own logic (config, src/main, src/printing) reaches the platform through our
# interfaces only. GTK, GDK, WebKit and GLib headers are not on its include path at all; the
# headers of CUPS, X11, libcurl and libsodium lie in folders the compiler searches anyway, so
# the logic's include path starts with a folder that holds, for each of those headers, one of
# the same name that stops the compilation. tests/unit/logic_includes.test.sh checks both.
set(MINRO_FORBIDDEN_HEADERS_DIR ${MINRO_GENERATED_DIR}/forbidden-headers)

function(minro_forbid_header header)
  file(CONFIGURE OUTPUT ${MINRO_FORBIDDEN_HEADERS_DIR}/${header} CONTENT
    "#error \"<${header}> belongs to the platform: config, src/main and src/printing use it through an interface of ours (docs/architecture.md, Layers)\"\n")
endfunction()

# Every header in `folder` of `root` and in its subfolders.
function(minro_forbid_folder root folder)
  file(GLOB_RECURSE headers RELATIVE ${root} ${root}/${folder}/*)
  foreach(header ${headers})
    minro_forbid_header(${header})
  endforeach()
endfunction()

find_path(MINRO_X11_HEADERS_DIR X11/Xlib.h REQUIRED)
find_path(MINRO_CURL_HEADERS_DIR curl/curl.h REQUIRED)
find_path(MINRO_SODIUM_HEADERS_DIR sodium.h REQUIRED)
minro_forbid_folder(${CUPS_INCLUDE_DIR} cups)
minro_forbid_folder(${MINRO_X11_HEADERS_DIR} X11)
minro_forbid_folder(${MINRO_CURL_HEADERS_DIR} curl)
minro_forbid_folder(${MINRO_SODIUM_HEADERS_DIR} sodium)
minro_forbid_header(sodium.h)

add_library(minro_logic_include_rules INTERFACE)
target_include_directories(minro_logic_include_rules INTERFACE ${MINRO_FORBIDDEN_HEADERS_DIR})
