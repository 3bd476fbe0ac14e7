# The Debian package, made by CPack from the install rules, for a user who
# wants a .deb now (scripts/package deb):
#   cmake -S . -B BUILD -DTOOLSET_DEBIAN_PACKAGE=ON -DCMAKE_INSTALL_PREFIX=/usr ...
#   cpack -G DEB -B DIR --config BUILD/CPackConfig.cmake
# gives DIR/chelator-toolset_<version>-<revision>+static_<architecture>.deb.
# It holds the files that the Debian source package (debian/) installs, and
# takes its version (with "+static"), maintainer and release notes from
# debian/changelog, its section,
# priority and description from debian/control and its copyright file from
# debian/copyright, so that the two packages say the same. It depends on what
# dpkg-shlibdeps finds the programs linked against.
#
# Any other build makes no package: its files are laid out for
# `cmake --install`, not as Debian wants them.

if(NOT TOOLSET_DEBIAN_PACKAGE)
  message(STATUS "No package from this build: a Debian package comes from a build configured with "
                 "-DTOOLSET_DEBIAN_PACKAGE=ON -DCMAKE_INSTALL_PREFIX=/usr (scripts/package deb)")
  return()
endif()
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  # The manual pages name the installed files by the prefix of the build.
  message(FATAL_ERROR "TOOLSET_DEBIAN_PACKAGE needs -DCMAKE_INSTALL_PREFIX=/usr, the prefix of a "
                      "Debian package (this build's is ${CMAKE_INSTALL_PREFIX})")
endif()

# The binary package's paragraph of debian/control: its fields, and the
# description's synopsis and extended lines.
set(debian_source ${PROJECT_SOURCE_DIR}/debian)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${debian_source}/control ${debian_source}/copyright)
file(READ ${debian_source}/control control)
string(REGEX REPLACE "\n\n+" "\n\n" control "${control}")
function(toolset_control_field out name)
  if(control MATCHES "\n${name}: ([^\n]*)")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()
toolset_control_field(section Section)
toolset_control_field(priority Priority)
toolset_control_field(homepage Homepage)
if(NOT control MATCHES "\nDescription: ([^\n]*)\n((( [^\n]*)\n?)*)")
  message(FATAL_ERROR "${debian_source}/control: no Description")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_MATCH_1}")
# The extended lines without their leading blank, " ." as an empty line
# (CPack puts both back).
string(REGEX REPLACE "\n$" "" description "${CMAKE_MATCH_2}")
string(REGEX REPLACE "(^|\n) \\.(\n|$)" "\\1\\2" description "${description}")
string(REGEX REPLACE "(^|\n) " "\\1" description "${description}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${description}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TOOLSET_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The chelator toolset developers")
set(CPACK_PACKAGE_CONTACT "${TOOLSET_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# The programs stripped as dh_strip strips them (CPack's own stripping
# keeps the compilers' .comment).
list(TRANSFORM toolset_programs PREPEND ${CMAKE_INSTALL_BINDIR}/ OUTPUT_VARIABLE toolset_stripped)
list(TRANSFORM toolset_capture_programs PREPEND ${TOOLSET_CAPTURE_DIR}/ OUTPUT_VARIABLE captures)
list(TRANSFORM toolset_queue_programs PREPEND ${TOOLSET_QUEUE_DIR}/ OUTPUT_VARIABLE queues)
foreach(path IN LISTS toolset_stripped captures queues)
  install(CODE "execute_process(COMMAND ${CMAKE_STRIP} --remove-section=.comment --remove-section=.note
                  --strip-unneeded \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${path}
                  COMMAND_ERROR_IS_FATAL ANY)")
endforeach()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A version of its own: this package carries the C++ runtime in its
# programs (TOOLSET_STATIC_RUNTIME), the one of debian/ links the shared
# one, so that the two are other files under one version; "+static" after
# the revision keeps dpkg from taking one for the other (and sorts this one
# after the Debian package of the same revision).
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TOOLSET_DEBIAN_REVISION}+static)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TOOLSET_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION ${section})
set(CPACK_DEBIAN_PACKAGE_PRIORITY ${priority})
if(homepage)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${homepage})
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The folders CPack makes (./usr, ./usr/share, ...), whatever the umask of
# the builder; the install rules fix those they make and every file's mode.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
# CPack makes some of its staging folders with the umask all the same: they
# are set to 755 before it packs them.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package-modes.cmake)

# Debian's documentation files: the machine-readable copyright file, and
# the changelog, compressed as debhelper does (gzip -9n).
set(debian_dir ${PROJECT_BINARY_DIR}/debian)
configure_file(${debian_source}/copyright ${debian_dir}/copyright COPYONLY)
add_custom_command(OUTPUT ${debian_dir}/changelog.Debian.gz
  COMMAND ${TOOLSET_GZIP} -9 -n -c ${debian_source}/changelog > ${debian_dir}/changelog.Debian.gz
  DEPENDS ${debian_source}/changelog
  COMMENT "Compressing the Debian changelog")
add_custom_target(debian_changelog ALL DEPENDS ${debian_dir}/changelog.Debian.gz)
install(FILES ${debian_dir}/copyright ${debian_dir}/changelog.Debian.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The tags that lintian reports and that the package keeps, each with why.
install(FILES ${debian_source}/chelator-toolset.lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${TOOLSET_PACKAGE_NAME})

include(CPack)
