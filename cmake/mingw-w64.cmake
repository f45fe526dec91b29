# Cross build for 64-bit Windows with mingw-w64 (the POSIX-threads flavour,
# whose C++ runtime has std::thread and std::mutex, which GoogleTest needs).
#
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
#
# When Wine is installed, the test programs run under it through
# CMAKE_CROSSCOMPILING_EMULATOR, so ctest works in the cross build as well.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLET x86_64-w64-mingw32)

find_program(CMAKE_C_COMPILER NAMES ${MINGW_TRIPLET}-gcc-posix ${MINGW_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${MINGW_TRIPLET}-g++-posix ${MINGW_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${MINGW_TRIPLET}-windres)

# Headers and libraries come from the cross sysroot only; build tools from the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages in the sysroot and where CMAKE_PREFIX_PATH points: an mpsdk
# installed for this target (cmake --install ... --prefix DIR) is found with
# -DCMAKE_PREFIX_PATH=DIR. A user's own CMAKE_FIND_ROOT_PATH is kept too.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Debian installs the 64-bit loader outside PATH.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(MINGW_WINE64 NAMES wine64 wine64-stable PATHS /usr/lib/wine /usr/lib64/wine NO_CMAKE_FIND_ROOT_PATH)
  if(MINGW_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${MINGW_WINE64})
  endif()
endif()

# GCC for 64-bit Windows keeps the stack aligned to 16 bytes only, yet may
# spill 32- and 64-byte vector registers (in the AVX2 and AVX-512 UTF-8
# kernels) with aligned moves; the assembler writes every such move as an
# unaligned one, which is as fast on aligned memory and never faults.
string(APPEND CMAKE_C_FLAGS_INIT " -Wa,-muse-unaligned-vector-move")
string(APPEND CMAKE_CXX_FLAGS_INIT " -Wa,-muse-unaligned-vector-move")
