# Writes a new module project, ready to build, test and validate:
#
#   cmake -DNAME=meter [-DDRAWING=ON] [-DCLASS=Me-Meter] [-DDIR=meter] \
#         -P <prefix>/lib/cmake/mpsdk/MpsdkNewModule.cmake
#
# NAME    the module's name: the library (meter.so, meter.dll), the CMake
#         project and the start of the C++ class name (MeterGui); letters,
#         digits and _, starting with a letter
# DRAWING ON: a class the host draws (the composited drawing base, with
#         pointer input); otherwise a class that draws nothing
# CLASS   the class identifier the factory creates it by (default My-<Name>)
# DIR     where the project goes (default ./NAME); it must not exist yet or
#         be empty: nothing of a user's is written over
#
# The project has one class with a pin of each kind (text, int, bool), a test
# of its own on the host kit (mpsdk::host) that ctest runs, and the build's
# validate hook (mpsdk_add_module ... VALIDATE). Its README says how to build
# it against this package and cross-build it for Windows.
cmake_minimum_required(VERSION 3.21)

set(usage "usage: cmake -DNAME=meter [-DDRAWING=ON] [-DCLASS=Me-Meter] [-DDIR=meter] -P ${CMAKE_CURRENT_LIST_FILE}")
if(NOT NAME)
  message(FATAL_ERROR "NAME is missing\n${usage}")
endif()
if(NOT NAME MATCHES "^[A-Za-z][A-Za-z0-9_]*$")
  message(FATAL_ERROR "NAME \"${NAME}\" is not a name for a module: letters, digits and _, starting with a letter\n${usage}")
endif()

# meter_level -> MeterLevel: the C++ class is MeterLevelGui.
string(REPLACE "_" ";" words "${NAME}")
set(TITLE "")
foreach(word IN LISTS words)
  if(word STREQUAL "")
    continue()
  endif()
  string(SUBSTRING "${word}" 0 1 first)
  string(SUBSTRING "${word}" 1 -1 rest)
  string(TOUPPER "${first}" first)
  string(APPEND TITLE "${first}${rest}")
endforeach()
string(TOUPPER "${NAME}" UPPER)
set(GUI_CLASS "${TITLE}Gui")
if(NOT CLASS)
  set(CLASS "My-${TITLE}")
endif()
if(CLASS MATCHES "[\"\\\\]" OR NOT CLASS MATCHES "^[ -~]+$")
  message(FATAL_ERROR "CLASS \"${CLASS}\": an identifier of printable ASCII characters without quotes or backslashes")
endif()
set(CLASS_ID "${CLASS}")

if(NOT DIR)
  set(DIR "${NAME}")
endif()
get_filename_component(DIR "${DIR}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
if(EXISTS "${DIR}")
  file(GLOB present "${DIR}/*" "${DIR}/.*")
  if(NOT IS_DIRECTORY "${DIR}" OR present)
    message(FATAL_ERROR "${DIR} already exists and is not an empty folder: nothing written (choose another DIR)")
  endif()
endif()

# The host kit for the test; a drawing class's test reads what it drew from
# the kit's recording drawing context too.
if(DRAWING)
  set(KIND drawing)
  set(TEST_LIBRARIES "mpsdk::host mpsdk::render")
else()
  set(KIND plain)
  set(TEST_LIBRARIES "mpsdk::host")
endif()
set(templates "${CMAKE_CURRENT_LIST_DIR}/new-module")
# The package this script belongs to, for the README's commands.
set(PACKAGE_DIR "${CMAKE_CURRENT_LIST_DIR}")
foreach(part IN ITEMS CMakeLists.txt README.md)
  configure_file("${templates}/${part}.in" "${DIR}/${part}" @ONLY)
endforeach()
configure_file("${templates}/${KIND}/Pins.h.in" "${DIR}/src/${TITLE}Pins.h" @ONLY)
configure_file("${templates}/${KIND}/Gui.h.in" "${DIR}/src/${GUI_CLASS}.h" @ONLY)
configure_file("${templates}/${KIND}/Gui.cpp.in" "${DIR}/src/${GUI_CLASS}.cpp" @ONLY)
configure_file("${templates}/${KIND}/Tests.cpp.in" "${DIR}/tests/${TITLE}Tests.cpp" @ONLY)
message(STATUS "wrote ${DIR}: module ${NAME}, class \"${CLASS_ID}\" (${KIND}); see ${DIR}/README.md")
