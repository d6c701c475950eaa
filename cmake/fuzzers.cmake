# libFuzzer build (clang-16): every source is built with coverage and ASan+UBSan so the
# fuzzers see into the library; the targets themselves are listed in tests/CMakeLists.txt.
if(MINRO_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "MINRO_BUILD_FUZZERS needs clang: configure with CC=clang-16 CXX=clang++-16")
  endif()
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 17)
    # libstdc++ 12 hides <expected> from clang 16, which supports what it needs but still
    # announces concepts as 201907; asio does not see clang's coroutines with libstdc++.
    add_compile_definitions(__cpp_concepts=202002L ASIO_HAS_CO_AWAIT=1 ASIO_HAS_STD_COROUTINE=1)
    add_compile_options(-Wno-macro-redefined)
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
