# The sources of ToolRun (running the built module-host as a subprocess) for
# this platform, in MODULE_HOST_TOOL_RUN: what every platform shares and the
# platform's own way of starting a program. Included by each test program
# that runs module-host.
if(WIN32)
  set(MODULE_HOST_TOOL_RUN ToolRun.cpp system/ToolRunWindows.cpp)
else()
  set(MODULE_HOST_TOOL_RUN ToolRun.cpp system/ToolRunPosix.cpp)
endif()
list(TRANSFORM MODULE_HOST_TOOL_RUN PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
# Its files include each other by name, from wherever the including program is.
set_source_files_properties(${MODULE_HOST_TOOL_RUN} PROPERTIES INCLUDE_DIRECTORIES ${CMAKE_CURRENT_LIST_DIR})
