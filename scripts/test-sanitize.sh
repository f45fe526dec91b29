#!/usr/bin/env bash
# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer
# (leak detection on): unit, host and module-host tests, the soak test among
# them. Any report fails the run: every sanitizer stops the program at its
# first report, and the test that ran it fails.
# CMake preset "sanitize". Environment: SANITIZE_BUILD (default build/sanitize).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake ninja-build g++ googletest libgtest-dev pkg-config libcairo2-dev
build=${SANITIZE_BUILD:-build/sanitize}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan-suppressions.txt
cmake --preset sanitize -B "$build" >/dev/null
cmake --build "$build" -j"${SANITIZE_JOBS:-$(nproc)}"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
