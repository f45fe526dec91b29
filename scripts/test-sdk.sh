#!/usr/bin/env bash
# The SDK suite: the framework as a module developer meets it. Builds and
# installs the package (CMake preset "sdk") into a temporary prefix, then
# builds the example module examples/line-numbers, unchanged, twice:
#   1. against the installed prefix (find_package(mpsdk) finds the package),
#   2. from a parent project that adds this source tree with add_subdirectory;
# each with strict warnings as errors. Checks that each module exports
# MP_GetFactory alone and drives it end to end with the installed module-host.
# The drawing example (examples/level) is built against the installed package
# too, runs its own tests (the kit drives the drawing object and reads what it
# drew from the recording context) and is rendered by the installed module-host.
# A host written in C99 is built on the installed C header alone and drives
# the textfile module.
# Environment: SDK_WORK (default: a fresh temporary folder, removed after);
#   SDK_BUILD: an existing, built build folder of this tree to install from
#   (test-all.sh passes the Linux suite's build/linux); by default the preset
#   "sdk" is configured and built into build/sdk.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh cmake ninja-build g++ binutils pkg-config libcairo2-dev
# The installed module-host's show is the workbench: GTK 3.
scripts/install-deps.sh libgtk-3-dev

work=${SDK_WORK:-$(mktemp -d)}
[ -n "${SDK_WORK:-}" ] || trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
strict="-Wall -Wextra -Wshadow -Werror"
class="Orvik-Line Numbers"

build=${SDK_BUILD:-}
echo "--- the package, installed into $prefix"
if [ -z "$build" ]; then
  build=build/sdk
  cmake --preset sdk >/dev/null
  cmake --build --preset sdk -j"$(nproc)"
fi
case "$build" in /*) ;; *) build="$root/$build" ;; esac
cmake --install "$build" --prefix "$prefix" >/dev/null
host="$prefix/bin/module-host"
"$host" --version

echo "--- a C host on the installed C header (C99, strict), driving the built textfile module"
cc -std=c99 -Wall -Wextra -Werror -pedantic -I"$prefix/include" tests/c_host/c_host.c -o "$work/c_host" -ldl
"$work/c_host" "$build/bin/textfile.so"

echo "--- the example against the installed package"
cmake -S examples/line-numbers -B "$work/installed" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="$strict" >/dev/null
cmake --build "$work/installed" -j"$(nproc)"

echo "--- the example's own tests (on the installed host kit, mpsdk::host)"
ctest --test-dir "$work/installed" --output-on-failure

echo "--- a consumer that names no build type gets an optimised module; the toolchains are installed"
cmake -S examples/line-numbers -B "$work/no-build-type" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DLINE_NUMBERS_TESTS=OFF >/dev/null
cmake --build "$work/no-build-type" -j"$(nproc)" -v | grep -E -- ' -O3 .*-DNDEBUG|-DNDEBUG .* -O3' >/dev/null ||
  { echo "the module was not built optimised without a build type"; exit 1; }
for toolchain in mingw-w64.cmake mingw-w64-i686.cmake aarch64-linux-gnu.cmake; do
  test -f "$prefix/lib/cmake/mpsdk/toolchains/$toolchain" || { echo "$toolchain is not installed"; exit 1; }
done
test -f "$prefix/include/mpsdk/host/ModuleSession.h" || { echo "the host kit's headers are not installed"; exit 1; }
test -f "$prefix/include/mpsdk/render/RecordingBackend.h" || { echo "the recording drawing context is not installed"; exit 1; }

echo "--- the example beside the framework's source tree (add_subdirectory)"
mkdir -p "$work/parent"
cat >"$work/parent/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.24)
project(parent LANGUAGES CXX)
add_subdirectory("$root" mpsdk)
add_subdirectory("$root/examples/line-numbers" line-numbers)
CMAKE
cmake -S "$work/parent" -B "$work/subdirectory" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$strict" >/dev/null
cmake --build "$work/subdirectory" -j"$(nproc)"

expected=$(awk '{printf "%d: %s\n", NR, $0}' examples/hello.txt)
for module in "$work/installed/line_numbers.so" "$work/subdirectory/line-numbers/line_numbers.so"; do
  echo "--- $module"
  exports=$(nm -D --defined-only "$module" | awk '{print $3}')
  if [ "$exports" != "MP_GetFactory" ]; then
    echo "$module exports more than MP_GetFactory:"; echo "$exports"; exit 1
  fi
  echo "exports: $exports"
  "$host" info "$module" --class "$class" --subtype 2 | grep -F "\"$class\": can be created (sub-type 2)"
  numbered=$("$host" load "$module" examples/hello.txt --class "$class")
  if [ "$numbered" != "$expected" ]; then
    echo "module-host load answered:"; echo "$numbered"; echo "expected:"; echo "$expected"; exit 1
  fi
  echo "load: $(printf '%s\n' "$numbered" | wc -l) numbered lines, as expected"
  # The textfile module's class is not in the example: info lists every
  # class the module describes, and that one must not be among them.
  if "$host" info "$module" 2>&1 | grep -qF '"Orvik-Text File"'; then
    echo "$module also answers \"Orvik-Text File\""; exit 1
  fi
done
echo "--- the drawing example against the installed package, rendered by the installed module-host"
cmake -S examples/level -B "$work/level" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="$strict" >/dev/null
cmake --build "$work/level" -j"$(nproc)"
echo "--- the drawing example's own tests (on the installed host kit and its recording context, mpsdk::render)"
ctest --test-dir "$work/level" --output-on-failure
exports=$(nm -D --defined-only "$work/level/level.so" | awk '{print $3}')
if [ "$exports" != "MP_GetFactory" ]; then
  echo "level.so exports more than MP_GetFactory:"; echo "$exports"; exit 1
fi
sent=$("$host" render "$work/level/level.so" --class Orvik-Level --size 48x160 \
  pointer down 20 150 pointer up 20 84 -o "$work/level.png")
if [ "$sent" != $'pin 0 pinLevel int 4\npin 0 pinLevel int 47' ]; then
  echo "module-host render answered:"; echo "$sent"; exit 1
fi
echo "render: $(stat -c %s "$work/level.png") bytes of PNG; the drag sent 4, then 47"
echo "SDK suite passed"
