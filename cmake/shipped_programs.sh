# The programs that the toolset ships, in one place: the install rules and
# the packages take them from here (cmake/toolset.cmake reads the two lines
# below), and so do the scripts and tests that build, copy or check them
# (they source this file). Keep each a line of one name="words".
#
# toolset_programs: on the PATH (bin/, the zip's top folder), each with a
# manual page and Windows version information.
# dbf2sheet and sheet2dbf are left out of a build that lacks their
# libraries (a build for another machine; cmake says so).
toolset_programs="const2dbf dbf2const pcxdot pcxlaser printpreview dbfcheck dbf2sheet sheet2dbf"
# toolset_capture_programs: the printing programs shipped once more as
# capture builds (capture/NAME, the target capture_NAME), which print into
# print.prn of the current folder.
toolset_capture_programs="pcxdot pcxlaser"
# toolset_queue_programs: the printing programs shipped once more as queue
# builds (queue/NAME, the target queue_NAME), which print to the default
# print queue; left out of a build without one (no libcups).
toolset_queue_programs="pcxdot pcxlaser"
