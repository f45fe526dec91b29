# cmake -DBINARY_DIR=<build tree> -DTARGET=<target> -DFILE=<its output> [-DCONFIG=<c>] -P BuildAgain.cmake
# Builds the target from scratch (its output removed first), so its
# post-build steps run on every call.
file(REMOVE "${FILE}")
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BINARY_DIR}" --target "${TARGET}" --config "${CONFIG}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building ${TARGET} failed")
endif()
