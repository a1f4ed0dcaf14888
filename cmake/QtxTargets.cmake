# The build rules every target of the project shares: warnings and the -Werror switch, the
# sanitizers, the flags of test code, and the folder the programs land in. The tool's build and
# the fuzzers' build both include it.
include_guard(GLOBAL)

option(QTX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QTX_WERROR "Treat compiler warnings as errors (CI turns it on)" OFF)

if(QTX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

set(QTX_WARNINGS -Wall -Wextra -Wpedantic)
if(QTX_WERROR)
  list(APPEND QTX_WARNINGS -Werror)
endif()

# Test code builds without optimisation and with line tables only, in half the time; the code it
# tests keeps the build type's flags.
set(QTX_TEST_BUILD_FLAGS -O0 -g1)
set(QTX_TEST_COMPILE_OPTIONS ${QTX_WARNINGS} ${QTX_TEST_BUILD_FLAGS})

# qtx_add_library(NAME source...): the static library qtx_NAME and its alias qtx::NAME.
function(qtx_add_library name)
  add_library(qtx_${name} STATIC ${ARGN})
  add_library(qtx::${name} ALIAS qtx_${name})
  target_compile_options(qtx_${name} PRIVATE ${QTX_WARNINGS})
endfunction()

# qtx_add_program(NAME [LOCAL] source...): the program NAME in the top of the build folder, where
# the scripts and tests look for it; LOCAL leaves it in its own folder's build folder (the
# benchmarks' helpers).
function(qtx_add_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "LOCAL" "" "")
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE ${QTX_WARNINGS})
  if(NOT arg_LOCAL)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  endif()
endfunction()

# qtx_add_test_program(NAME source...): a test program with the test flags, on the tests' support
# library; CTest learns its cases where it is declared.
function(qtx_add_test_program name)
  add_executable(${name} ${ARGN})
  target_compile_options(${name} PRIVATE ${QTX_TEST_COMPILE_OPTIONS})
  target_link_libraries(${name} PRIVATE qtx_test_support)
endfunction()
