# Runs after a module's build (mpsdk_add_module ... VALIDATE):
#   cmake -DHOST=<module-host command> -DMODULE=<module file>
#         [-DCLASS=<class identifier> -DSUBTYPE=<n>] [-DLEVEL=<1..3>] [-DSEED=<n>|RANDOM]
#         -P MpsdkValidateModule.cmake
# Validates the module with `module-host validate` when the host program lists
# that command in its help; a host without it leaves the build alone. A
# module that fails fails the build, with the validator's report.

execute_process(COMMAND ${HOST} --help OUTPUT_VARIABLE help ERROR_VARIABLE help RESULT_VARIABLE status)
if(NOT help MATCHES "\n +validate ")
  message(STATUS "module-host has no validate command: ${MODULE} not validated")
  return()
endif()
set(arguments "")
if(CLASS)
  list(APPEND arguments --class "${CLASS}")
  if(SUBTYPE)
    list(APPEND arguments --subtype "${SUBTYPE}")
  endif()
endif()
if(LEVEL)
  list(APPEND arguments --level "${LEVEL}")
endif()
if(SEED MATCHES "^[0-9]+$")
  list(APPEND arguments --seed "${SEED}")
endif()
execute_process(COMMAND ${HOST} validate ${MODULE} ${arguments}
  OUTPUT_VARIABLE report ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message("${report}${errors}")
  message(FATAL_ERROR "module-host validate ${MODULE} failed (${status})")
endif()
string(REGEX MATCH "[0-9]+ passed, 0 failed[^\n]*" summary "${report}")
message(STATUS "module-host validate ${MODULE}: ${summary}")
