# The Debian package, made by CPack from the install rules:
#   cpack -G DEB -B DIR --config BUILD/CPackConfig.cmake
# in a build configured with TOOLSET_DEBIAN_PACKAGE=ON, as scripts/package
# does, gives DIR/chelator-toolset_<version>-<revision>_<architecture>.deb.
# The package depends on what dpkg-shlibdeps finds the programs linked
# against: the C library alone, since they carry their C++ runtime.

set(TOOLSET_DEBIAN_REVISION 1)
set(TOOLSET_MAINTAINER "Chelator toolset developers <maintainers@chelator-toolset.invalid>")
set(TOOLSET_DEBIAN_VERSION "${PROJECT_VERSION}-${TOOLSET_DEBIAN_REVISION}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TOOLSET_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The chelator toolset developers")
set(CPACK_PACKAGE_CONTACT "${TOOLSET_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "chelator constants to dBase III and back; PCX printing on ESC/P and PCL")
# Lines of at most 80 characters, paragraphs apart by an empty line.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Four console programs, each started without arguments, that ask for"
  "their file names at the terminal."
  ""
  "const2dbf turns a PLIX constants file (12 chelators with their acid"
  "constants, enthalpies and 9 metal slots) into a dBase III table that any"
  "dBase tool can open and edit; dbf2const turns such a table back into a"
  "constants file."
  ""
  "pcxdot prints a monochrome PCX image on an ESC/P dot-matrix printer at"
  "80 dots per inch, pcxlaser on a PCL laser printer at 150 dots per inch."
  "Both print to the parallel port /dev/lp0, for which a USB printer, a"
  "print queue or a capture file can stand in. printpreview shows the page"
  "that a captured print would print, as a PBM image.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TOOLSET_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TOOLSET_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# Debian's documentation files: the licence as a machine-readable copyright
# file, and the Debian changelog, compressed.
if(TOOLSET_DEBIAN_PACKAGE)
  set(debian_dir ${PROJECT_BINARY_DIR}/debian)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  # The licence text after its title and copyright line, as Debian's format
  # wants it: each line indented by a blank, an empty line as " .".
  string(REGEX REPLACE "^MIT License\n\nCopyright [^\n]*\n\n" "" licence "${licence}")
  string(REGEX REPLACE "\n+$" "" licence "${licence}")
  string(REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REPLACE "\n" "\n " licence "${licence}")
  file(WRITE ${debian_dir}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${TOOLSET_PACKAGE_NAME}
Upstream-Contact: ${TOOLSET_MAINTAINER}

Files: *
Copyright: 2026 The chelator toolset developers
License: Expat

License: Expat
 ${licence}
")
  file(WRITE ${debian_dir}/changelog.Debian
"${TOOLSET_PACKAGE_NAME} (${TOOLSET_DEBIAN_VERSION}) unstable; urgency=medium

  * First package: the four programs, the print preview, their manual
    pages and the samples.

 -- ${TOOLSET_MAINTAINER}  Thu, 31 Dec 2026 12:00:00 +0000
")
  add_custom_command(OUTPUT ${debian_dir}/changelog.Debian.gz
    COMMAND ${TOOLSET_GZIP} -9 -n -f -k ${debian_dir}/changelog.Debian
    DEPENDS ${debian_dir}/changelog.Debian
    COMMENT "Compressing the Debian changelog")
  add_custom_target(debian_changelog ALL DEPENDS ${debian_dir}/changelog.Debian.gz)
  install(FILES ${debian_dir}/copyright ${debian_dir}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

include(CPack)
