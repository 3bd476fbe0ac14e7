# The run-time error numbers of the four programs, those a DOS user knows,
# with what each means here, read from their one table: common/dos_errors.h,
# where a "//:" line above each number says what it means. Included by the
# build, it gives
#   TOOLSET_MAN_ERRORS     the Linux list as roff (.TP paragraphs), for the
#                          manual pages
#   TOOLSET_README_ERRORS  the Linux list as the rows of a Markdown table,
#                          for the users' README
#   TOOLSET_ERROR_NUMBERS  the Linux numbers, such as "2 to 6, 100, 101"
# so that a system that leaves out the manual pages or the README still has
# the list. Run as a script, it fills the copies of the list that the
# sources themselves hold (README.md, windows/README.txt.in):
#   cmake -P cmake/runtime_errors.cmake              writes them
#   cmake -DCHECK=ON -P cmake/runtime_errors.cmake   fails when one differs
#                                                    (the docs test)
get_filename_component(toolset_errors_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(toolset_errors_header ${toolset_errors_root}/common/dos_errors.h)
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${toolset_errors_header})
endif()

# "2 to 6, 100, 101" of a sorted list of numbers: a run of three or more is
# "first to last".
function(toolset_error_numbers out)
  set(text "")
  set(first "")
  set(last "")
  foreach(number IN LISTS ARGN ITEMS 0)
    if(NOT first STREQUAL "")
      math(EXPR next "${last} + 1")
      if(number EQUAL next)
        set(last ${number})
        continue()
      endif()
      math(EXPR length "${last} - ${first}")
      if(length GREATER_EQUAL 2)
        list(APPEND text "${first} to ${last}")
      elseif(length EQUAL 1)
        list(APPEND text ${first} ${last})
      else()
        list(APPEND text ${first})
      endif()
    endif()
    set(first ${number})
    set(last ${number})
  endforeach()
  list(JOIN text ", " text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The table: for each row its numbers as shown ("2", "150 to 162"), its
# meaning, and whether it is the Windows programs' alone.
file(STRINGS ${toolset_errors_header} toolset_error_lines REGEX "^(constexpr int |//: )")
foreach(line IN LISTS toolset_error_lines)
  if(line MATCHES "^constexpr int ([A-Za-z]+) = ([0-9]+);$")
    set(toolset_error_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  elseif(NOT line MATCHES "^//: ")
    message(FATAL_ERROR "${toolset_errors_header}: not a constant of the table: ${line}")
  endif()
endforeach()
set(toolset_error_rows "")
set(linux_numbers "")
set(windows_numbers "")
set(meaning "")
foreach(line IN LISTS toolset_error_lines)
  if(line MATCHES "^//: (.+)$")
    set(meaning "${CMAKE_MATCH_1}")
    continue()
  endif()
  string(REGEX MATCH "^constexpr int ([A-Za-z]+) = ([0-9]+);$" line "${line}")
  set(name ${CMAKE_MATCH_1})
  set(number ${CMAKE_MATCH_2})
  if(meaning STREQUAL "")
    if(name MATCHES "Last$")
      continue()
    endif()
    message(FATAL_ERROR "${toolset_errors_header}: ${name} without its meaning (//: ...) above it")
  endif()
  set(numbers ${number})
  set(label ${number})
  if(name MATCHES "^(.+)First$")
    set(last_name ${CMAKE_MATCH_1}Last)
    if(NOT DEFINED toolset_error_${last_name})
      message(FATAL_ERROR "${toolset_errors_header}: ${name} without ${last_name}")
    endif()
    set(last ${toolset_error_${last_name}})
    set(label "${number} to ${last}")
    set(numbers "")
    foreach(n RANGE ${number} ${last})
      list(APPEND numbers ${n})
    endforeach()
  endif()
  set(windows_only OFF)
  if(meaning MATCHES "^\\(Windows\\) (.+)$")
    set(windows_only ON)
    set(meaning "${CMAKE_MATCH_1}")
  else()
    list(APPEND linux_numbers ${numbers})
  endif()
  list(APPEND windows_numbers ${numbers})
  list(APPEND toolset_error_rows "${label}|${meaning}|${windows_only}")
  set(meaning "")
endforeach()
list(REMOVE_DUPLICATES windows_numbers)
list(SORT linux_numbers COMPARE NATURAL)
list(SORT windows_numbers COMPARE NATURAL)
toolset_error_numbers(TOOLSET_ERROR_NUMBERS ${linux_numbers})
toolset_error_numbers(toolset_windows_error_numbers ${windows_numbers})

# The texts of the list.
set(TOOLSET_MAN_ERRORS "")
set(TOOLSET_README_ERRORS "")
set(toolset_txt_errors "")
foreach(row IN LISTS toolset_error_rows)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 label)
  list(GET row 1 meaning)
  list(GET row 2 windows_only)
  string(LENGTH "${label}" width)
  set(padding "            ")
  if(width LESS 12)
    math(EXPR width "12 - ${width}")
    string(SUBSTRING "${padding}" 0 ${width} padding)
  else()
    set(padding "  ")
  endif()
  string(APPEND toolset_txt_errors "    ${label}${padding}${meaning}\n")
  if(windows_only)
    continue()
  endif()
  string(REPLACE "-" "\\-" roff "${meaning}")
  string(SUBSTRING "${roff}" 0 1 first)
  string(TOUPPER "${first}" first)
  string(SUBSTRING "${roff}" 1 -1 rest)
  string(APPEND TOOLSET_MAN_ERRORS ".TP\n.B ${label}\n${first}${rest}.\n")
  string(APPEND TOOLSET_README_ERRORS "| ${label} | ${meaning} |\n")
endforeach()
string(REGEX REPLACE "\n$" "" TOOLSET_MAN_ERRORS "${TOOLSET_MAN_ERRORS}")
string(REGEX REPLACE "\n$" "" TOOLSET_README_ERRORS "${TOOLSET_README_ERRORS}")
foreach(variable number numbers label meaning name last last_name windows_only roff first rest
    width padding row line linux_numbers windows_numbers)
  unset(${variable})
endforeach()

if(NOT CMAKE_SCRIPT_MODE_FILE)
  return()
endif()

# ---- The copies in the sources, each found by the text around it.
# The text of `text` from just after `begin` to just before `end` (the first
# after begin) replaced by `with`; `found` false when either is missing.
function(toolset_fill text_var begin end with found_var)
  set(text "${${text_var}}")
  string(FIND "${text}" "${begin}" at)
  if(at LESS 0)
    set(${found_var} OFF PARENT_SCOPE)
    return()
  endif()
  string(LENGTH "${begin}" length)
  math(EXPR start "${at} + ${length}")
  string(SUBSTRING "${text}" ${start} -1 after)
  string(FIND "${after}" "${end}" stop)
  if(stop LESS 0)
    set(${found_var} OFF PARENT_SCOPE)
    return()
  endif()
  string(SUBSTRING "${text}" 0 ${start} head)
  string(SUBSTRING "${after}" ${stop} -1 tail)
  set(${text_var} "${head}${with}${tail}" PARENT_SCOPE)
  set(${found_var} ON PARENT_SCOPE)
endfunction()

# README.txt's table as README.md's Windows section holds it: each line
# four spaces less indented.
string(REGEX REPLACE "(^|\n)    " "\\1" toolset_md_txt_errors "${toolset_txt_errors}")
# Each place, found by the text before it and the first text after that.
set(stale "")
function(toolset_errors_place file begin end contents)
  file(READ ${toolset_errors_root}/${file} text)
  set(before "${text}")
  toolset_fill(text "${begin}" "${end}" "${contents}" found)
  if(NOT found)
    message(FATAL_ERROR "${file}: the place of the run-time errors is gone: no text\n"
      "${begin}\n...\n${end}")
  endif()
  if(text STREQUAL before)
    return()
  endif()
  if(CHECK)
    set(stale ${stale} ${file} PARENT_SCOPE)
  else()
    file(WRITE ${toolset_errors_root}/${file} "${text}")
    message(STATUS "${file}: the run-time errors filled in")
  endif()
endfunction()

set(refused "a printing program refused its image")
toolset_errors_place(README.md
  "${refused} (`CANNOT READ FILE`, `WIDTH TOO LARGE!`, …) |\n| "
  " | a run-time error, the number shown in the message |" "${TOOLSET_ERROR_NUMBERS}")
toolset_errors_place(README.md
  "The numbers are those a DOS user knows:\n\n| number | meaning |\n|---|---|\n" "\n\n"
  "${TOOLSET_README_ERRORS}")
toolset_errors_place(README.md "\n1           ${refused}\n"
  "\n            a run-time error, the number shown in its message (below)"
  "${toolset_windows_error_numbers}")
toolset_errors_place(README.md "and its number is the exit code:\n\n```text\n" "```\n"
  "${toolset_md_txt_errors}")
toolset_errors_place(windows/README.txt.in "\n    1           ${refused}\n    "
  "\n                a run-time error, the number shown in its message (below)"
  "${toolset_windows_error_numbers}")
string(REGEX REPLACE "\n$" "" toolset_txt_rows "${toolset_txt_errors}")
toolset_errors_place(windows/README.txt.in "and its number is the exit code:\n\n" "\n\n"
  "${toolset_txt_rows}")
if(stale)
  list(REMOVE_DUPLICATES stale)
  list(JOIN stale ", " stale)
  message(FATAL_ERROR "${stale}: the run-time errors differ from common/dos_errors.h; "
    "fill them in with: cmake -P cmake/runtime_errors.cmake")
endif()
