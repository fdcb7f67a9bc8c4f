# Everything built with coverage for libFuzzer and with the address and undefined-behaviour
# sanitizers, any undefined behaviour ending the run so the fuzzer keeps the input.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "QUILLON_FUZZ needs clang: CC=clang CXX=clang++ (scripts/fuzz does this)")
endif()
add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fsanitize=fuzzer-no-link
  -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
