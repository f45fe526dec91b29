# How each folder of the framework defines its part (the project's own
# helper; not installed).
#
#   mpsdk_framework_part(<name> [SOURCES <file>...] [HEADERS <file>...] [USES <part>...])
#
# makes mpsdk_<name>, an OBJECT library of the folder's sources, compiled as
# every part of the framework is (position-independent, hidden symbols, the
# static runtimes modules use, the project's warnings), linking the parts it
# USES (their names without mpsdk_: interfaces, platform, ...), and declares
# the folder its layer (MpsdkLayers.cmake): a file of the folder includes
# headers of those parts only. mpsdk::framework gathers the parts into one
# static library. HEADERS are the folder's headers a module developer includes; they
# are installed under include/mpsdk/<name>/ and each is compiled on its own by
# the tests. Every part is listed in the global property MPSDK_FRAMEWORK_PARTS.

# Compiles target as the framework's parts are compiled; it links the given
# targets publicly (and reaches the framework's headers as <mpsdk/...>).
function(mpsdk_part_properties target)
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_link_libraries(${target} PUBLIC ${ARGN} PRIVATE mpsdk_warnings)
endfunction()

function(mpsdk_framework_part name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;HEADERS;USES")
  set(target mpsdk_${name})
  list(TRANSFORM arg_USES PREPEND mpsdk_)
  if(arg_SOURCES)
    add_library(${target} OBJECT ${arg_SOURCES})
    mpsdk_part_properties(${target} ${arg_USES})
    set_property(GLOBAL APPEND PROPERTY MPSDK_FRAMEWORK_PARTS ${target})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${arg_USES})
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  mpsdk_layer(${target} ${folder})
  list(TRANSFORM arg_HEADERS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set_property(TARGET ${target} PROPERTY MPSDK_PUBLIC_HEADERS ${arg_HEADERS})
  set_property(GLOBAL APPEND PROPERTY MPSDK_PUBLIC_HEADER_PARTS ${target})
endfunction()
