#!/usr/bin/env bash
# The Linux suite built with clang, under AddressSanitizer and
# UndefinedBehaviorSanitizer (leak detection on): the framework, the module,
# the example modules, the tools and every test (CMake preset "sanitize",
# build/sanitize; warnings are errors), the exports checked, ctest run. Any
# sanitizer report fails the run: every sanitizer stops the program at its
# first report, and the test that ran it fails.
# Environment: SANITIZE_BUILD (default build/sanitize).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh cmake ninja-build clang libclang-rt-14-dev googletest libgtest-dev pkg-config libcairo2-dev python3
# The workbench (module-host show) and its tests on a virtual display.
scripts/install-deps.sh libgtk-3-dev xvfb xauth xdotool
build=${SANITIZE_BUILD:-build/sanitize}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan-suppressions.txt
cmake --preset sanitize -B "$build" -DMPSDK_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" -j"${SANITIZE_JOBS:-$(nproc)}"
scripts/check-module-exports.sh nm "$build/bin/textfile.so" "$build/examples/line-numbers/line_numbers.so"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
