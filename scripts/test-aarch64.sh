#!/usr/bin/env bash
# The Linux aarch64 suite: cross-build the framework, the module, the example
# module, module-host and the unit and host tests with Debian's
# g++-aarch64-linux-gnu (CMake preset "aarch64", build/aarch64; warnings are
# errors), check that the modules export MP_GetFactory alone, and run ctest,
# every program under qemu-aarch64 (user-mode emulation): the unit tests (the
# conversion tests on the NEON and the portable kernel), the portable-only
# conversion tests, the host tests, the example driven by module-host and
# module-host validate on textfile.so.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/aarch64
started=$(date +%s)

scripts/install-deps.sh cmake ninja-build googletest g++-aarch64-linux-gnu binutils-aarch64-linux-gnu qemu-user python3
command -v qemu-aarch64 >/dev/null || { echo "missing program: qemu-aarch64"; exit 1; }

cmake --preset aarch64 -DMPSDK_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build --preset aarch64 -j"$(nproc)"
scripts/check-module-exports.sh aarch64-linux-gnu-nm "$build/bin/textfile.so" "$build/examples/line-numbers/line_numbers.so"
aarch64-linux-gnu-readelf -h "$build/bin/textfile.so" | grep -q AArch64 || { echo "textfile.so is not built for aarch64"; exit 1; }
ctest --preset aarch64 -j"$(nproc)"
echo "aarch64 suite finished in $(( $(date +%s) - started )) s"
