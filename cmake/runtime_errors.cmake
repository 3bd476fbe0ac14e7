# The run-time error numbers of the four programs, those a DOS user knows,
# with what each means here: one list for the manual pages and the users'
# README, which both carry it, so that a system that leaves either out
# still has it. Gives
#   TOOLSET_MAN_ERRORS     the list as roff (.TP paragraphs)
#   TOOLSET_README_ERRORS  the list as the rows of a Markdown table
set(toolset_runtime_errors
  "2|file not found (also: the printer device does not exist)"
  "3|path not found"
  "4|too many open files"
  "5|access denied"
  "6|invalid handle (standard input or output closed)"
  "100|a file is shorter than what had to be read from it"
  "101|disk full: a file could not take all that was written"
  "152|device not ready (printer off line)"
  "159|out of paper: the printer, or a full device as standard output"
  "160|write fault (also a standard output pipe whose reader has gone)"
  "161|read fault")
set(TOOLSET_MAN_ERRORS "")
set(TOOLSET_README_ERRORS "")
foreach(row IN LISTS toolset_runtime_errors)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 number)
  list(GET row 1 meaning)
  string(REPLACE "-" "\\-" roff "${meaning}")
  string(SUBSTRING "${roff}" 0 1 first)
  string(TOUPPER "${first}" first)
  string(SUBSTRING "${roff}" 1 -1 rest)
  set(roff "${first}${rest}")
  string(APPEND TOOLSET_MAN_ERRORS ".TP\n.B ${number}\n${roff}.\n")
  string(APPEND TOOLSET_README_ERRORS "| ${number} | ${meaning} |\n")
endforeach()
string(REGEX REPLACE "\n$" "" TOOLSET_MAN_ERRORS "${TOOLSET_MAN_ERRORS}")
string(REGEX REPLACE "\n$" "" TOOLSET_README_ERRORS "${TOOLSET_README_ERRORS}")
unset(number)
unset(meaning)
unset(roff)
unset(first)
unset(rest)
