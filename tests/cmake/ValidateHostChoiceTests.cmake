# cmake -DSOURCE_DIR=<tree> -DWORK=<scratch folder> -P ValidateHostChoiceTests.cmake
# Which module-host the validate hook chooses for a build, and where it
# refuses at configure time. Each case configures the choice as a build for
# its target would (system, pointer size, emulator, candidates) in a cmake
# process of its own, since a refusal ends that process; the case passes when
# the outcome and the text match.
#
# Run with -DCASE=<n> (and the case's settings), the script is that process.

cmake_minimum_required(VERSION 3.21)
if(DEFINED CASE)
  include("${SOURCE_DIR}/cmake/MpsdkValidateHost.cmake")
  set(CMAKE_HOST_SYSTEM_NAME Linux)
  set(CMAKE_HOST_SYSTEM_PROCESSOR x86_64)
  if(NO_RUNNERS)
    # A machine without Wine or qemu: nothing on the PATH, Debian's Wine
    # folders out of reach.
    set(ENV{PATH} "${WORK}/empty")
    set(CMAKE_IGNORE_PATH /usr/lib/wine /usr/lib64/wine /usr/lib32/wine)
  endif()
  _mpsdk_validate_host_command("mpsdk_add_module(meter)" "${IN_TREE}" "${PACKAGE}" command)
  message("command: ${command}")
  return()
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/empty")
# Program files as far as their headers tell the platform (what the choice
# reads), written with printf: the headers hold zero bytes.
function(write_program name format)
  execute_process(COMMAND printf "${format}" "" OUTPUT_FILE "${WORK}/${name}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "could not write ${name}")
  endif()
endfunction()
write_program(linux-module-host [[\177ELF\002\001\001%11s\076\000]])
write_program(arm-module-host [[\177ELF\002\001\001%11s\267\000]])
write_program(module-host.exe [[MZ%58s\100\000\000\000PE\000\000\144\206]])
write_program(module-host32.exe [[MZ%58s\100\000\000\000PE\000\000\114\001]])
write_program(mac-module-host [[\317\372\355\376\014\000\000\001%s]])
file(WRITE "${WORK}/wine-wrapper" "#!/bin/sh\nexec wine64 module-host.exe \"$@\"\n")
file(WRITE "${WORK}/notes.txt" "not a program\n")

set(win64 "-DCMAKE_CROSSCOMPILING=ON,-DCMAKE_SYSTEM_NAME=Windows,-DCMAKE_SYSTEM_PROCESSOR=AMD64,-DCMAKE_SIZEOF_VOID_P=8")
set(win32 "-DCMAKE_CROSSCOMPILING=ON,-DCMAKE_SYSTEM_NAME=Windows,-DCMAKE_SYSTEM_PROCESSOR=x86,-DCMAKE_SIZEOF_VOID_P=4")
set(arm64 "-DCMAKE_CROSSCOMPILING=ON,-DCMAKE_SYSTEM_NAME=Linux,-DCMAKE_SYSTEM_PROCESSOR=aarch64,-DCMAKE_SIZEOF_VOID_P=8")
set(native "-DCMAKE_SYSTEM_NAME=Linux,-DCMAKE_SYSTEM_PROCESSOR=x86_64,-DCMAKE_SIZEOF_VOID_P=8")
set(W "${WORK}")

# The settings of a build for each target, as the cases write them: a
# ,-separated list ([;] stands for a ; inside one setting).
# name | settings | "ok" or "refused" | what the output must hold
set(cases
  "Linux module-host given to a Windows build|${win64},-DMPSDK_MODULE_HOST=${W}/linux-module-host|refused|MPSDK_MODULE_HOST [(][^)]*linux-module-host[)] is a program for Linux x86_64, not for Windows x86_64: the validator loads the module into its own process, so it takes a module-host.exe built for Windows x86_64: install the mpsdk package built for Windows x86_64"
  "Windows build, no module-host anywhere|${win64}|refused|this cross build for Windows x86_64 needs a module-host.exe built for Windows x86_64 to validate the module, and the mpsdk package found has none"
  "Windows build, the package's module-host, no Wine|${win64},-DPACKAGE=${W}/module-host.exe,-DNO_RUNNERS=ON|refused|built for Windows x86_64, and so is the module-host that validates it, but nothing here runs Windows x86_64 programs: install 64-bit Wine [(]Debian: apt-get install wine64, whose loader is /usr/lib/wine/wine64[)], or set CMAKE_CROSSCOMPILING_EMULATOR"
  "Windows build, the package's module-host under the emulator given|${win64},-DPACKAGE=${W}/module-host.exe,-DCMAKE_CROSSCOMPILING_EMULATOR=/opt/wine/bin/wine64|ok|command: /opt/wine/bin/wine64[;]${W}/module-host.exe\n"
  "MPSDK_MODULE_HOST comes before the package's|${win64},-DMPSDK_MODULE_HOST=${W}/module-host.exe,-DPACKAGE=${W}/other.exe,-DCMAKE_CROSSCOMPILING_EMULATOR=wine64|ok|command: wine64[;]${W}/module-host.exe\n"
  "64-bit module-host.exe given to a 32-bit Windows build|${win32},-DMPSDK_MODULE_HOST=${W}/module-host.exe|refused|is a program for Windows x86_64, not for Windows x86"
  "32-bit Windows build without Wine|${win32},-DPACKAGE=${W}/module-host32.exe,-DNO_RUNNERS=ON|refused|nothing here runs Windows x86 programs: install 32-bit Wine [(]Debian: dpkg --add-architecture i386[;] apt-get install wine32:i386, whose loader is /usr/lib/wine/wine[)]"
  "this build's own module-host under the toolchain's emulator|${arm64},-DIN_TREE=$<TARGET_FILE:module-host>,-DCMAKE_CROSSCOMPILING_EMULATOR=qemu-aarch64[;]-L[;]/usr/aarch64-linux-gnu|ok|command: qemu-aarch64[;]-L[;]/usr/aarch64-linux-gnu[;][$]<TARGET_FILE:module-host>\n"
  "aarch64 build without qemu|${arm64},-DPACKAGE=${W}/arm-module-host,-DNO_RUNNERS=ON|refused|nothing here runs Linux aarch64 programs: install qemu-user [(]qemu-aarch64[)]"
  "native build, the package's module-host runs as it is|${native},-DPACKAGE=${W}/linux-module-host|ok|command: ${W}/linux-module-host\n"
  "native build, nothing given and none on the PATH|${native},-DNO_RUNNERS=ON|refused|no module-host to validate the module with: install the mpsdk package built for Linux x86_64 with its tools and point CMAKE_PREFIX_PATH at it, or set MPSDK_MODULE_HOST to a module-host built for Linux x86_64, or put module-host on the PATH"
  "a macOS module-host given to a Linux build|${native},-DMPSDK_MODULE_HOST=${W}/mac-module-host|refused|is a program for macOS aarch64, not for Linux x86_64"
  "a module-host.exe given to a Linux build|${native},-DMPSDK_MODULE_HOST=${W}/module-host.exe|refused|is a program for Windows x86_64, not for Linux x86_64"
  "a script that starts module-host its own way runs as it is|${win64},-DMPSDK_MODULE_HOST=${W}/wine-wrapper,-DNO_RUNNERS=ON|ok|command: ${W}/wine-wrapper\n"
  "a file that is no program|${win64},-DMPSDK_MODULE_HOST=${W}/notes.txt|refused|is a program for a platform it cannot tell"
  "a module-host that does not exist|${win64},-DMPSDK_MODULE_HOST=${W}/missing.exe|refused|MPSDK_MODULE_HOST [(][^)]*missing.exe[)] is not a file"
)

set(failures 0)
set(number 0)
foreach(entry IN LISTS cases)
  math(EXPR number "${number} + 1")
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 settings)
  list(GET fields 2 outcome)
  list(GET fields 3 expected)
  string(REPLACE "[;]" "\\;" settings "${settings}")
  string(REPLACE "," ";" settings "${settings}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DCASE=${number} -DSOURCE_DIR=${SOURCE_DIR} -DWORK=${WORK} ${settings}
    -P "${CMAKE_CURRENT_LIST_FILE}"
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
  # CMake folds long messages onto several lines.
  string(REGEX REPLACE "\n  +" " " flat "${out}")
  if(status EQUAL 0)
    set(got ok)
  else()
    set(got refused)
  endif()
  if(got STREQUAL outcome AND flat MATCHES "${expected}")
    message("ok      ${name}")
  else()
    message("FAILED  ${name}: expected ${outcome} with\n  ${expected}\ngot ${got}:\n${out}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of ${number} cases failed")
endif()
message("${number} cases passed")
