# Cross-builds for 64-bit ARM Linux (Debian's arm64, as on a Raspberry Pi)
# against the sysroot that scripts/deps arm64 unpacks from Debian 12's own
# arm64 packages. Programs built here run on the build machine under qemu,
# told to find their libraries in that sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

# Clang, with binutils' linker for arm64: it takes the C library, the C++
# library and GCC's runtime from the sysroot alone. Debian's cross gcc
# brings the build machine's own C library headers, and on Debian 13 built a
# game that wanted Debian 13's C library, which a Debian 12 machine lacks.
set(ARM64_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${ARM64_TRIPLET})
set(CMAKE_CXX_COMPILER_TARGET ${ARM64_TRIPLET})
set(CMAKE_STRIP ${ARM64_TRIPLET}-strip)
set(CMAKE_LIBRARY_ARCHITECTURE ${ARM64_TRIPLET})

get_filename_component(ARM64_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../../build/deps/arm64/sysroot" ABSOLUTE)
set(CMAKE_SYSROOT ${ARM64_SYSROOT})
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L ${ARM64_SYSROOT})

# Libraries, headers and packages only from the sysroot; programs from the
# build machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${ARM64_SYSROOT}/usr/lib/${ARM64_TRIPLET}/pkgconfig:${ARM64_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${ARM64_SYSROOT}")
