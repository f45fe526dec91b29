# Which module-host validates a module built by mpsdk_add_module(... VALIDATE),
# and how it is started on the build machine. Chosen at configure time: a
# build that cannot validate what it was asked to validate stops there, with
# what to install or set, rather than building a module nobody checked.
#
# The validator loads the module into its own processes, so it must be a
# module-host built for the module's platform (a Windows module needs
# module-host.exe of the same width; a Linux module-host under Wine starts,
# finds nothing to run and answers 0). Candidates, in this order:
#   1. the target module-host of this very build (it is built for the target),
#   2. MPSDK_MODULE_HOST, when set (a program, or a script that starts one),
#   3. the module-host of the mpsdk package found for this target
#      (<prefix>/bin/module-host, module-host.exe for Windows),
#   4. in a native build only: module-host on the PATH.
# A program for another platform than the build machine's runs under
# CMAKE_CROSSCOMPILING_EMULATOR, or for Windows under Wine found on the PATH
# or in /usr/lib/wine (Debian keeps wine64 and the 32-bit loader there).

# The platform a program file is built for, from its first bytes:
# "elf-<machine>", "pe-<machine>", "macho-<machine>" (<machine>: x86_64, x86,
# aarch64, or the raw code), "script" for a file starting with #! (and a
# universal macOS program, which is run as it is), else "unknown".
function(_mpsdk_program_platform path result)
  set(platform unknown)
  if(NOT IS_DIRECTORY "${path}" AND EXISTS "${path}")
    file(READ "${path}" head LIMIT 64 HEX)
    if(head MATCHES "^7f454c46")
      string(SUBSTRING "${head}" 36 4 machine) # e_machine, least significant byte first
      set(names 3e00 x86_64 0300 x86 b700 aarch64)
      set(platform "elf-${machine}")
    elseif(head MATCHES "^4d5a" AND head MATCHES "^(........................................................................................................................)(..)(..)(..)(..)")
      # e_lfanew at 0x3c: where the "PE\0\0" signature and the machine start.
      math(EXPR offset "0x${CMAKE_MATCH_5}${CMAKE_MATCH_4}${CMAKE_MATCH_3}${CMAKE_MATCH_2}")
      file(READ "${path}" pe OFFSET ${offset} LIMIT 6 HEX)
      if(pe MATCHES "^50450000(....)")
        set(machine "${CMAKE_MATCH_1}")
        set(names 6486 x86_64 4c01 x86 64aa aarch64)
        set(platform "pe-${machine}")
      endif()
    elseif(head MATCHES "^cffaedfe(........)")
      # A 64-bit Mach-O program: its CPU type follows the magic.
      set(machine "${CMAKE_MATCH_1}")
      set(names 07000001 x86_64 0c000001 aarch64)
      set(platform "macho-${machine}")
    elseif(head MATCHES "^2321" OR head MATCHES "^cafebabe")
      # A script, or a universal macOS program that runs on either processor.
      set(platform script)
    endif()
    if(names)
      list(FIND names "${machine}" at)
      if(at GREATER_EQUAL 0)
        math(EXPR at "${at} + 1")
        list(GET names ${at} name)
        string(REPLACE "${machine}" "${name}" platform "${platform}")
      endif()
    endif()
  endif()
  set(${result} "${platform}" PARENT_SCOPE)
endfunction()

# The platform named by a system name and processor, in the form above;
# "unknown" when the processor is not one of the three.
function(_mpsdk_system_platform system processor result)
  string(TOLOWER "${processor}" processor)
  if(processor MATCHES "^(x86_64|amd64|x64)$")
    set(machine x86_64)
  elseif(processor MATCHES "^(x86|i[3-6]86)$")
    set(machine x86)
  elseif(processor MATCHES "^(aarch64|arm64)$")
    set(machine aarch64)
  else()
    set(${result} unknown PARENT_SCOPE)
    return()
  endif()
  if(system STREQUAL "Windows")
    set(${result} "pe-${machine}" PARENT_SCOPE)
  elseif(system STREQUAL "Darwin")
    set(${result} "macho-${machine}" PARENT_SCOPE)
  else()
    set(${result} "elf-${machine}" PARENT_SCOPE)
  endif()
endfunction()

function(_mpsdk_platform_text platform result)
  if(platform STREQUAL "unknown")
    set(${result} "a platform it cannot tell (not an ELF or PE program, nor a #! script)" PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "^elf-" "Linux " text "${platform}")
  string(REGEX REPLACE "^pe-" "Windows " text "${text}")
  string(REGEX REPLACE "^macho-" "macOS " text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

# The module's platform: this build's target.
function(_mpsdk_target_platform result)
  set(processor "${CMAKE_SYSTEM_PROCESSOR}")
  if(CMAKE_SYSTEM_NAME STREQUAL "Windows" AND CMAKE_SIZEOF_VOID_P)
    # The toolchain's processor name varies (AMD64, x86, i686); the pointer does not.
    if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND NOT processor MATCHES "^(ARM|arm)")
      set(processor x86)
    elseif(CMAKE_SIZEOF_VOID_P EQUAL 8 AND NOT processor MATCHES "^(ARM|arm|aarch)")
      set(processor x86_64)
    endif()
  endif()
  _mpsdk_system_platform("${CMAKE_SYSTEM_NAME}" "${processor}" platform)
  set(${result} "${platform}" PARENT_SCOPE)
endfunction()

# What starts a program of the given platform on the build machine: nothing
# (an empty list) when the machine runs it itself, the emulator otherwise.
# Fails when there is none, saying what to install or set.
function(_mpsdk_runner_for label platform result)
  _mpsdk_system_platform("${CMAKE_HOST_SYSTEM_NAME}" "${CMAKE_HOST_SYSTEM_PROCESSOR}" build_machine)
  if(platform STREQUAL build_machine OR (platform STREQUAL "elf-x86" AND build_machine STREQUAL "elf-x86_64")
     OR (platform STREQUAL "pe-x86" AND build_machine STREQUAL "pe-x86_64"))
    set(${result} "" PARENT_SCOPE)
    return()
  endif()
  if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(${result} "${CMAKE_CROSSCOMPILING_EMULATOR}" PARENT_SCOPE)
    return()
  endif()
  _mpsdk_platform_text("${platform}" text)
  if(platform STREQUAL "pe-x86_64")
    find_program(MPSDK_WINE64 NAMES wine64 wine64-stable PATHS /usr/lib/wine /usr/lib64/wine NO_CMAKE_FIND_ROOT_PATH)
    if(MPSDK_WINE64)
      set(${result} "${MPSDK_WINE64}" PARENT_SCOPE)
      return()
    endif()
    set(install "install 64-bit Wine (Debian: apt-get install wine64, whose loader is /usr/lib/wine/wine64)")
  elseif(platform STREQUAL "pe-x86")
    # The 32-bit loader itself: Debian's wine32 keeps it as /usr/lib/wine/wine.
    find_program(MPSDK_WINE32 NAMES wine wine-stable PATHS /usr/lib/wine /usr/lib32/wine NO_CMAKE_FIND_ROOT_PATH)
    if(MPSDK_WINE32)
      set(${result} "${MPSDK_WINE32}" PARENT_SCOPE)
      return()
    endif()
    set(install "install 32-bit Wine (Debian: dpkg --add-architecture i386; apt-get install wine32:i386, whose loader is /usr/lib/wine/wine)")
  elseif(platform MATCHES "^elf-(.*)$")
    set(install "install qemu-user (qemu-${CMAKE_MATCH_1})")
  else()
    set(install "run the build where ${text} programs run")
  endif()
  message(FATAL_ERROR "${label} VALIDATE: the module is built for ${text}, and so is the module-host that "
    "validates it, but nothing here runs ${text} programs: ${install}, or set CMAKE_CROSSCOMPILING_EMULATOR "
    "to the program that runs them (or build without VALIDATE)")
endfunction()

# Sets result to the command that runs module-host for a module of this
# build's target: the runner (if any), then the program.
#   label         the caller, for messages ("mpsdk_add_module(meter)")
#   in_tree_host  the file of this build's own module-host target, or ""
#   package_host  the package's module-host, or ""
# Fails at configure time when no module-host for the target can be run.
function(_mpsdk_validate_host_command label in_tree_host package_host result)
  _mpsdk_target_platform(target)
  _mpsdk_platform_text("${target}" target_text)
  if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    set(wanted "module-host.exe built for ${target_text}")
  else()
    set(wanted "module-host built for ${target_text}")
  endif()
  string(CONCAT how_to_get "install the mpsdk package built for ${target_text} with its tools and point "
    "CMAKE_PREFIX_PATH at it, or set MPSDK_MODULE_HOST to a ${wanted}")

  if(in_tree_host)
    # Built by this project for its own target.
    _mpsdk_runner_for("${label}" "${target}" runner)
    set(${result} ${runner} "${in_tree_host}" PARENT_SCOPE)
    return()
  endif()

  if(MPSDK_MODULE_HOST)
    set(host "${MPSDK_MODULE_HOST}")
    set(origin "MPSDK_MODULE_HOST (${host})")
  elseif(package_host)
    set(host "${package_host}")
    set(origin "the mpsdk package's module-host (${host})")
  elseif(NOT CMAKE_CROSSCOMPILING)
    find_program(MPSDK_MODULE_HOST_ON_PATH module-host)
    if(NOT MPSDK_MODULE_HOST_ON_PATH)
      message(FATAL_ERROR "${label} VALIDATE: no module-host to validate the module with: ${how_to_get}, "
        "or put module-host on the PATH (or build without VALIDATE)")
    endif()
    set(host "${MPSDK_MODULE_HOST_ON_PATH}")
    set(origin "module-host on the PATH (${host})")
  else()
    # The PATH holds the build machine's programs, not the target's.
    message(FATAL_ERROR "${label} VALIDATE: this cross build for ${target_text} needs a ${wanted} to validate "
      "the module, and the mpsdk package found has none: ${how_to_get} (or build without VALIDATE)")
  endif()

  if(NOT EXISTS "${host}" OR IS_DIRECTORY "${host}")
    message(FATAL_ERROR "${label} VALIDATE: ${origin} is not a file")
  endif()
  _mpsdk_program_platform("${host}" platform)
  if(platform STREQUAL "script" OR target STREQUAL "unknown")
    # A script that starts module-host its own way (under Wine, say) is run
    # as it is; what it validates is checked when it runs.
    set(${result} "${host}" PARENT_SCOPE)
    return()
  endif()
  if(NOT platform STREQUAL target)
    _mpsdk_platform_text("${platform}" platform_text)
    message(FATAL_ERROR "${label} VALIDATE: ${origin} is a program for ${platform_text}, not for ${target_text}: "
      "the validator loads the module into its own process, so it takes a ${wanted}: ${how_to_get}")
  endif()
  _mpsdk_runner_for("${label}" "${target}" runner)
  set(${result} ${runner} "${host}" PARENT_SCOPE)
endfunction()
