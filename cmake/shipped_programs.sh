# The programs that the toolset ships, in one place: the install rules and
# the packages take them from here (cmake/toolset.cmake reads the two lines
# below), and so do the scripts and tests that build, copy or check them
# (they source this file). Keep each a line of one name="words".
#
# toolset_programs: on the PATH (bin/, the zip's top folder), each with a
# manual page and Windows version information.
toolset_programs="const2dbf dbf2const pcxdot pcxlaser printpreview dbfcheck"
# toolset_capture_programs: the printing programs shipped once more as
# capture builds (capture/NAME, the target capture_NAME), which print into
# print.prn of the current folder.
toolset_capture_programs="pcxdot pcxlaser"
