# Cross build for 32-bit Windows with mingw-w64 (the POSIX-threads flavour,
# whose C++ runtime has std::thread and std::mutex, which GoogleTest needs).
#
#   cmake -S . -B build/windows32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
#
# On 32-bit Windows every interface operation and the export use __stdcall.
# The build targets the Pentium 4 baseline (SSE2), the lowest processor that
# 32-bit Windows 8 and later run on, so the SSE2 text conversions are compiled
# in, and floating point uses SSE registers rather than the x87 stack.
#
# When 32-bit Wine is installed, programs run under its loader through
# CMAKE_CROSSCOMPILING_EMULATOR (ctest, the validate hook); it needs a 32-bit
# prefix (WINEARCH=win32 and a WINEPREFIX of its own) and a kernel that runs
# IA-32 code. scripts/test-windows32.sh runs the test programs itself, also
# where 32-bit Wine runs only under qemu.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(MINGW_TRIPLET i686-w64-mingw32)

find_program(CMAKE_C_COMPILER NAMES ${MINGW_TRIPLET}-gcc-posix ${MINGW_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${MINGW_TRIPLET}-g++-posix ${MINGW_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${MINGW_TRIPLET}-windres)

set(CMAKE_C_FLAGS_INIT "-march=pentium4 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-march=pentium4 -mfpmath=sse")

# Headers and libraries come from the cross sysroot only; build tools from the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages in the sysroot and where CMAKE_PREFIX_PATH points: an mpsdk
# installed for this target (cmake --install ... --prefix DIR) is found with
# -DCMAKE_PREFIX_PATH=DIR. A user's own CMAKE_FIND_ROOT_PATH is kept too.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Debian keeps the 32-bit loader outside PATH.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(MINGW_WINE32 NAMES wine wine-stable PATHS /usr/lib/wine /usr/lib32/wine NO_CMAKE_FIND_ROOT_PATH)
  if(MINGW_WINE32)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${MINGW_WINE32})
  endif()
endif()
