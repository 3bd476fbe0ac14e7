# Install rules. `cmake --install BUILD --prefix P` puts the four programs,
# the print preview and the table checker in P/bin, the capture builds of
# pcxdot and pcxlaser in P/lib/chelator-toolset/capture, their queue builds
# (with libcups) in P/lib/chelator-toolset/queue, a manual page for
# each in P/share/man/man1, the users' README (doc/README.md.in) and the
# licence in DOCDIR (P/share/doc/chelator-toolset, or where
# CMAKE_INSTALL_DOCDIR says) and the samples in the package's data folder,
# P/share/chelator-toolset/examples, with DOCDIR/examples a link to it: a
# slim system leaves the documentation folder out, and the samples stay.
# Everything installed is made when the build is configured, so that a
# build of the programs alone installs.
#
# TOOLSET_DEBIAN_PACKAGE lays the same files out as a Debian package wants
# them, for CPack (cmake/package.cmake; scripts/package deb turns it on):
# the manual pages compressed with gzip -9n, and in the documentation folder
# Debian's machine-readable `copyright` (which holds the licence) and
# `changelog.Debian.gz` in place of LICENSE. A Debian source package
# (debian/) has debhelper do those, and turns TOOLSET_INSTALL_LICENSE off.

# DOCDIR's default is GNUInstallDirs' own, DATAROOTDIR/doc/NAME, with the
# package's name for NAME.
include(GNUInstallDirs)
get_property(docdir_given CACHE CMAKE_INSTALL_DOCDIR PROPERTY VALUE)
if(NOT docdir_given)
  set(CMAKE_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/${TOOLSET_PACKAGE_NAME}")
  set(CMAKE_INSTALL_FULL_DOCDIR "${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}")
endif()
option(TOOLSET_DEBIAN_PACKAGE "Lay the install out as a Debian package, for CPack (scripts/package deb)" OFF)
option(TOOLSET_INSTALL_LICENSE "Install LICENSE in the documentation folder" ON)
# Folders made by the install, whatever the umask of whoever installs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(${PROJECT_SOURCE_DIR}/cmake/runtime_errors.cmake)
set(toolset_examples ${CMAKE_INSTALL_DATADIR}/${TOOLSET_PACKAGE_NAME}/examples)
set(toolset_full_examples ${CMAKE_INSTALL_FULL_DATADIR}/${TOOLSET_PACKAGE_NAME}/examples)

foreach(tool printpreview dbfcheck dbf2sheet sheet2dbf)
  if(tool IN_LIST toolset_programs)
    toolset_static_runtime(${tool})
  endif()
endforeach()

install(TARGETS ${toolset_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The capture builds of the printing programs, which print into print.prn
# in the current folder: not on the PATH, beside the package's other files.
set(TOOLSET_CAPTURE_DIR lib/${TOOLSET_PACKAGE_NAME}/capture)
list(TRANSFORM toolset_capture_programs PREPEND capture_ OUTPUT_VARIABLE toolset_capture_targets)
install(TARGETS ${toolset_capture_targets} RUNTIME DESTINATION ${TOOLSET_CAPTURE_DIR})
# The queue builds, which print to the user's default CUPS destination,
# beside them, where the build has queues (libcups).
set(TOOLSET_QUEUE_DIR lib/${TOOLSET_PACKAGE_NAME}/queue)
# `queue_builds` builds them, or nothing in a build without them, for a
# script that builds what is installed target by target (scripts/demo).
add_custom_target(queue_builds)
if(toolset_queue_programs)
  list(TRANSFORM toolset_queue_programs PREPEND queue_ OUTPUT_VARIABLE toolset_queue_targets)
  install(TARGETS ${toolset_queue_targets} RUNTIME DESTINATION ${TOOLSET_QUEUE_DIR})
  add_dependencies(queue_builds ${toolset_queue_targets})
endif()

# Manual pages, written in man/<program>.1.in, with the printer path of this
# build and the folder of the installed samples filled in.
if(NOT WIN32)
  # A path in roff: a backslash is \e, a hyphen \- (so that it is copied as
  # typed).
  function(toolset_roff_text out text)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
  endfunction()
  toolset_roff_text(TOOLSET_MAN_LPT1 "${LPT1_DEVICE}")
  toolset_roff_text(TOOLSET_MAN_DOCDIR "${CMAKE_INSTALL_FULL_DOCDIR}")
  toolset_roff_text(TOOLSET_MAN_EXAMPLES "${toolset_full_examples}")
  toolset_roff_text(TOOLSET_MAN_CAPTURE "${CMAKE_INSTALL_PREFIX}/${TOOLSET_CAPTURE_DIR}")
  toolset_roff_text(TOOLSET_MAN_QUEUE "${CMAKE_INSTALL_PREFIX}/${TOOLSET_QUEUE_DIR}")
  set(TOOLSET_MAN_VERSION "${PROJECT_VERSION}")
  set(TOOLSET_MAN_DATE "${TOOLSET_RELEASE_DATE}")

  set(man_sources ${PROJECT_SOURCE_DIR}/man)
  set(man_build ${PROJECT_BINARY_DIR}/man)
  set(man_pages "")
  foreach(program ${toolset_programs})
    configure_file(${man_sources}/${program}.1.in ${man_build}/${program}.1 @ONLY)
    list(APPEND man_pages ${man_build}/${program}.1)
  endforeach()
  set(man_pages_plain ${man_pages})

  if(TOOLSET_DEBIAN_PACKAGE)
    find_program(TOOLSET_GZIP gzip REQUIRED)
    set(compressed "")
    foreach(page ${man_pages})
      add_custom_command(OUTPUT ${page}.gz
        COMMAND ${TOOLSET_GZIP} -9 -n -f -k ${page}
        DEPENDS ${page}
        COMMENT "Compressing ${page}")
      list(APPEND compressed ${page}.gz)
    endforeach()
    set(man_pages ${compressed})
  endif()
  add_custom_target(man_pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The README of the installed programs, for their users (what they do, how
# to use them, the files, the printer, the errors), with this build's
# printer and folders filled in; the repository's README, with its scripts
# and its tests, is not installed.
set(TOOLSET_README_LPT1 "${LPT1_DEVICE}")
set(TOOLSET_README_EXAMPLES "${toolset_full_examples}")
set(TOOLSET_README_CAPTURE "${CMAKE_INSTALL_PREFIX}/${TOOLSET_CAPTURE_DIR}")
set(TOOLSET_README_QUEUE "${CMAKE_INSTALL_PREFIX}/${TOOLSET_QUEUE_DIR}")
set(TOOLSET_README_VERSION "${PROJECT_VERSION}")
set(toolset_readme ${PROJECT_BINARY_DIR}/doc/README.md)
configure_file(${PROJECT_SOURCE_DIR}/doc/README.md.in ${toolset_readme} @ONLY)
install(FILES ${toolset_readme} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES
  ${PROJECT_SOURCE_DIR}/examples/sample.kdt
  ${PROJECT_SOURCE_DIR}/examples/sample.pcx
  ${PROJECT_SOURCE_DIR}/examples/sample.txt
  DESTINATION ${toolset_examples})
# DOCDIR/examples: a relative link to the samples, as Debian wants links
# within /usr/share, under the prefix of the install (`--prefix`).
if(IS_ABSOLUTE "${CMAKE_INSTALL_DOCDIR}")
  set(toolset_docdir_at_install "${CMAKE_INSTALL_DOCDIR}")
  file(RELATIVE_PATH toolset_examples_link ${CMAKE_INSTALL_DOCDIR} ${toolset_full_examples})
else()
  set(toolset_docdir_at_install "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}")
  file(RELATIVE_PATH toolset_examples_link /prefix/${CMAKE_INSTALL_DOCDIR} /prefix/${toolset_examples})
endif()
install(CODE "
  set(link \"\$ENV{DESTDIR}${toolset_docdir_at_install}/examples\")
  message(STATUS \"Installing: \${link} -> ${toolset_examples_link}\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}${toolset_docdir_at_install}\")
  file(REMOVE_RECURSE \"\${link}\")
  file(CREATE_LINK \"${toolset_examples_link}\" \"\${link}\" SYMBOLIC)")
if(TOOLSET_INSTALL_LICENSE AND NOT TOOLSET_DEBIAN_PACKAGE)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
