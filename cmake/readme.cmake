# cmake -DIN=README.md -DOUT=FILE -P readme.cmake
# Copies the README without the lines that are only an HTML comment, such as
# `<!-- not run: REASON -->`, the marks that tell the README's test which
# commands it does not run: a reader of the installed copy sees no such line.
file(READ "${IN}" text)
set(text "\n${text}")
set(before "")
while(NOT text STREQUAL before)
  set(before "${text}")
  string(REGEX REPLACE "\n[ \t]*<!--[^\n]*-->[ \t]*\n" "\n" text "${text}")
endwhile()
string(SUBSTRING "${text}" 1 -1 text)
file(WRITE "${OUT}" "${text}")
