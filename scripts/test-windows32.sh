#!/usr/bin/env bash
# The 32-bit Windows suite: cross-build the module, the example module and the
# test programs for i686 with mingw-w64 (CMake preset "windows32",
# build/windows32; warnings fail it), check the DLLs' single export and their
# imports, and run under 32-bit Wine, inside a virtual X
# display: the C host that measures the calling convention of every call
# across the module boundary, the unit tests and the host tests.
#
# This machine's kernel cannot run IA-32 code, so 32-bit Wine's loader runs
# under qemu-i386 (user-mode emulation) and the 64-bit wineserver serves it.
# Each program start costs about a minute of processor time there, so every
# test program runs once, as a whole, rather than one start per test case.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build/windows32
started=$(date +%s)

# 32-bit Wine comes from Debian's i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
scripts/install-deps.sh cmake ninja-build googletest g++-mingw-w64-i686-posix wine64 wine32:i386 qemu-user xvfb xauth

loader=/usr/lib/wine/wine # the 32-bit loader, which Debian keeps outside PATH
wineserver=$(command -v wineserver64 || true)
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver64
for tool in "$loader" "$wineserver" "$(command -v qemu-i386)"; do
  [ -x "$tool" ] || { echo "missing program: $tool"; exit 1; }
done

cmake --preset windows32 >/dev/null
# What runs or is checked here; the rest (module-host, the header checks) is
# the same code the 64-bit Windows suite builds.
cmake --build --preset windows32 -j"$(nproc)" --target textfile line_numbers unit_tests host_tests stdcall_host 2>&1 |
  tee "$build/build.log"
if grep -q 'warning:' "$build/build.log"; then
  echo "the 32-bit build is not free of warnings"; exit 1
fi

objdump=i686-w64-mingw32-objdump
for dll in "$build/bin/textfile.dll" "$build/examples/line-numbers/line_numbers.dll"; do
  scripts/check-windows-dll.sh "$objdump" "$dll"
done

# Which UTF-8 conversion kernels the DLL ships: SSE2 where the build enables
# it, the portable ones otherwise. The unit tests link the very same objects;
# a difference here would mean the shipped code is not the tested code.
# The mark of the SSE2 kernels: pmovmskb inside the framework's own functions.
sse2_uses() {
  "$objdump" -d --no-show-raw-insn "$1" |
    awk '/^[0-9a-f]+ <.*>:$/ {name = $2} /pmovmskb/ && name ~ /gmpi_sdk/ {n++} END {print n + 0}'
}
if [ "$(sse2_uses "$build/bin/textfile.dll")" -gt 0 ]; then dll_path=SSE2; else dll_path=portable; fi
if [ "$(sse2_uses "$build/bin/unit_tests.exe")" -gt 0 ]; then tested_path=SSE2; else tested_path=portable; fi
echo "textfile.dll ships the $dll_path UTF-8 conversion kernels; the unit tests run the $tested_path ones"
[ "$dll_path" = "$tested_path" ] || exit 1

# 32-bit Wine: a loader that starts under qemu. Wine runs WINELOADER for every
# process it starts; WINELOADERNOEXEC keeps the loader from re-executing
# itself outside qemu.
mkdir -p "$build/wine32"
cat > "$build/wine32/wine" <<WRAPPER
#!/bin/sh
exec qemu-i386 $loader "\$@"
WRAPPER
chmod +x "$build/wine32/wine"

# A private 32-bit prefix under the build folder, quiet, without the
# Mono/Gecko installers, and with the crash debugger disabled, so a crashing
# test ends instead of waiting for a person at a dialog.
export WINELOADER="$root/$build/wine32/wine"
export WINELOADERNOEXEC=1
export WINESERVER="$wineserver"
export WINEARCH=win32
export WINEPREFIX="$root/$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export BUILTINS=/usr/lib/i386-linux-gnu/wine/i386-windows BUILD="$build"
mkdir -p "$WINEPREFIX"

# Under this emulation (32-bit Wine on qemu-i386) a save over an existing
# file never ends (seen in the file-access, text-file host and soak tests), and
# neither does making a sparse file of 3 GiB. The tests that save or make such
# files run in the 64-bit Windows suite; stdcall_host saves to a new file here.
# A test that records a skip ends the program there with an illegal instruction
# inside 32-bit Wine under qemu; the over-long text test skips on Windows in any
# case (it needs to know the free memory) and runs in the Linux suite.
export UNIT_TESTS_HANGING="TextFileAccess*:OverLongText.*"
export HOST_TESTS_HANGING="TextFileHost.*:TextFileShortName*:SoakHost.*"

xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  set -uo pipefail
  "$WINESERVER" -p                # one server for all runs: faster starts
  # Make the prefix (once) and start its services before any test program:
  # programs that start side by side in a server without them can wait for
  # each other for ever.
  if [ -f "$WINEPREFIX/system.reg" ]; then boot=; else boot=-i; fi
  "$WINELOADER" wineboot $boot >/dev/null 2>&1 || exit 1
  # The system folder must hold the builtin libraries; where the prefix set-up
  # left one out, link it.
  system32="$WINEPREFIX/drive_c/windows/system32"
  for builtin in "$BUILTINS"/*; do
    [ -e "$system32/$(basename "$builtin")" ] || ln -s "$builtin" "$system32/"
  done
  cd "$BUILD/bin"
  status=0
  # Runs one program; its output and exit status go to PROGRAM.log.
  run() {
    local begun=$(date +%s)
    timeout 1200 "$WINELOADER" "$@" > "$1.log" 2>&1
    local code=$?
    echo "--- $1: exit status $code after $(( $(date +%s) - begun )) s" >> "$1.log"
    return $code
  }
  # Each program is one start, all three side by side; their output follows
  # in a fixed order.
  run stdcall_host.exe &
  stdcall=$!
  run unit_tests.exe --gtest_brief=1 --gtest_filter="-$UNIT_TESTS_HANGING" &
  unit=$!
  run host_tests.exe --gtest_brief=1 --gtest_filter="-$HOST_TESTS_HANGING" &
  host=$!
  for program in $stdcall $unit $host; do
    wait $program || status=1
  done
  cat stdcall_host.exe.log unit_tests.exe.log host_tests.exe.log
  "$WINESERVER" -k >/dev/null 2>&1
  exit $status
'
echo "32-bit Windows suite finished in $(( $(date +%s) - started )) s"
