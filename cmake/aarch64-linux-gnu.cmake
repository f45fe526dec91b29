# Cross build for Linux on 64-bit ARM with Debian's g++-aarch64-linux-gnu.
#
#   cmake -S . -B build/aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#
# When qemu-aarch64 (Debian: qemu-user) is installed, the test programs and
# module-host run under it through CMAKE_CROSSCOMPILING_EMULATOR, so ctest
# works in the cross build as well; the target's C and C++ runtimes come from
# the cross sysroot (Debian: libc6-arm64-cross, libstdc++6-arm64-cross).

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(AARCH64_TRIPLET aarch64-linux-gnu)
set(AARCH64_SYSROOT /usr/${AARCH64_TRIPLET})

find_program(CMAKE_C_COMPILER NAMES ${AARCH64_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${AARCH64_TRIPLET}-g++ REQUIRED)

# Headers and libraries come from the cross sysroot only; build tools from the host.
list(APPEND CMAKE_FIND_ROOT_PATH ${AARCH64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages in the sysroot and where CMAKE_PREFIX_PATH points: an mpsdk
# installed for this target (cmake --install ... --prefix DIR) is found with
# -DCMAKE_PREFIX_PATH=DIR. A user's own CMAKE_FIND_ROOT_PATH is kept too.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# pkg-config answers for the target's libraries only (Debian's multiarch
# folder and the sysroot), never with the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${AARCH64_TRIPLET}/pkgconfig:${AARCH64_SYSROOT}/lib/pkgconfig")

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(AARCH64_QEMU NAMES qemu-aarch64 qemu-aarch64-static NO_CMAKE_FIND_ROOT_PATH)
  if(AARCH64_QEMU)
    # -L: where the emulated program's dynamic loader and libraries live.
    set(CMAKE_CROSSCOMPILING_EMULATOR ${AARCH64_QEMU} -L ${AARCH64_SYSROOT})
  endif()
endif()
