# Runs after a module's build (mpsdk_add_module ... VALIDATE):
#   cmake -DHOST=<module-host command> -DMODULE=<module file> -P MpsdkValidateModule.cmake
# Validates the module with `module-host validate` when the host program lists
# that command in its help; a host without it leaves the build alone.

execute_process(COMMAND ${HOST} --help OUTPUT_VARIABLE help ERROR_VARIABLE help RESULT_VARIABLE status)
if(NOT help MATCHES "\n +validate ")
  message(STATUS "module-host has no validate command: ${MODULE} not validated")
  return()
endif()
execute_process(COMMAND ${HOST} validate ${MODULE} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "module-host validate ${MODULE} failed (${status})")
endif()
