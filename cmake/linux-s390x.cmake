# Linux on IBM Z (s390x, big-endian), with Debian's cross compiler
# (g++-s390x-linux-gnu). Programs and tests built with it run on this
# machine under qemu-user (qemu-s390x), pointed at the target's libraries;
# ctest does that by itself through CMAKE_CROSSCOMPILING_EMULATOR.
#
#   cmake -S . -B build-s390x -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/linux-s390x.cmake \
#     -DTOOLSET_GTEST_SOURCE=/usr/src/googletest
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
