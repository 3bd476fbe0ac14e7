# Linux on 64-bit ARM (aarch64, little-endian), with Debian's cross compiler
# (g++-aarch64-linux-gnu). Programs and tests built with it run on this
# machine under qemu-user (qemu-aarch64), pointed at the target's libraries;
# ctest does that by itself through CMAKE_CROSSCOMPILING_EMULATOR.
#
#   cmake -S . -B build-aarch64 -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/linux-aarch64.cmake \
#     -DTOOLSET_GTEST_SOURCE=/usr/src/googletest
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
