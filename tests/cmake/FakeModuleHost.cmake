# cmake -DMODE=<mode> -DLOG=<file> -P FakeModuleHost.cmake validate MODULE [ARGUMENT]...
# A stand-in for module-host in the validate hook's tests: appends its
# arguments as one line to LOG and answers as MODE says:
#   silent     nothing, exit status 0 (a Linux module-host under Wine did this)
#   skipped    a summary with nothing passed, exit status 0
#   passing    a passing report, exit status 0
#   crlf       the same with Windows line ends
#   classes    a passing report of two classes, each with its line, and the total
#   failing    a report with a failure, exit status 1
cmake_minimum_required(VERSION 3.21)
set(arguments "")
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 5 ${last})
  string(APPEND arguments " <${CMAKE_ARGV${i}}>")
endforeach()
file(APPEND "${LOG}" "${arguments}\n")

function(say)
  string(CONCAT text ${ARGV})
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append "${text}")
endfunction()
if(MODE STREQUAL "skipped")
  say("SKIP [objects] all: no class named\n0 passed, 0 failed, 17 skipped\n")
elseif(MODE STREQUAL "passing")
  say("PASS [library] loads\nseed 1\n5 passed, 0 failed, 1 skipped\n")
elseif(MODE STREQUAL "crlf")
  say("PASS [library] loads\r\nseed 1\r\n5 passed, 0 failed, 1 skipped\r\n")
elseif(MODE STREQUAL "classes")
  say("class \"Me-Meter\" (sub-type 2), level 2, seed 1\nPASS [objects] a new object counts 1\n"
      "class \"Me-Meter\" (sub-type 2): 30 passed, 0 failed, 2 skipped\n"
      "class \"Me-Knob\" (sub-type 2): 4 passed, 0 failed, 0 skipped\nseed 1\n34 passed, 0 failed, 2 skipped\n")
elseif(MODE STREQUAL "failing")
  say("FAIL [pins] onPinUpdate(0, 0) crashed\n3 passed, 1 failed, 0 skipped\n")
  message(FATAL_ERROR "failed")
endif()
