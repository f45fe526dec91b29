# Runs after a module's build (mpsdk_add_module ... VALIDATE):
#   cmake -DSETTINGS=<file> -P MpsdkValidateModule.cmake
# The settings file sets HOST (the command that starts module-host: a runner
# such as Wine, if any, then the program), MODULE (the module file), CLASS
# (the classes to check, a list; empty: every class the module-host finds),
# SUBTYPE, LEVEL and SEED (<n> or RANDOM; empty: 1).
#
# Each class is validated by a run of its own, named in the build's output
# with its result. The build fails with the validator's report when a run
# fails, and also when a run answers success without having checked anything
# (no "N passed" with N above 0): a module-host that cannot load the module,
# a program for another platform, or a wrapper that ran nothing.

cmake_minimum_required(VERSION 3.21)
include("${SETTINGS}")
if(SEED STREQUAL "")
  set(SEED 1)
endif()
set(common "")
if(LEVEL)
  list(APPEND common --level "${LEVEL}")
endif()
if(SEED MATCHES "^[0-9]+$")
  list(APPEND common --seed "${SEED}")
endif()

# One run: validate with the given arguments; fails the build unless it
# checked something and failed nothing. Its total ("N passed, N failed, N
# skipped", the last such line) is told; a run without a class named also
# tells each class's own line (`class "X" (sub-type N): N passed, ...`).
function(_mpsdk_validate_run name)
  execute_process(COMMAND ${HOST} validate "${MODULE}" ${ARGN} ${common}
    OUTPUT_VARIABLE report ERROR_VARIABLE errors RESULT_VARIABLE status)
  string(REPLACE "\r" "" report "${report}")
  set(total "")
  set(classes "")
  string(REPLACE ";" "\\;" lines "${report}")
  string(REPLACE "\n" ";" lines "${lines}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9]+ passed, [0-9]+ failed")
      set(total "${line}")
    elseif(line MATCHES "^class .*: [0-9]+ passed, [0-9]+ failed")
      list(APPEND classes "${line}")
    endif()
  endforeach()
  set(checked 0)
  if(total MATCHES "^([0-9]+) passed, ")
    set(checked ${CMAKE_MATCH_1})
  endif()
  if(NOT status EQUAL 0)
    message("${report}${errors}")
    message(FATAL_ERROR "module-host validate ${name} failed (${status})")
  endif()
  if(checked EQUAL 0)
    message("${report}${errors}")
    if(total STREQUAL "")
      set(total "no summary line")
    endif()
    list(JOIN HOST " " command)
    message(FATAL_ERROR "module-host validate ${name} checked nothing (exit status 0, ${total}): "
      "${command} validated no part of the module; is it a module-host for the module's platform?")
  endif()
  if(NOT ARGN)
    foreach(line IN LISTS classes)
      message(STATUS "module-host validate ${name}: ${line}")
    endforeach()
  endif()
  message(STATUS "module-host validate ${name}: ${total}")
endfunction()

if(CLASS)
  foreach(class IN LISTS CLASS)
    set(subtype "")
    if(SUBTYPE)
      set(subtype --subtype "${SUBTYPE}")
    endif()
    _mpsdk_validate_run("${MODULE} --class \"${class}\"" --class "${class}" ${subtype})
  endforeach()
else()
  _mpsdk_validate_run("${MODULE}")
endif()
