# The project's own ways of adding a program, a test and a test build of a
# printing program.

# A test executable beside its subject, in <build>/tests:
#   toolset_test(name SOURCES ... LIBS ...)
# Nothing is added without TOOLSET_TESTS.
function(toolset_test name)
  if(NOT TOOLSET_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# A program: `main` (its main.cpp), the library of its steps and the host
# of the system built for, with LPT1 standing for the host path `lpt1`.
# The programs carry the little of the C++ runtime they use, so that a start
# costs no loading of it; sanitizer builds keep the shared runtime that the
# sanitizers expect.
function(toolset_program target main library lpt1)
  add_executable(${target} ${main})
  target_link_libraries(${target} PRIVATE ${library} host)
  target_compile_definitions(${target} PRIVATE LPT1_DEVICE="${lpt1}")
  if(NOT TOOLSET_SANITIZE)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()

# A test-only build of the printing program `program` whose LPT1 is the path
# `lpt1`, put beside the tests; the shipped program keeps LPT1_DEVICE.
function(toolset_capture_build target program lpt1)
  toolset_program(${target} ${PROJECT_SOURCE_DIR}/${program}/main.cpp ${program}_print "${lpt1}")
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endfunction()
