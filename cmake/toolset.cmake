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
  # LPT1 a print queue ("cups:", "spooler:", with a queue's name or none
  # for the default): the host of a queue build.
  if(lpt1 MATCHES "^(cups|spooler):")
    target_link_libraries(${target} PRIVATE ${library} host_queue)
  else()
    target_link_libraries(${target} PRIVATE ${library} host)
  endif()
  if(P_MAKE_CAPTURE)
    set(make_capture true)
  else()
    set(make_capture false)
  endif()
  target_compile_definitions(${target} PRIVATE LPT1_DEVICE="${lpt1}"
                                               LPT1_MAKE_CAPTURE=${make_capture})
  toolset_static_runtime(${target})
endfunction()

# The shipped programs, toolset_programs, toolset_capture_programs and
# toolset_queue_programs, as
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

# The queue build of the printing program `program` that the packages ship
# beside it, as queue/<program>, where the build has queues: its LPT1 is the
# user's default print queue (POSIX: the default CUPS destination, as `lp`
# finds it; Windows: the default printer).
if(WIN32)
  set(TOOLSET_QUEUE_PRINTER "spooler:")
else()
  set(TOOLSET_QUEUE_PRINTER "cups:")
endif()
function(toolset_shipped_queue program)
  if(NOT TOOLSET_QUEUES)
    return()
  endif()
  toolset_program(queue_${program} ${PROJECT_SOURCE_DIR}/${program}/main.cpp
                  ${program}_print "${TOOLSET_QUEUE_PRINTER}")
  set_target_properties(queue_${program} PROPERTIES
    OUTPUT_NAME ${program} RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/queue)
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

# A printing program of its folder (pcxdot, pcxlaser), with everything
# that comes with one:
#   toolset_printing_program(name LIBRARY SOURCE... TEST SOURCE...)
# the library of its steps, <name>_print (LIBRARY's sources, on pcx and
# common); the program itself (main.cpp) printing to LPT1_DEVICE; its
# shipped capture build, capture_<name>; its test build, test_<name>, whose
# LPT1 is TOOLSET_TEST_PRINTER, which every test that runs it uses (the
# browser edition's tests too, from a build without the tests); and, with
# TOOLSET_TESTS, the unit test <name>_test (TEST's sources) and the
# end-to-end test <name>_end_to_end (end_to_end_test.sh of the folder), in
# a work folder of its own.
function(toolset_printing_program name)
  cmake_parse_arguments(P "" "" "LIBRARY;TEST" ${ARGN})
  add_library(${name}_print STATIC ${P_LIBRARY})
  target_link_libraries(${name}_print PUBLIC pcx common)

  toolset_program(${name} main.cpp ${name}_print "${LPT1_DEVICE}")
  toolset_shipped_capture(${name})
  toolset_shipped_queue(${name})
  toolset_capture_build(test_${name} ${name} ${TOOLSET_TEST_PRINTER})
  if(NOT TOOLSET_TESTS)
    set_target_properties(test_${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()

  toolset_test(${name}_test SOURCES ${P_TEST} LIBS ${name}_print common_fake testing)
  set(work ${CMAKE_BINARY_DIR}/tests/${name}_e2e)
  toolset_add_test(NAME ${name}_end_to_end
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/end_to_end_test.sh
            $<TARGET_FILE:test_${name}> ${work}/${TOOLSET_TEST_PRINTER} ${work}
            $<TARGET_FILE:capture_${name}>)
  set_tests_properties(${name}_end_to_end PROPERTIES LABELS e2e)
endfunction()

# add_test (NAME name COMMAND ...) for every test of the project's own, a
# test that skips with exit status 77 (see toolset_skipped_test). For a
# command that runs built programs, such as a test script given their
# paths: natively the command is as given. In a build for another machine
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
  list(GET arguments 1 name)
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()

# Skipping, one way for every test: a test that cannot run says why and
# ends with exit status 77, which every test that toolset_add_test adds
# takes for "skipped"; GoogleTest's cases say it with GTEST_SKIP, which
# ctest reads the same way. A test that cannot run in this build at all,
# or whose tool was not found when it was configured, is added all the
# same, as this one:
function(toolset_skipped_test name reason)
  toolset_add_test(NAME ${name} COMMAND sh -c "echo \"skipped: $1\" && exit 77" sh "${reason}")
endfunction()
