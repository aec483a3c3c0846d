# Sanitizer builds, each in its own build tree so the normal build stays as it is:
#   TALLVIK_SANITIZE  AddressSanitizer + UndefinedBehaviorSanitizer (gcc or clang), for the unit tests
#   TALLVIK_FUZZ      the same plus libFuzzer's coverage (clang only) and the harnesses in tests/fuzz
option(TALLVIK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TALLVIK_FUZZ "Build the libFuzzer harnesses under tests/fuzz (clang)" OFF)

if(TALLVIK_SANITIZE OR TALLVIK_FUZZ)
  # Undefined behaviour stops the program, so a test or a fuzzer cannot pass over it.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(TALLVIK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TALLVIK_FUZZ needs clang (configure with CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  # clang before 15 lacks the builtin that libstdc++'s <source_location> is built on.
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 15)
    include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_LIST_DIR}/../tests/fuzz/compat)
  endif()
endif()
