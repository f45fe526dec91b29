# mpsdk_add_module(<target> SOURCES <source>... [WHOLE_FRAMEWORK]
#                  [VALIDATE [VALIDATE_CLASS <id>... [VALIDATE_SUBTYPE <n>]] [VALIDATE_LEVEL <1..3>]
#                            [VALIDATE_SEED <n>|RANDOM]])
#
# Makes a plug-in module library from the given sources on the mpsdk
# framework:
#   - a MODULE library without the "lib" prefix (NAME.so, NAME.dll),
#   - compiled with hidden symbols, exporting MP_GetFactory alone: a version
#     script and --no-undefined on Linux, a .def file on Windows that exports
#     the plain name (also on 32-bit, where __stdcall would decorate it), an
#     exported-symbols list for the Mach-O bundle on macOS (untested),
#   - the framework's entry source compiled into the module itself, so the
#     export cannot be dropped by the linker; the module's own sources (with
#     their load-time class registrations) are always linked whole,
#   - the C and C++ runtimes linked statically with MinGW and MSVC, so the
#     library loads with nothing beside it.
# WHOLE_FRAMEWORK links every object of the framework into the module, used or
# not (the drawing bases and the colour tables built at load included), for a
# module that ships the framework in full; without it the linker takes only
# what the module uses. Needs CMake 3.24.
# VALIDATE runs `module-host validate` on the module after each build, with a
# module-host built for the module's platform: the target module-host of this
# build, else the program named by MPSDK_MODULE_HOST, else the module-host of
# the mpsdk package found (<prefix>/bin/module-host; module-host.exe for
# Windows), else, in a native build, module-host on the PATH. A module built
# for another platform than the build machine's is validated under
# CMAKE_CROSSCOMPILING_EMULATOR, or for Windows under Wine (wine64 for 64-bit,
# the 32-bit loader for 32-bit, on the PATH or in /usr/lib/wine). Where no
# such module-host can be run, configuring fails and says what to install or
# set (see MpsdkValidateHost.cmake). Without VALIDATE_CLASS the module-host
# validates every class it finds; VALIDATE_CLASS <id>... names the classes to
# check, each validated in a run of its own and named in the build's output
# (sub-type 2 unless VALIDATE_SUBTYPE says otherwise). A module that fails
# validation fails its build, with the report; so does a run that checked
# nothing (no check passed). Off by default. The random
# traffic uses the fixed seed 1, so a build fails or passes the same way each
# time; VALIDATE_SEED <n> picks another, VALIDATE_SEED RANDOM a new one each
# build (printed in the report).
#
# Without a build type (single-configuration generators), the module is
# compiled optimised, as in a Release build.
#
# The function needs the target mpsdk::framework: from find_package(mpsdk) or
# from add_subdirectory of the framework's source tree.

function(mpsdk_add_module target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "VALIDATE;WHOLE_FRAMEWORK" "VALIDATE_SUBTYPE;VALIDATE_LEVEL;VALIDATE_SEED"
                        "SOURCES;VALIDATE_CLASS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "mpsdk_add_module(${target}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "mpsdk_add_module(${target}): SOURCES names no source")
  endif()
  if(NOT TARGET mpsdk::framework)
    message(FATAL_ERROR "mpsdk_add_module(${target}): mpsdk::framework is missing: "
                        "find_package(mpsdk CONFIG REQUIRED) or add_subdirectory the framework first")
  endif()
  get_target_property(files mpsdk::framework MPSDK_MODULE_FILES_DIR)
  if(NOT files OR NOT EXISTS "${files}/ModuleEntry.cpp")
    message(FATAL_ERROR "mpsdk_add_module(${target}): the framework's entry source is missing (${files})")
  endif()

  add_library(${target} MODULE ${arg_SOURCES} "${files}/ModuleEntry.cpp")
  # A project that names no build type gets no optimisation from CMake at
  # all; its module is then compiled as a Release build compiles it (this
  # target only: nothing is set for the rest of the project).
  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(NOT multi_config AND NOT CMAKE_BUILD_TYPE)
    if(MSVC)
      target_compile_options(${target} PRIVATE /O2 /Ob2)
    else()
      target_compile_options(${target} PRIVATE -O3)
    endif()
    target_compile_definitions(${target} PRIVATE NDEBUG)
  endif()
  if(arg_WHOLE_FRAMEWORK)
    if(CMAKE_VERSION VERSION_LESS 3.24)
      message(FATAL_ERROR "mpsdk_add_module(${target}): WHOLE_FRAMEWORK needs CMake 3.24 or later")
    endif()
    target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,mpsdk::framework>")
  else()
    target_link_libraries(${target} PRIVATE mpsdk::framework)
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")

  if(WIN32)
    # The export by its plain name only.
    target_sources(${target} PRIVATE "${files}/exports.def")
    if(MINGW)
      target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
      if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        # The .def names MP_GetFactory; the object has the __stdcall name
        # _MP_GetFactory@4. Link the two quietly (the linker warns otherwise).
        target_link_options(${target} PRIVATE -Wl,--enable-stdcall-fixup)
      endif()
    endif()
  elseif(APPLE)
    # A Mach-O bundle (what a MODULE library is there) exporting the names in
    # the list alone: _MP_GetFactory, the C name with its leading underscore.
    # Not built or run by any suite here.
    target_link_options(${target} PRIVATE "-Wl,-exported_symbols_list,${files}/exports.exp")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${files}/exports.exp")
  elseif(UNIX)
    # Hidden visibility hides the module's code; the version script also hides
    # template instantiations from the standard library headers.
    target_link_options(${target} PRIVATE "-Wl,--version-script=${files}/exports.map")
    if(NOT MPSDK_SANITIZE)
      # Every name the module uses must be resolved when it is linked. (Not in
      # the project's sanitizer build: clang links the sanitizers' runtime into
      # the program that loads the module, not into the module.)
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${files}/exports.map")
  endif()

  if(arg_VALIDATE)
    # At the end of the directory, when a module-host target defined later
    # in the same project exists too. The settings travel in a file (the
    # class identifiers hold spaces, and there may be several).
    set(content "")
    foreach(name CLASS SUBTYPE LEVEL SEED)
      string(APPEND content "set(${name} [==[${arg_VALIDATE_${name}}]==])\n")
    endforeach()
    set_property(TARGET ${target} PROPERTY MPSDK_VALIDATE_SETTINGS "${content}")
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _mpsdk_validate_after_build [[${target}]])")
  endif()
endfunction()

include("${CMAKE_CURRENT_LIST_DIR}/MpsdkValidateHost.cmake")

# Runs `module-host validate MODULE` after each build of the module, with the
# module-host that _mpsdk_validate_host_command chooses for its platform.
function(_mpsdk_validate_after_build target)
  set(in_tree_host "")
  if(TARGET module-host)
    set(in_tree_host "$<TARGET_FILE:module-host>")
    add_dependencies(${target} module-host)
  endif()
  set(package_host "")
  if(NOT TARGET module-host)
    get_target_property(package_host mpsdk::framework MPSDK_MODULE_HOST)
    if(NOT package_host)
      set(package_host "")
    endif()
  endif()
  _mpsdk_validate_host_command("mpsdk_add_module(${target})" "${in_tree_host}" "${package_host}" host)
  get_target_property(content ${target} MPSDK_VALIDATE_SETTINGS)
  string(APPEND content "set(HOST [==[${host}]==])\nset(MODULE [==[$<TARGET_FILE:${target}>]==])\n")
  set(settings "${CMAKE_CURRENT_BINARY_DIR}/${target}-validate-$<CONFIG>.cmake")
  file(GENERATE OUTPUT "${settings}" CONTENT "${content}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} "-DSETTINGS=${settings}"
            -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/MpsdkValidateModule.cmake"
    VERBATIM)
endfunction()
