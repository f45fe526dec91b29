#!/usr/bin/env bash
# The native Linux suite: build the framework, the module, the example module,
# the tools and every test (CMake preset "linux", build/linux), run ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake ninja-build g++ googletest libgtest-dev libbenchmark-dev pkg-config libcairo2-dev
cmake --preset linux >/dev/null
cmake --build --preset linux -j"$(nproc)"
# Only MP_GetFactory may be exported, by the module and by the example.
for module in build/linux/bin/textfile.so build/linux/examples/line-numbers/line_numbers.so build/linux/examples/level/level.so; do
  exports=$(nm -D --defined-only "$module" | awk '{print $3}')
  if [ "$exports" != "MP_GetFactory" ]; then
    echo "$module exports more than MP_GetFactory:"; echo "$exports"; exit 1
  fi
done
ctest --preset linux -j"$(nproc)"
