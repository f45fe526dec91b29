# cmake -DSOURCE_DIR=<tree> -DWORK=<scratch folder> -P ValidateRunTests.cmake
# The validate hook's run after a build (cmake/MpsdkValidateModule.cmake),
# with a stand-in module-host (FakeModuleHost.cmake) that answers as each
# case says: what the build is told, whether it fails, and the arguments
# each run of module-host was given.

cmake_minimum_required(VERSION 3.21)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(fake "${CMAKE_CURRENT_LIST_DIR}/FakeModuleHost.cmake")

# name | mode | classes (,-separated) | sub-type | "ok" or "failed" | output (regex) | arguments logged (regex)
set(cases
  "a run that printed nothing and answered 0|silent|||failed|checked nothing \\(exit status 0, no summary line\\): .*FakeModuleHost.cmake validated no part of the module. is it a module-host for the module's platform\\?|^ <validate> <[^>]*meter.dll> <--seed> <1>\n$"
  "a run that skipped every check|skipped|||failed|SKIP .objects..*checked nothing \\(exit status 0, 0 passed, 0 failed, 17 skipped\\)|"
  "a failing run shows its report|failing|Me-Meter|3|failed|FAIL .pins. onPinUpdate\\(0, 0\\) crashed.*module-host validate [^\n]*meter.dll --class \"Me-Meter\" failed \\(1\\)|"
  "no class named: one run, no --class|passing|||ok|-- module-host validate [^\n]*meter.dll: 5 passed, 0 failed, 1 skipped\n|^ <validate> <[^>]*meter.dll> <--seed> <1>\n$"
  "each class named runs and is named|passing|Me-Meter,Me-Plain Knob|3|ok|meter.dll --class \"Me-Meter\": 5 passed, 0 failed, 1 skipped\n[^\n]*meter.dll --class \"Me-Plain Knob\": 5 passed, 0 failed, 1 skipped\n|^ <validate> <[^>]*meter.dll> <--class> <Me-Meter> <--subtype> <3> <--seed> <1>\n <validate> <[^>]*meter.dll> <--class> <Me-Plain Knob> <--subtype> <3> <--seed> <1>\n$"
  "the second class fails after the first passed|failing|Me-Meter,Me-Plain Knob||failed|--class \"Me-Meter\" failed|^ <validate>[^\n]*Me-Meter[^\n]*\n$"
  "a report with Windows line ends|crlf|||ok|meter.dll: 5 passed, 0 failed, 1 skipped\n|"
  "no class named: each class the module-host found is told, then the total|classes|||ok|meter.dll: class \"Me-Meter\" .sub-type 2.: 30 passed, 0 failed, 2 skipped\n[^\n]*meter.dll: class \"Me-Knob\" .sub-type 2.: 4 passed, 0 failed, 0 skipped\n[^\n]*meter.dll: 34 passed, 0 failed, 2 skipped\n|"
  "a class named: its total alone|classes|Me-Meter||ok|meter.dll --class \"Me-Meter\": 34 passed, 0 failed, 2 skipped\n$|"
)

set(failures 0)
set(number 0)
foreach(entry IN LISTS cases)
  math(EXPR number "${number} + 1")
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 mode)
  list(GET fields 2 classes)
  list(GET fields 3 subtype)
  list(GET fields 4 outcome)
  list(GET fields 5 expected)
  list(GET fields 6 logged)
  string(REPLACE "," ";" classes "${classes}")
  set(log "${WORK}/${number}.log")
  set(settings "${WORK}/${number}.cmake")
  file(WRITE "${settings}"
    "set(HOST [==[${CMAKE_COMMAND};-DMODE=${mode};-DLOG=${log};-P;${fake}]==])\n"
    "set(MODULE [==[${WORK}/meter.dll]==])\n"
    "set(CLASS [==[${classes}]==])\nset(SUBTYPE [==[${subtype}]==])\nset(LEVEL [==[]==])\nset(SEED [==[]==])\n")
  file(WRITE "${log}" "")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSETTINGS=${settings} -P "${SOURCE_DIR}/cmake/MpsdkValidateModule.cmake"
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
  string(REGEX REPLACE "\n  +" " " flat "${out}")
  file(READ "${log}" arguments)
  if(status EQUAL 0)
    set(got ok)
  else()
    set(got failed)
  endif()
  if(got STREQUAL outcome AND flat MATCHES "${expected}" AND arguments MATCHES "${logged}")
    message("ok      ${name}")
  else()
    message("FAILED  ${name}: expected ${outcome} with\n  ${expected}\n  arguments ${logged}\n"
      "got ${got}:\n${out}arguments:\n${arguments}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of ${number} cases failed")
endif()
message("${number} cases passed")
