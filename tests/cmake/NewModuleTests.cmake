# cmake -DSOURCE_DIR=<tree> -DWORK=<scratch folder> -P NewModuleTests.cmake
# What MpsdkNewModule.cmake writes, and what it refuses: each case runs the
# script in a cmake process of its own in a scratch folder, then checks the
# outcome, its message and the files. (Building and testing what it writes
# is the SDK suite's part: it needs the installed package.)
cmake_minimum_required(VERSION 3.21)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/empty-folder" "${WORK}/taken")
file(WRITE "${WORK}/taken/notes.txt" "a user's own file\n")
set(script "${SOURCE_DIR}/cmake/MpsdkNewModule.cmake")

# name | arguments (,-separated) | "ok" or "refused" | output (regex) | files that must exist (,-separated)
set(cases
  "a plain module|-DNAME=meter|ok|wrote .*/meter: module meter, class \"My-Meter\" \\(plain\\)|meter/CMakeLists.txt,meter/README.md,meter/src/MeterPins.h,meter/src/MeterGui.h,meter/src/MeterGui.cpp,meter/tests/MeterTests.cpp"
  "a drawing module, its words joined into the class name|-DNAME=bar_meter,-DDRAWING=ON,-DCLASS=Me-Bar|ok|class \"Me-Bar\" \\(drawing\\)|bar_meter/src/BarMeterGui.cpp,bar_meter/tests/BarMeterTests.cpp"
  "into an empty folder that exists|-DNAME=knob,-DDIR=empty-folder|ok|wrote .*/empty-folder|empty-folder/src/KnobGui.h"
  "never into a folder that holds something|-DNAME=knob,-DDIR=taken|refused|taken already exists and is not an empty folder: nothing written|taken/notes.txt"
  "no name|-DDRAWING=ON|refused|NAME is missing|"
  "a name that is no identifier|-DNAME=9-lives|refused|NAME \"9-lives\" is not a name for a module|"
  "a class identifier with a quote|-DNAME=quoted,-DCLASS=Me-\"Q\"|refused|CLASS \"Me-\"Q\"\": an identifier of printable ASCII characters|"
)

set(failures 0)
set(number 0)
foreach(entry IN LISTS cases)
  math(EXPR number "${number} + 1")
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 arguments)
  list(GET fields 2 outcome)
  list(GET fields 3 expected)
  list(GET fields 4 files)
  string(REPLACE "," ";" arguments "${arguments}")
  string(REPLACE "," ";" files "${files}")
  execute_process(COMMAND ${CMAKE_COMMAND} ${arguments} -P "${script}" WORKING_DIRECTORY "${WORK}"
    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
  string(REGEX REPLACE "\n  +" " " flat "${out}")
  if(status EQUAL 0)
    set(got ok)
  else()
    set(got refused)
  endif()
  set(missing "")
  foreach(file IN LISTS files)
    if(NOT EXISTS "${WORK}/${file}")
      list(APPEND missing "${file}")
    endif()
  endforeach()
  if(got STREQUAL outcome AND flat MATCHES "${expected}" AND NOT missing)
    message("ok      ${name}")
  else()
    message("FAILED  ${name}: expected ${outcome} with\n  ${expected}\ngot ${got}, missing files: ${missing}\n${out}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

# The user's file in the folder that was refused is as it was, alone.
file(READ "${WORK}/taken/notes.txt" notes)
file(GLOB taken RELATIVE "${WORK}/taken" "${WORK}/taken/*")
if(NOT notes STREQUAL "a user's own file\n" OR NOT taken STREQUAL "notes.txt")
  message("FAILED  the refused folder was changed: ${taken}")
  math(EXPR failures "${failures} + 1")
endif()
# What it writes holds no template markers left unreplaced.
file(GLOB_RECURSE written "${WORK}/meter/*" "${WORK}/bar_meter/*")
foreach(file IN LISTS written)
  file(STRINGS "${file}" marked REGEX "@[A-Z_]+@")
  if(marked)
    message("FAILED  ${file} keeps a template marker: ${marked}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} checks failed")
endif()
message("${number} cases passed")
