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
  # The test program lists its tests when ctest runs, not when it is built:
  # a build for another machine cannot run it then.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
endfunction()

# A program: `main` (its main.cpp), the library of its steps and the host
# of the system built for, with LPT1 standing for the host path `lpt1`,
# which the program creates when it is missing only with MAKE_CAPTURE (a
# capture build's file). With TOOLSET_STATIC_RUNTIME the program carries
# the little of the C++ runtime it uses (see the top CMakeLists.txt).
function(toolset_program target main library lpt1)
  cmake_parse_arguments(P "MAKE_CAPTURE" "" "" ${ARGN})
  add_executable(${target} ${main})
  target_link_libraries(${target} PRIVATE ${library} host)
  if(P_MAKE_CAPTURE)
    set(make_capture true)
  else()
    set(make_capture false)
  endif()
  target_compile_definitions(${target} PRIVATE LPT1_DEVICE="${lpt1}"
                                               LPT1_MAKE_CAPTURE=${make_capture})
  toolset_static_runtime(${target})
endfunction()

# The shipped programs, toolset_programs and toolset_capture_programs, as
# lists: read from cmake/shipped_programs.sh, which the scripts source.
set(toolset_programs_file ${PROJECT_SOURCE_DIR}/cmake/shipped_programs.sh)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${toolset_programs_file})
file(STRINGS ${toolset_programs_file} toolset_program_lines REGEX "^toolset_[a-z_]+=")
foreach(line IN LISTS toolset_program_lines)
  if(NOT line MATCHES "^(toolset_[a-z_]+)=\"([a-z0-9 ]+)\"$")
    message(FATAL_ERROR "${toolset_programs_file}: not a line name=\"words\": ${line}")
  endif()
  string(REPLACE " " ";" words "${CMAKE_MATCH_2}")
  set(${CMAKE_MATCH_1} ${words})
endforeach()
if(NOT toolset_programs OR NOT toolset_capture_programs)
  message(FATAL_ERROR "${toolset_programs_file}: no toolset_programs or toolset_capture_programs")
endif()

# The capture build of the printing program `program` that the packages
# ship beside it, as capture/<program>: its LPT1 is print.prn in the current
# folder, made when it is missing, so that a user with no such printer
# prints into a file for printpreview to show.
set(TOOLSET_CAPTURE_FILE print.prn)
function(toolset_shipped_capture program)
  toolset_program(capture_${program} ${PROJECT_SOURCE_DIR}/${program}/main.cpp
                  ${program}_print "${TOOLSET_CAPTURE_FILE}" MAKE_CAPTURE)
  set_target_properties(capture_${program} PROPERTIES
    OUTPUT_NAME ${program} RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/capture)
endfunction()

# The C++ runtime linked into `target` when TOOLSET_STATIC_RUNTIME asks for it.
function(toolset_static_runtime target)
  if(TOOLSET_STATIC_RUNTIME AND NOT TOOLSET_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()

# A test-only build of the printing program `program` whose LPT1 is the path
# `lpt1`, put beside the tests; the shipped program keeps LPT1_DEVICE.
function(toolset_capture_build target program lpt1)
  toolset_program(${target} ${PROJECT_SOURCE_DIR}/${program}/main.cpp ${program}_print "${lpt1}")
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endfunction()

# The printer of the one test build of each printing program, test_pcxdot
# and test_pcxlaser (built in their folders): the file of this relative
# name in the folder that the program runs in. Each test that runs them
# sets that up in a folder of its own, so tests that print run at the same
# time. Windows takes LPT1 (with any extension) for its printer port, so
# its test builds print to a file of another name.
if(WIN32)
  set(TOOLSET_TEST_PRINTER "printer.prn")
else()
  set(TOOLSET_TEST_PRINTER "LPT1")
endif()

# add_test for a command that runs built programs, such as a test script
# given their paths. Natively it is add_test. In a build for another machine
# each $<TARGET_FILE:program> in it becomes <build>/emulated/<program>, a
# script that runs the program under CMAKE_CROSSCOMPILING_EMULATOR, so that
# the test's own scripts run it as they run any command (add_test itself
# puts the emulator before a program only where it is the command).
function(toolset_add_test)
  set(arguments "${ARGV}")
  if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
    set(emulator "")
    foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
      string(APPEND emulator "'${word}' ")
    endforeach()
    string(REGEX MATCHALL "\\$<TARGET_FILE:[A-Za-z0-9_]+>" programs "${arguments}")
    list(REMOVE_DUPLICATES programs)
    get_property(written GLOBAL PROPERTY toolset_emulated_programs)
    foreach(program IN LISTS programs)
      string(REGEX REPLACE "^\\$<TARGET_FILE:(.*)>$" "\\1" target "${program}")
      set(script ${CMAKE_BINARY_DIR}/emulated/${target})
      if(NOT target IN_LIST written)
        file(GENERATE OUTPUT ${script}
          CONTENT "#!/bin/sh\nexec ${emulator}'${program}' \"$@\"\n"
          FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                           GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
        set_property(GLOBAL APPEND PROPERTY toolset_emulated_programs ${target})
        list(APPEND written ${target})
      endif()
      string(REPLACE "${program}" "${script}" arguments "${arguments}")
    endforeach()
  endif()
  add_test(${arguments})
endfunction()

# A test that does not run in this build, kept in the suite as skipped with
# its reason, so that ctest names it among the tests not run.
function(toolset_skipped_test name reason)
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -E echo "skipped: ${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_REGULAR_EXPRESSION "^skipped: ")
endfunction()
