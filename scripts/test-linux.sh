#!/usr/bin/env bash
# The native Linux suite: build the framework, the module, the example module,
# the tools and every test with GCC (CMake preset "linux", build/linux;
# warnings are errors), run ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake ninja-build g++ googletest libgtest-dev libbenchmark-dev pkg-config libcairo2-dev \
  gcc-mingw-w64-x86-64 gcc-mingw-w64-i686 \
  btrfs-progs exfatprogs exfat-fuse valgrind python3
# The workbench (module-host show) and its tests on a virtual display.
scripts/install-deps.sh libgtk-3-dev xvfb xauth xdotool
# Any warning in the project's own code fails the build.
cmake --preset linux -DMPSDK_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build --preset linux -j"$(nproc)"
# Only MP_GetFactory may be exported, by the module and by the examples.
scripts/check-module-exports.sh nm build/linux/bin/textfile.so build/linux/examples/line-numbers/line_numbers.so build/linux/examples/level/level.so
ctest --preset linux -j"$(nproc)"
