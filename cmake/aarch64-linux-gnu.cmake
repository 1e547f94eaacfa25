# Cross-building for 64-bit Arm Linux (Debian's arm64) on another machine, with
# Debian's cross compilers (crossbuild-essential-arm64) and the arm64 libraries
# installed beside the build machine's own (dpkg --add-architecture arm64):
#
#   cmake -S . -B build-arm64 -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#
# The arm64 programs run here under qemu's user-mode emulator, which the tests
# put in front of every program of the build that they start, and through
# which the build runs the test binaries to list their tests.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# Debian's multiarch layout: the arm64 libraries under /usr/lib/aarch64-linux-gnu,
# in the same root as the build machine's, so there is no sysroot to name.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# The .pc files of the arm64 libraries, which Debian's pkg-config of the target
# (the package pkg-config:arm64) reads.
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH
    "pkg-config of the arm64 libraries")
# Debian 12 names the emulator qemu-aarch64-static, Debian 13 qemu-aarch64 too.
find_program(VANDREL_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64)
if(VANDREL_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VANDREL_QEMU_AARCH64})
endif()
