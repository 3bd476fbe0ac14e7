# The part of a toolchain file for Linux on another processor that all such
# files share: Debian's cross compiler for CMAKE_SYSTEM_PROCESSOR, the
# target's headers and libraries, and qemu-user to run its programs here.
# Included by linux-aarch64.cmake and linux-s390x.cmake once they have set
# CMAKE_SYSTEM_PROCESSOR.
set(CMAKE_SYSTEM_NAME Linux)

set(toolset_triple ${CMAKE_SYSTEM_PROCESSOR}-linux-gnu)
set(CMAKE_C_COMPILER ${toolset_triple}-gcc)
set(CMAKE_CXX_COMPILER ${toolset_triple}-g++)

# Headers and libraries of the target only; programs (the emulator, the
# shell, Python) from this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${toolset_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR
    qemu-${CMAKE_SYSTEM_PROCESSOR} -L /usr/${toolset_triple})
