# The release, read from debian/changelog: the one place where a version is
# written down, with its date and its notes. The top entry gives
#   TOOLSET_PACKAGE_NAME     chelator-toolset
#   TOOLSET_DEBIAN_VERSION   1.0.0-1 (the version of the Debian packages)
#   TOOLSET_VERSION          1.0.0 (the version of the programs: project())
#   TOOLSET_DEBIAN_REVISION  1
#   TOOLSET_MAINTAINER       Name <address> of its trailer line
#   TOOLSET_RELEASE_DATE     2026-12-31, its date (the manual pages' date)
# Included before project(), so it needs no compiler.

set(toolset_changelog ${CMAKE_CURRENT_LIST_DIR}/../debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${toolset_changelog})
file(READ ${toolset_changelog} toolset_changelog_text)

# The first line: "NAME (VERSION-REVISION) DISTRIBUTION; urgency=...".
if(NOT toolset_changelog_text MATCHES "^([a-z0-9][a-z0-9.+-]+) \\(([0-9][A-Za-z0-9.+~]*)-([A-Za-z0-9.+~]+)\\) ")
  message(FATAL_ERROR "${toolset_changelog}: the first line is not \"NAME (VERSION-REVISION) ...\"")
endif()
set(TOOLSET_PACKAGE_NAME ${CMAKE_MATCH_1})
set(TOOLSET_VERSION ${CMAKE_MATCH_2})
set(TOOLSET_DEBIAN_REVISION ${CMAKE_MATCH_3})
set(TOOLSET_DEBIAN_VERSION ${TOOLSET_VERSION}-${TOOLSET_DEBIAN_REVISION})

set(toolset_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
# Its trailer, the first line " -- NAME <ADDRESS>  Www, DD Mmm YYYY HH:MM:SS +HHMM".
if(NOT toolset_changelog_text MATCHES "\n -- ([^\n<]+ <[^\n>]+>)  ([^\n]+)\n")
  message(FATAL_ERROR "${toolset_changelog}: no trailer line \" -- NAME <ADDRESS>  DATE\"")
endif()
set(TOOLSET_MAINTAINER "${CMAKE_MATCH_1}")
set(date "${CMAKE_MATCH_2}")
if(NOT date MATCHES "^[A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([-+])([0-9][0-9])([0-9][0-9])$")
  message(FATAL_ERROR "${toolset_changelog}: the date \"${date}\" is not \"Www, DD Mmm YYYY HH:MM:SS +HHMM\"")
endif()
set(day ${CMAKE_MATCH_1})
list(FIND toolset_months ${CMAKE_MATCH_2} month)
set(year ${CMAKE_MATCH_3})
string(REGEX REPLACE "^0" "" day ${day})
if(month LESS 0)
  message(FATAL_ERROR "${toolset_changelog}: no such month in the date \"${date}\"")
endif()
math(EXPR month "${month} + 1")

# The date as the trailer gives it, in its own time zone, as a manual page
# is dated.
if(day LESS 10)
  set(day 0${day})
endif()
if(month LESS 10)
  set(month 0${month})
endif()
set(TOOLSET_RELEASE_DATE ${year}-${month}-${day})
unset(day)
unset(month)
unset(year)
unset(date)
