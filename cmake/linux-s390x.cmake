# Linux on IBM Z (s390x, big-endian), with Debian's cross compiler
# (g++-s390x-linux-gnu). Programs and tests built with it run on this
# machine under qemu-user (qemu-s390x), pointed at the target's libraries;
# ctest does that by itself through CMAKE_CROSSCOMPILING_EMULATOR.
#
#   cmake -S . -B build-s390x -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/linux-s390x.cmake \
#     -DTOOLSET_GTEST_SOURCE=/usr/src/googletest
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)

set(toolset_triple s390x-linux-gnu)
set(CMAKE_C_COMPILER ${toolset_triple}-gcc)
set(CMAKE_CXX_COMPILER ${toolset_triple}-g++)

# Headers and libraries of the target only; programs (the emulator, the
# shell, Python) from this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${toolset_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/${toolset_triple})
