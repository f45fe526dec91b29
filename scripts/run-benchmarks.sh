#!/usr/bin/env bash
# Builds the benchmarks (CMake preset "bench": Release, MPSDK_BUILD_BENCH=ON)
# into build/bench and runs
# the programs: the UTF-8 conversions beside memcpy and a plain loop, every
# conversion kernel the processor runs by name, then whole-file load and save
# through the built module beside their floors. Each ends with a table of
# medians (and ratios) from its own run.
#
# Usage: scripts/run-benchmarks.sh [extra Google Benchmark flags]
#   e.g. scripts/run-benchmarks.sh --benchmark_repetitions=9
# The output is also kept in build/bench/*.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake ninja-build g++ libbenchmark-dev
cmake --preset bench >/dev/null
cmake --build --preset bench -j2
cd build/bench/bin
echo "=== UTF-8 conversions ==="
./utf8_conversion_bench "$@" | tee ../utf8_conversion_bench.txt
echo "=== UTF-8 conversions, every kernel ==="
./utf8_kernel_bench "$@" | tee ../utf8_kernel_bench.txt
echo "=== whole-file load and save ==="
./whole_file_bench "$@" | tee ../whole_file_bench.txt
