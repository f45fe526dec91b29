# Builds TARGET in BUILD_DIR after touching SOURCE, so that the compiler runs
# and its notes show in the output, however often the test runs.
#   cmake -DBUILD_DIR=... -DTARGET=... -DSOURCE=... [-DCONFIG=...] -P build_fresh.cmake
file(TOUCH ${SOURCE})
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET} --config ${CONFIG}
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building ${TARGET} failed")
endif()
