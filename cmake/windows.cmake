# What a Windows user gets beside the programs' code: version information
# in every program (cmake/version.rc.in, compiled by windres as CMake's RC
# language), and the checks of the hardening that the toolchain file sets.
enable_language(RC)

set(TOOLSET_RC_PRODUCT "Chelator toolset")
set(TOOLSET_RC_COMPANY "The chelator toolset developers")
set(TOOLSET_RC_COPYRIGHT "Copyright 2026 The chelator toolset developers. MIT License.")

# What each program does, in Explorer's words ("File description").
set(toolset_rc_const2dbf "Turns a constants file into a dBase III table")
set(toolset_rc_dbf2const "Turns a dBase III table back into a constants file")
set(toolset_rc_pcxdot "Prints a PCX image on an ESC/P dot-matrix printer")
set(toolset_rc_pcxlaser "Prints a PCX image on a PCL laser printer")
set(toolset_rc_printpreview "Shows the page of a captured print as an image")
set(toolset_rc_dbfcheck "Checks and mends a dBase table before dbf2const imports it")
set(toolset_rc_dbf2sheet "Writes a dBase III table as a spreadsheet to edit")
set(toolset_rc_sheet2dbf "Turns an edited spreadsheet back into a dBase III table")

foreach(toolset_rc_program IN LISTS toolset_programs)
  if(NOT DEFINED toolset_rc_${toolset_rc_program})
    message(FATAL_ERROR "cmake/windows.cmake: no description of ${toolset_rc_program}")
  endif()
  set(toolset_rc_description "${toolset_rc_${toolset_rc_program}}")
  set(rc ${CMAKE_BINARY_DIR}/resources/${toolset_rc_program}.rc)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/version.rc.in ${rc} @ONLY)
  target_sources(${toolset_rc_program} PRIVATE ${rc})
endforeach()
# The capture builds of the printing programs are those programs.
foreach(toolset_rc_program IN LISTS toolset_capture_programs)
  target_sources(capture_${toolset_rc_program} PRIVATE
    ${CMAKE_BINARY_DIR}/resources/${toolset_rc_program}.rc)
endforeach()
# And so are the queue builds.
foreach(toolset_rc_program IN LISTS toolset_queue_programs)
  target_sources(queue_${toolset_rc_program} PRIVATE
    ${CMAKE_BINARY_DIR}/resources/${toolset_rc_program}.rc)
endforeach()

# The build stops when the hardening flags are lost.
add_library(windows_flags_check OBJECT ${CMAKE_CURRENT_LIST_DIR}/windows_flags_check.cpp)

if(TOOLSET_TESTS)
  # Read back as Windows reads it, for Explorer's Properties.
  set(expected ${CMAKE_BINARY_DIR}/resources/expected_version_info.h)
  set(lines "")
  foreach(program IN LISTS toolset_programs)
    string(APPEND lines "    {L\"${program}\", L\"${toolset_rc_${program}}\"},\n")
  endforeach()
  file(WRITE ${expected}.in
    "// What each program's version information must say.\n"
    "#define TOOLSET_PRODUCT L\"${TOOLSET_RC_PRODUCT}\"\n"
    "#define TOOLSET_VERSION L\"${PROJECT_VERSION}\"\n"
    "#define TOOLSET_VERSION_MS ((${PROJECT_VERSION_MAJOR}u << 16) | ${PROJECT_VERSION_MINOR}u)\n"
    "#define TOOLSET_VERSION_LS (${PROJECT_VERSION_PATCH}u << 16)\n"
    "struct ExpectedProgram {\n  const wchar_t* name;\n  const wchar_t* description;\n};\n"
    "constexpr ExpectedProgram ExpectedPrograms[] = {\n${lines}};\n")
  configure_file(${expected}.in ${expected} COPYONLY)
  toolset_test(windows_version_info_test
    SOURCES ${PROJECT_SOURCE_DIR}/tests/windows/version_info_test.cpp LIBS version)
  target_include_directories(windows_version_info_test PRIVATE ${CMAKE_BINARY_DIR}/resources)
  target_compile_definitions(windows_version_info_test PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN)
  add_dependencies(windows_version_info_test ${toolset_programs})

  # The files themselves, read on this machine (add_test: no emulator): the
  # programs and their capture and queue builds.
  set(toolset_program_files "")
  foreach(program IN LISTS toolset_programs)
    list(APPEND toolset_program_files $<TARGET_FILE:${program}>)
  endforeach()
  foreach(program IN LISTS toolset_capture_programs)
    list(APPEND toolset_program_files $<TARGET_FILE:capture_${program}>)
  endforeach()
  foreach(program IN LISTS toolset_queue_programs)
    list(APPEND toolset_program_files $<TARGET_FILE:queue_${program}>)
  endforeach()
  add_test(NAME windows_pe_headers
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/windows/pe_header_test.sh ${CMAKE_OBJDUMP}
            ${toolset_program_files})
endif()

# The texts of the zip (scripts/package), as Windows text (CR LF): the
# README of a Windows user, whose folder is the zip's, and the notices of
# the libraries that the programs carry.
set(TOOLSET_ZIP_FOLDER chelator-toolset-${PROJECT_VERSION}-windows-x86_64)
configure_file(${PROJECT_SOURCE_DIR}/windows/README.txt.in
  ${CMAKE_BINARY_DIR}/windows/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/windows/THIRD-PARTY-NOTICES.txt
  ${CMAKE_BINARY_DIR}/windows/THIRD-PARTY-NOTICES.txt @ONLY NEWLINE_STYLE CRLF)
