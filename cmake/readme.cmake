# cmake -DIN=README.md -DOUT=FILE -P readme.cmake
# Copies the README without the marks that tell the README's test which
# commands it does not run: the lines that are only an HTML comment, such as
# a `<!-- not run: REASON -->` before a block, and such a comment right
# after a command in running text (one followed by a backquote is text
# about the mark, and stays). A reader of the installed copy sees none.
file(READ "${IN}" text)
set(text "\n${text}")
set(before "")
while(NOT text STREQUAL before)
  set(before "${text}")
  string(REGEX REPLACE "\n[ \t]*<!--[^\n]*-->[ \t]*\n" "\n" text "${text}")
endwhile()
string(REGEX REPLACE "[ \t]*<!--[ \t]*not run:[^>]*-->([^`]|$)" "\\1" text "${text}")
string(SUBSTRING "${text}" 1 -1 text)
file(WRITE "${OUT}" "${text}")
