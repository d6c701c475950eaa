# How the layers of docs/architecture.md become targets. Every folder's sources are found by
# glob (its own *.cpp, not those of its subfolders), and every header is reached from the
# folder that holds it (`src/`, or the project root for `config/`).

# A static library made of the sources of one or more folders, less those named EXCLUDE.
function(minro_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FOLDERS;EXCLUDE")
  set(sources)
  foreach(folder ${arg_FOLDERS})
    file(GLOB folder_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${folder_sources})
  endforeach()
  foreach(excluded ${arg_EXCLUDE})
    list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(${target} STATIC ${sources})
  minro_warnings(${target})
endfunction()

# A platform interface: headers only, which the program's own logic may include without
# linking the implementation behind them.
function(minro_interface target)
  add_library(${target} INTERFACE)
  target_sources(${target} INTERFACE FILE_SET HEADERS BASE_DIRS ${PROJECT_SOURCE_DIR}/src FILES ${ARGN})
endfunction()
