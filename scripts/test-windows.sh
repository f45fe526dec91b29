#!/usr/bin/env bash
# The Windows suite: cross-build the module, the example module and every test
# program with mingw-w64 (CMake preset "windows", build/windows), check the
# DLLs' exports and imports, and run
# every test program under Wine inside a virtual X display (the windowed
# drawing tests open real windows).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build/windows
started=$(date +%s)

scripts/install-deps.sh cmake ninja-build googletest g++-mingw-w64-x86-64-posix wine64 xvfb xauth python3 xdotool

# Debian keeps the 64-bit loader and server outside PATH.
wine64=$(command -v wine64 || true)
[ -n "$wine64" ] || wine64=/usr/lib/wine/wine64
wineserver=$(command -v wineserver64 || command -v wineserver || true)
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver64
for tool in "$wine64" "$wineserver"; do
  [ -x "$tool" ] || { echo "missing Wine program: $tool"; exit 1; }
done

cmake --preset windows -DCMAKE_CROSSCOMPILING_EMULATOR="$wine64" >/dev/null
cmake --build --preset windows -j"$(nproc)"

# Each DLL exports MP_GetFactory alone, by its plain name, and imports only
# system libraries.
for dll in "$build/bin/textfile.dll" "$build/examples/line-numbers/line_numbers.dll" "$build/examples/level/level.dll" \
    "$build/examples/gdi-level/gdi_level.dll"; do
  scripts/check-windows-dll.sh x86_64-w64-mingw32-objdump "$dll"
done

# A private Wine prefix under the build folder, quiet, and without the
# Mono/Gecko installers or the crash dialog, which would wait for a person.
export WINEPREFIX="$root/$build/wineprefix"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINE64="$wine64" WINESERVER="$wineserver"
mkdir -p "$WINEPREFIX"
# A Wine that will not start fails the suite with the reason, once its
# packages' files were checked and damaged ones reinstalled; the server this
# suite starts is stopped on every way out.
scripts/install-deps.sh --repair wine64 libwine:amd64 ||
  { echo "FAILED: Wine's packages are damaged and their reinstallation did not repair them"; exit 1; }
trap '"$WINESERVER" -k >/dev/null 2>&1 || true' EXIT

export BUILD="$build"
set +e
# A display of its own, its number chosen by Xvfb itself, so that no other
# suite's display server is taken for this one's (and ended under it).
VIRTUAL_SCREEN=1024x768x24 scripts/on-virtual-display.sh bash -c '
  set -uo pipefail
  "$WINESERVER" -p                       # one server for all runs: faster starts
  "$WINE64" wineboot -i > "$BUILD/wineboot.log" 2>&1 || exit 77
  "$WINE64" reg add "HKCU\\Software\\Wine\\WineDbg" /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  ctest --preset windows
  status=$?
  exit $status
'
status=$?
set -e
if [ "$status" -eq 77 ]; then
  echo "FAILED: Wine could not set up its prefix $WINEPREFIX (wineboot); its output:"
  cat "$build/wineboot.log"
  exit 1
fi
echo "Windows suite finished in $(( $(date +%s) - started )) s"
exit "$status"
