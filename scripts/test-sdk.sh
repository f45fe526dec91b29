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
# the textfile module; code written against 1.0 with its old global names
# compiles on the installed headers. New module projects (a plain class and a drawing
# one), written by the package's MpsdkNewModule.cmake, build, validate in
# their builds and pass their tests on the host kit, natively and cross-built for Windows against the Windows
# package (preset windows-sdk) with its module-host.exe under Wine; a Windows
# build given the Linux module-host stops at configure time.
# Environment: SDK_WORK (default: a fresh temporary folder, removed after);
#   SDK_BUILD: an existing, built build folder of this tree to install from
#   (test-all.sh passes the Linux suite's build/linux); by default the preset
#   "sdk" is configured and built into build/sdk. The Windows package is
#   built with the preset "windows-sdk" into build/windows-sdk.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/install-deps.sh cmake ninja-build g++ binutils pkg-config libcairo2-dev g++-mingw-w64-x86-64-posix wine64
# The installed module-host's show is the workbench: GTK 3.
scripts/install-deps.sh libgtk-3-dev

work=${SDK_WORK:-$(mktemp -d)}
# Wine's server for the private prefix below is stopped on every way out.
cleanup() {
  [ -z "${wineserver:-}" ] || "$wineserver" -k >/dev/null 2>&1 || true
  [ -n "${SDK_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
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

echo "--- code written against mpsdk 1.0, with the names it declared outside gmpi, on the installed headers"
c++ -std=c++20 -fsyntax-only $strict -DMPSDK_COMPAT_QUIET -I"$prefix/include" tests/compile/old_global_names.cpp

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
  "$host" info "$module" | grep -x "classes: *1" >/dev/null || { echo "info does not list one class"; exit 1; }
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

# Builds a generated project; its build log must name a passing validation
# of its class (the project validates every class its module describes).
# $1 the project, $2 its class, $3 build folder, $4 the module file's name,
# further arguments for cmake.
build_generated() {
  local project=$1 class=$2 folder=$3 file=$4
  shift 4
  cmake -S "$work/$project" -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$folder" -j"$(nproc)" | tee "$folder.log"
  grep -E "module-host validate .*$file: class \"$class\" \(sub-type 2\): [1-9][0-9]* passed, 0 failed" "$folder.log" \
    >/dev/null ||
    { echo "the build of $folder did not validate $file"; exit 1; }
  ctest --test-dir "$folder" --output-on-failure
}

echo "--- new module projects from the installed package (one plain, one drawing), built, validated and tested"
new_module="$prefix/lib/cmake/mpsdk/MpsdkNewModule.cmake"
(cd "$work" && cmake -DNAME=meter -DCLASS=Me-Meter -P "$new_module")
(cd "$work" && cmake -DNAME=bar_meter -DCLASS=Me-Bar -DDRAWING=ON -P "$new_module")
if (cd "$work" && cmake -DNAME=meter -P "$new_module" >/dev/null 2>&1); then
  echo "MpsdkNewModule.cmake wrote over an existing project"; exit 1
fi
build_generated meter Me-Meter "$work/meter-linux" meter.so -Dmpsdk_DIR="$prefix/lib/cmake/mpsdk" -DCMAKE_CXX_FLAGS="$strict"
build_generated bar_meter Me-Bar "$work/bar_meter-linux" bar_meter.so -Dmpsdk_DIR="$prefix/lib/cmake/mpsdk" \
  -DCMAKE_CXX_FLAGS="$strict"

echo "--- the Windows package (preset windows-sdk), and the new project cross-built against it"
cmake --preset windows-sdk >/dev/null
cmake --build --preset windows-sdk -j"$(nproc)"
winprefix="$work/windows-prefix"
cmake --install "$root/build/windows-sdk" --prefix "$winprefix" >/dev/null
wineserver=$(command -v wineserver64 || command -v wineserver || echo /usr/lib/wine/wineserver64)
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
toolchain="$prefix/lib/cmake/mpsdk/toolchains/mingw-w64.cmake"
for project in meter:Me-Meter bar_meter:Me-Bar; do
  name=${project%%:*}
  build_generated "$name" "${project#*:}" "$work/$name-windows" "$name.dll" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_PREFIX_PATH="$winprefix" -DCMAKE_CXX_FLAGS="$strict"
  scripts/check-windows-dll.sh x86_64-w64-mingw32-objdump "$work/$name-windows/$name.dll"
done

echo "--- a Windows build given the Linux module-host stops at configure time, saying why"
if cmake -S "$work/meter" -B "$work/meter-wrong-host" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_PREFIX_PATH="$winprefix" -DMPSDK_MODULE_HOST="$host" > "$work/wrong-host.log" 2>&1; then
  echo "a Windows build accepted the Linux module-host"; exit 1
fi
reason="is a program for Linux x86_64, not for Windows x86_64"
tr -s ' \n' ' ' < "$work/wrong-host.log" | grep -qF "$reason" || { cat "$work/wrong-host.log"; exit 1; }
echo "refused: MPSDK_MODULE_HOST ... $reason"
echo "SDK suite passed"
