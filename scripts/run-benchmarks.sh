#!/usr/bin/env bash
# Builds the benchmarks (Release, MPSDK_BUILD_BENCH=ON) into build/bench and runs
# both programs: the UTF-8 conversions beside memcpy and a plain loop, then
# whole-file load and save through the built module beside their floors. Each
# ends with a table of medians and ratios from its own run.
#
# Usage: scripts/run-benchmarks.sh [extra Google Benchmark flags]
#   e.g. scripts/run-benchmarks.sh --benchmark_repetitions=9
# The output is also kept in build/bench/*.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake ninja-build g++ libbenchmark-dev
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMPSDK_BUILD_BENCH=ON -DMPSDK_BUILD_TESTS=OFF >/dev/null
cmake --build build/bench -j2 --target utf8_conversion_bench whole_file_bench
cd build/bench/bin
echo "=== UTF-8 conversions ==="
./utf8_conversion_bench "$@" | tee ../utf8_conversion_bench.txt
echo "=== whole-file load and save ==="
./whole_file_bench "$@" | tee ../whole_file_bench.txt
