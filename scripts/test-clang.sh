#!/usr/bin/env bash
# The Linux suite built with clang: the framework, the module, the example
# module, the tools and every test (CMake preset "clang", build/clang;
# warnings are errors), the exports checked, ctest run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake ninja-build clang googletest libgtest-dev
cmake --preset clang -DMPSDK_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build --preset clang -j"$(nproc)"
scripts/check-module-exports.sh nm build/clang/bin/textfile.so build/clang/examples/line-numbers/line_numbers.so
ctest --preset clang -j"$(nproc)"
