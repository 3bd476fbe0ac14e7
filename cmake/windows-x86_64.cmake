# Windows on x86-64, with Debian's mingw-w64 cross compiler in its POSIX
# threads flavour (g++-mingw-w64-x86-64-posix). Everything is linked
# statically, so that the programs need no DLL beyond those of Windows
# itself (KERNEL32.dll, msvcrt.dll). Programs and tests built with it run on
# this machine under Wine (wine64); ctest does that by itself through
# CMAKE_CROSSCOMPILING_EMULATOR (windows-x86_64-wine.sh beside this file),
# in a Wine prefix of the build's own (TOOLSET_WINEPREFIX, made on first
# use).
#
#   cmake -S . -B build-windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/windows-x86_64.cmake \
#     -DTOOLSET_GTEST_SOURCE=/usr/src/googletest
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(toolset_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${toolset_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${toolset_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${toolset_triple}-windres)

# Headers and libraries of the target only; programs (Wine, the shell,
# Python) from this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${toolset_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The hardening that mingw-w64 gives: stack protection (its guard is set
# from Windows' random numbers, so the programs also import ADVAPI32.dll,
# Windows' own), the checked string and memory functions of
# _FORTIFY_SOURCE (mingw-w64 applies them only where the code is
# optimized: in every build type but Debug), and in the PE header a
# relocatable image at a high-entropy address (ASLR) whose data cannot be
# run (DEP). tests/windows/pe_header_test.sh checks the header.
set(toolset_hardening "-fstack-protector-strong -D_FORTIFY_SOURCE=2")
set(CMAKE_C_FLAGS_INIT "${toolset_hardening}")
set(CMAKE_CXX_FLAGS_INIT "${toolset_hardening}")

# The C and C++ runtimes and the threads library inside each program; no
# time of the link in the program, so that the same sources give the same
# program.
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-static -Wl,--no-insert-timestamp -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat")

set(TOOLSET_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH
    "Wine prefix in which the tests run the Windows programs")
set(CMAKE_CROSSCOMPILING_EMULATOR
    env WINEPREFIX=${TOOLSET_WINEPREFIX} ${CMAKE_CURRENT_LIST_DIR}/windows-x86_64-wine.sh)
