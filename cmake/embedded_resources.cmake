# Files compiled into the program: its icon, the page scripts it injects, the web
# view's own bridge script and its offline page.
function(minro_embed target symbol input)
  set(output ${MINRO_GENERATED_DIR}/resources/${symbol}.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()

file(GLOB MINRO_EMBEDDED_FILES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/icons/icon.ico
  ${PROJECT_SOURCE_DIR}/config/scripts/*.js
  ${PROJECT_SOURCE_DIR}/src/platform/gtk/*.js
  ${PROJECT_SOURCE_DIR}/src/platform/gtk/*.html)
foreach(file ${MINRO_EMBEDDED_FILES})
  get_filename_component(name ${file} NAME)
  string(MAKE_C_IDENTIFIER ${name} symbol)
  minro_embed(minro_lib ${symbol} ${file})
endforeach()
