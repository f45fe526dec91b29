# How each folder of the framework defines its part (the project's own
# helper; not installed).
#
#   mpsdk_framework_part(<name> [SOURCES <file>...] [HEADERS <file>...])
#
# makes mpsdk_<name>, an OBJECT library of the folder's sources, compiled as
# every part of the framework is (position-independent, hidden symbols, the
# static runtimes modules use, the project's warnings), using
# mpsdk::interfaces. mpsdk::framework gathers the parts into one static
# library. HEADERS are the folder's headers a module developer includes; they
# are installed under include/mpsdk/<name>/ and each is compiled on its own by
# the tests. Every part is listed in the global property MPSDK_FRAMEWORK_PARTS.

function(mpsdk_part_properties target)
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
  target_link_libraries(${target} PUBLIC mpsdk_interfaces PRIVATE textfile_warnings)
endfunction()

function(mpsdk_framework_part name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;HEADERS")
  set(target mpsdk_${name})
  if(arg_SOURCES)
    add_library(${target} OBJECT ${arg_SOURCES})
    mpsdk_part_properties(${target})
    set_property(GLOBAL APPEND PROPERTY MPSDK_FRAMEWORK_PARTS ${target})
  else()
    add_library(${target} INTERFACE)
  endif()
  list(TRANSFORM arg_HEADERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set_property(TARGET ${target} PROPERTY MPSDK_PUBLIC_HEADERS ${arg_HEADERS})
  set_property(GLOBAL APPEND PROPERTY MPSDK_PUBLIC_HEADER_PARTS ${target})
endfunction()
