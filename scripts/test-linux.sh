#!/usr/bin/env bash
# The native Linux suite: build the module, the tools and every test, run ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake ninja-build g++ googletest libgtest-dev libbenchmark-dev
cmake -S . -B build/linux -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/linux -j"$(nproc)"
# Only MP_GetFactory may be exported.
exports=$(nm -D --defined-only build/linux/bin/textfile.so | awk '{print $3}')
if [ "$exports" != "MP_GetFactory" ]; then
  echo "textfile.so exports more than MP_GetFactory:"; echo "$exports"; exit 1
fi
(cd build/linux && ctest --output-on-failure -j"$(nproc)")
