# The tests of the installed documents, included by the top CMakeLists.txt
# after cmake/install.cmake, whose manual pages (man_pages_plain), users'
# README (toolset_readme) and examples folder (toolset_full_examples) they
# read.

# The manual pages stay true: groff formats them without a warning, and
# every example session in them runs as shown, with the installed names of
# the programs. pcxdot and pcxlaser run there as their test builds, whose
# LPT1 is a file in the test's folder, a link to the capture file that the
# sessions name, which the test makes empty before each session (as if the
# printer were there) or removes for the session without a printer.
if(TOOLSET_TESTS AND NOT WIN32)
  find_package(Python3 COMPONENTS Interpreter)
  set(man_work ${PROJECT_BINARY_DIR}/tests/man_examples)
  toolset_add_test(NAME man_pages_without_warnings
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/readme/man_warnings.sh ${man_pages_plain})
  set_tests_properties(man_pages_without_warnings PROPERTIES LABELS "slow;docs")
  if(Python3_Interpreter_FOUND)
    toolset_add_test(NAME man_pages_examples
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/readme/check_docs.py man
              ${man_work} ${toolset_full_examples} ${PROJECT_SOURCE_DIR}/examples
              ${TOOLSET_TEST_PRINTER}
              const2dbf=$<TARGET_FILE:const2dbf> dbf2const=$<TARGET_FILE:dbf2const>
              printpreview=$<TARGET_FILE:printpreview> dbfcheck=$<TARGET_FILE:dbfcheck>
              ${TOOLSET_SHEET_PROGRAM_ARGS}
              pcxdot=$<TARGET_FILE:test_pcxdot> pcxlaser=$<TARGET_FILE:test_pcxlaser>
              -- ${man_pages_plain})
    set_tests_properties(man_pages_examples PROPERTIES TIMEOUT 300 LABELS "slow;docs")
    # The users' README the same way, in a folder of its own.
    set(users_work ${PROJECT_BINARY_DIR}/tests/users_readme)
    toolset_add_test(NAME users_readme_examples
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/readme/check_docs.py users
              ${users_work} ${toolset_full_examples} ${PROJECT_SOURCE_DIR}/examples
              ${TOOLSET_TEST_PRINTER}
              const2dbf=$<TARGET_FILE:const2dbf> dbf2const=$<TARGET_FILE:dbf2const>
              printpreview=$<TARGET_FILE:printpreview> dbfcheck=$<TARGET_FILE:dbfcheck>
              ${TOOLSET_SHEET_PROGRAM_ARGS}
              pcxdot=$<TARGET_FILE:test_pcxdot> pcxlaser=$<TARGET_FILE:test_pcxlaser>
              -- ${toolset_readme})
    set_tests_properties(users_readme_examples PROPERTIES TIMEOUT 300 LABELS "slow;docs")
  endif()
endif()
