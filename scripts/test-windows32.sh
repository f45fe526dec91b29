#!/usr/bin/env bash
# The 32-bit Windows suite: cross-build the module, the example module and the
# test programs for i686 with mingw-w64 (CMake preset "windows32",
# build/windows32; warnings fail it), check the DLLs' single export and their
# imports, and run under 32-bit Wine, inside a virtual X display: the C host
# that measures the calling convention of every call across the module
# boundary, the unit tests, the host tests, the portable-only conversion
# tests, module-host validate on textfile.dll and the example module driven by
# module-host.
#
# Where the kernel runs IA-32 code, the programs run; a 32-bit Wine that will
# not start there fails the suite with the reason. Where it cannot, 32-bit
# Wine's loader can run only under qemu-i386 (user-mode emulation), with the
# 64-bit wineserver serving it; that is slow enough to be left to a run that
# asks for it (WINE32_EMULATION=1, below), and the suite otherwise says it
# built only, and why ("BUILT ONLY: ..."). Every test program runs once, as a
# whole, rather than one start per test case; their counts close the output
# ("tests outside ctest: N passed, N failed, N skipped").
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build/windows32
started=$(date +%s)

# 32-bit Wine comes from Debian's i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
scripts/install-deps.sh cmake ninja-build googletest g++-mingw-w64-i686-posix wine64 wine32:i386 qemu-user xvfb xauth python3

loader=/usr/lib/wine/wine # the 32-bit loader, which Debian keeps outside PATH
wineserver=$(command -v wineserver64 || true)
[ -n "$wineserver" ] || wineserver=/usr/lib/wine/wineserver64
for tool in "$loader" "$wineserver" "$(command -v qemu-i386)"; do
  [ -x "$tool" ] || { echo "missing program: $tool"; exit 1; }
done

# How this machine runs IA-32 programs, asked of the i386 C library's own
# loader (libc6:i386, which 32-bit Wine needs): natively, where the kernel
# runs them; only under qemu-i386, where a binfmt_misc handler for i386
# programs is registered (it takes every such start); or not at all, where
# the kernel refuses them ("Exec format error").
#
# Natively, the programs run, and a 32-bit Wine that will not start fails the
# suite with the reason, after its packages' files were checked (dpkg -V) and
# damaged ones reinstalled. Under emulation, 32-bit Wine runs only under
# qemu-i386, with a binfmt_misc handler for i386 ELF programs (Wine starts
# every further process, wineboot or a test's child module-host, by running
# its 32-bit loader directly, not through WINELOADER). There, setting up the
# prefix alone takes longer than 20 minutes on two cores and every program
# start about a minute of processor time: the runs do not fit in CI's time.
# They are made only when asked for with WINE32_EMULATION=1 (root: the suite
# registers the handler); otherwise the suite builds and checks, and says it
# built only, and why.
wine32_packages=(wine32:i386 libwine:i386 libc6:i386)
binfmt=/proc/sys/fs/binfmt_misc
ia32_loader=/lib/ld-linux.so.2
ia32_runs() {
  local code=0
  "$ia32_loader" --version >/dev/null 2>&1 || code=$?
  return $code
}
if [ -e "$binfmt/qemu-i386" ]; then
  ia32=emulated
else
  code=0
  ia32_runs || code=$?
  if [ "$code" -ne 0 ] && [ "$code" -ne 126 ]; then
    # The loader is there but does not run: a damaged C library, not the kernel.
    scripts/install-deps.sh --repair "${wine32_packages[@]}"
    code=0
    ia32_runs || code=$?
  fi
  case "$code" in
    0) ia32=native ;;
    126) ia32=none ;; # the kernel refuses IA-32 programs
    *) echo "FAILED: the i386 C library's loader $ia32_loader does not run (exit status $code)"; exit 1 ;;
  esac
fi
built_only=
if [ "$ia32" = native ]; then
  scripts/install-deps.sh --repair "${wine32_packages[@]}" ||
    { echo "FAILED: 32-bit Wine's packages are damaged and their reinstallation did not repair them"; exit 1; }
  "$loader" --version >/dev/null 2>&1 ||
    { echo "FAILED: this machine runs IA-32 programs, but 32-bit Wine ($loader) does not start"; exit 1; }
elif [ "${WINE32_EMULATION:-0}" = 1 ]; then
  [ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt" || true
  if [ -w "$binfmt/register" ] && [ ! -e "$binfmt/qemu-i386" ]; then
    printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:'"$(command -v qemu-i386)"':' > "$binfmt/register"
  fi
  ia32=emulated
  "$loader" --version >/dev/null 2>&1 ||
    { echo "FAILED: WINE32_EMULATION=1, but 32-bit Wine does not start under qemu-i386 (no IA-32 support and no binfmt_misc handler)"; exit 1; }
else
  if [ "$ia32" = emulated ]; then
    built_only="this machine runs IA-32 programs only under qemu-i386 (a binfmt_misc handler is registered), and those runs take longer than CI allows; WINE32_EMULATION=1 runs them"
  else
    built_only="the kernel runs no IA-32 programs, and the runs under qemu-i386 (WINE32_EMULATION=1) take longer than CI allows"
  fi
fi
echo "IA-32 programs here: $ia32"

cmake --preset windows32 -DMPSDK_WARNINGS_AS_ERRORS=ON >/dev/null
# Everything the 64-bit Windows suite builds; a warning in the project's own
# code fails the build, one anywhere else (the linker's included) fails here.
cmake --build --preset windows32 -j"$(nproc)" 2>&1 | tee "$build/build.log"
if grep -q 'warning:' "$build/build.log"; then
  echo "the 32-bit build is not free of warnings"; exit 1
fi
# The code that must not compile, refused with its message (no program runs).
ctest --test-dir "$build" -R '^CompileErrors\.' --output-on-failure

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

# 32-bit Wine's loader: itself where the kernel runs IA-32 programs; under
# emulation, a loader that starts under qemu. Wine runs WINELOADER for every
# process it starts; WINELOADERNOEXEC keeps the loader from re-executing
# itself outside qemu.
if [ "$ia32" = emulated ]; then
  mkdir -p "$build/wine32"
  cat > "$build/wine32/wine" <<WRAPPER
#!/bin/sh
exec qemu-i386 $loader "\$@"
WRAPPER
  chmod +x "$build/wine32/wine"
  export WINELOADER="$root/$build/wine32/wine"
  export WINELOADERNOEXEC=1
else
  export WINELOADER="$loader"
fi

# A private 32-bit prefix under the build folder, quiet, without the
# Mono/Gecko installers, and with the crash debugger disabled, so a crashing
# test ends instead of waiting for a person at a dialog.
export WINESERVER="$wineserver"
export WINEARCH=win32
export WINEPREFIX="$root/$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
export BUILTINS=/usr/lib/i386-linux-gnu/wine/i386-windows BUILD="$build"
mkdir -p "$WINEPREFIX"

# What stays out under this emulation, and why (see README, 32-bit Windows):
# none of the unit tests; of the host tests, none.
export UNIT_TESTS_LEFT_OUT=""
export HOST_TESTS_LEFT_OUT=""

# Where the programs are not run, the suite ends here: the build, the compile
# errors, the exports and the kernels were checked. It says so, and why.
if [ -n "$built_only" ]; then
  echo "BUILT ONLY: the 32-bit programs were built and checked but not run: $built_only"
  echo "32-bit Windows suite finished in $(( $(date +%s) - started )) s (programs not run)"
  exit 0
fi
# The Wine server this suite starts is stopped on every way out.
trap '"$WINESERVER" -k >/dev/null 2>&1 || true' EXIT

# A server number of its own, away from the 64-bit suite's when both run at once.
set +e
# A display of its own, its number chosen by Xvfb itself, so that no other
# suite's display server is taken for this one's (and ended under it).
VIRTUAL_SCREEN=1024x768x24 scripts/on-virtual-display.sh bash -c '
  set -uo pipefail
  "$WINESERVER" -p                # one server for all runs: faster starts
  # Make the prefix (once) and start its services before any test program:
  # programs that start side by side in a server without them can wait for
  # each other for ever.
  if [ -f "$WINEPREFIX/system.reg" ]; then boot=; else boot=-i; fi
  timeout 1200 "$WINELOADER" wineboot $boot > "$BUILD/wineboot.log" 2>&1 || exit 77
  # The system folder must hold the builtin libraries; where the prefix set-up
  # left one out, link it.
  system32="$WINEPREFIX/drive_c/windows/system32"
  for builtin in "$BUILTINS"/*; do
    [ -e "$system32/$(basename "$builtin")" ] || ln -s "$builtin" "$system32/"
  done
  cd "$BUILD/bin"
  # Runs one program as NAME; its output and exit status go to NAME.log.
  run() {
    local name=$1 begun=$(date +%s)
    shift
    timeout 1800 "$WINELOADER" "$@" > "$name.log" 2>&1
    local code=$?
    echo "--- $name: exit status $code after $(( $(date +%s) - begun )) s" >> "$name.log"
    return $code
  }
  filter() { [ -z "$1" ] || echo "--gtest_filter=-$1"; }
  # Each program is one start (about a minute of processor time), all side by
  # side; their output follows in a fixed order.
  names=(stdcall_host unit_tests host_tests utf8_portable_tests validate example)
  run stdcall_host stdcall_host.exe & pids=($!)
  run unit_tests unit_tests.exe --gtest_brief=1 $(filter "$UNIT_TESTS_LEFT_OUT") & pids+=($!)
  run host_tests host_tests.exe --gtest_brief=1 $(filter "$HOST_TESTS_LEFT_OUT") & pids+=($!)
  run utf8_portable_tests utf8_portable_tests.exe --gtest_brief=1 & pids+=($!)
  # The validator: each group in a child module-host.exe, whose start alone
  # takes longer here than the usual time limit.
  run validate module-host.exe validate textfile.dll --class "Orvik-Text File" --subtype 2 --timeout 900 & pids+=($!)
  run example module-host.exe load ../examples/line-numbers/line_numbers.dll ../../../examples/hello.txt \
    --class "Orvik-Line Numbers" & pids+=($!)
  status=0
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || { status=1; echo "FAILED: ${names[$i]}" >> "${names[$i]}.log"; }
  done
  grep -q "^[1-9][0-9]* passed, 0 failed" validate.log || { status=1; echo "FAILED: validate" >> validate.log; }
  grep -q "^1: Hello from the text-file module!" example.log || { status=1; echo "FAILED: example" >> example.log; }
  for name in "${names[@]}"; do
    echo "=== $name"
    cat "$name.log"
  done
  exit $status
'
status=$?
set -e
if [ "$status" -eq 77 ]; then
  echo "FAILED: 32-bit Wine could not set up its prefix $WINEPREFIX (wineboot, $ia32); its output:"
  cat "$build/wineboot.log"
  exit 1
fi

# The programs ran outside ctest: their counts, googletest's totals for the
# test programs and one test for each other program.
passed=0 failed=0 skipped=0
for name in unit_tests host_tests utf8_portable_tests; do
  log="$build/bin/$name.log"
  totals=$(grep -E '^\[  PASSED  \] [0-9]+ tests?\.' "$log" | tail -n 1 | grep -oE '[0-9]+' || true)
  if [ -z "$totals" ]; then
    failed=$((failed + 1)) # it ended before its totals
    continue
  fi
  passed=$((passed + totals))
  n=$(grep -E '^\[  SKIPPED \] [0-9]+ tests?, listed below' "$log" | tail -n 1 | grep -oE '^[^0-9]*[0-9]+' | grep -oE '[0-9]+' || true)
  skipped=$((skipped + ${n:-0}))
  n=$(grep -E '^\[  FAILED  \] [0-9]+ tests?, listed below' "$log" | tail -n 1 | grep -oE '^[^0-9]*[0-9]+' | grep -oE '[0-9]+' || true)
  failed=$((failed + ${n:-0}))
done
for name in stdcall_host validate example; do
  if grep -q "^FAILED: $name" "$build/bin/$name.log"; then failed=$((failed + 1)); else passed=$((passed + 1)); fi
done
echo "tests outside ctest: $passed passed, $failed failed, $skipped skipped"
# A program that ended before its totals, or a failed one, fails the suite
# whatever its exit status said.
[ "$failed" -eq 0 ] || { echo "FAILED: $failed of the programs' tests failed or did not finish"; exit 1; }
echo "32-bit Windows suite finished in $(( $(date +%s) - started )) s"
exit "$status"
