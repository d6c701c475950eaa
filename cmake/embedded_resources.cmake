# Files compiled into the program (its icon, the page scripts it injects, the web view's own
# bridge script and its offline page), each into the target whose code reads it.
function(minro_embed target symbol input)
  set(output ${MINRO_GENERATED_DIR}/resources/${symbol}.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()

# Embeds every file that the patterns (relative to the project root) match, each as
# minro::resources::NAME, NAME being its file name as a C identifier.
function(minro_embed_files target)
  list(TRANSFORM ARGN PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE patterns)
  file(GLOB files CONFIGURE_DEPENDS ${patterns})
  foreach(file ${files})
    get_filename_component(name ${file} NAME)
    string(MAKE_C_IDENTIFIER ${name} symbol)
    minro_embed(${target} ${symbol} ${file})
  endforeach()
endfunction()
