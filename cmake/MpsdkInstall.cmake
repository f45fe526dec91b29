# Install rules and the package: find_package(mpsdk CONFIG REQUIRED) gives
# mpsdk::interfaces, mpsdk::framework, mpsdk::host, mpsdk::render,
# mpsdk::compat (the mpsdk 1.0 paths) and mpsdk_add_module().
#
#   <prefix>/include/mpsdk/...                 the headers, as <mpsdk/FOLDER/NAME.h>
#   <prefix>/lib/libmpsdk.a (mpsdk.lib)        the framework
#   <prefix>/lib/libmpsdk_host.a               the host kit
#   <prefix>/lib/libmpsdk_render.a             the kit's drawing contexts (checked, recording)
#   <prefix>/share/mpsdk/                      entry source and export files
#   <prefix>/lib/cmake/mpsdk/                  package config, version, targets, function,
#                                              the new-module script and its templates
#   <prefix>/lib/cmake/mpsdk/toolchains/       cross-build toolchain files
#   <prefix>/lib/mpsdk/textfile.so (.dll)      the textfile module, when built
#   <prefix>/include/textfile/TextFilePins.h   its class and pins, for hosts

include(CMakePackageConfigHelpers)

set(MPSDK_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/mpsdk)
set(MPSDK_MODULE_FILES_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/mpsdk)
# Where the package's module-host is, when it was built with it: the one that
# validates modules built against this package (mpsdk_add_module VALIDATE).
set(MPSDK_MODULE_HOST_INSTALL_PATH ${CMAKE_INSTALL_BINDIR}/module-host${CMAKE_EXECUTABLE_SUFFIX})

# Each part's headers (see mpsdk_framework_part), and the headers kept at
# their mpsdk 1.0 paths.
get_property(header_parts GLOBAL PROPERTY MPSDK_PUBLIC_HEADER_PARTS)
foreach(part IN LISTS header_parts)
  get_target_property(part_headers ${part} MPSDK_PUBLIC_HEADERS)
  foreach(header IN LISTS part_headers)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${header})
    get_filename_component(folder ${relative} DIRECTORY)
    install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${folder} COMPONENT mpsdk)
  endforeach()
endforeach()
get_target_property(compat_headers mpsdk_compat MPSDK_COMPAT_HEADERS)
foreach(header IN LISTS compat_headers)
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/compat/mpsdk/${header}
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/mpsdk/${folder} COMPONENT mpsdk)
endforeach()

# The host kit's headers, as <mpsdk/host/NAME.h>, and its drawing contexts
# as <mpsdk/render/NAME.h>.
get_target_property(host_headers mpsdk_host MPSDK_PUBLIC_HEADERS)
install(FILES ${host_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/mpsdk/host COMPONENT mpsdk)
get_target_property(render_headers mpsdk_render MPSDK_PUBLIC_HEADERS)
install(FILES ${render_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/mpsdk/render COMPONENT mpsdk)

install(TARGETS mpsdk_interfaces mpsdk_compat mpsdk_framework mpsdk_host mpsdk_render EXPORT mpsdkTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT mpsdk
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT mpsdkTargets NAMESPACE mpsdk:: DESTINATION ${MPSDK_CMAKE_INSTALL_DIR} COMPONENT mpsdk)

install(FILES
  ${PROJECT_SOURCE_DIR}/mpsdk/factory/ModuleEntry.cpp
  ${PROJECT_SOURCE_DIR}/mpsdk/factory/exports.map
  ${PROJECT_SOURCE_DIR}/mpsdk/factory/exports.def
  ${PROJECT_SOURCE_DIR}/mpsdk/factory/exports.exp
  DESTINATION ${MPSDK_MODULE_FILES_INSTALL_DIR} COMPONENT mpsdk)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/mpsdkConfig.cmake.in
  ${PROJECT_BINARY_DIR}/mpsdkConfig.cmake
  INSTALL_DESTINATION ${MPSDK_CMAKE_INSTALL_DIR}
  PATH_VARS MPSDK_MODULE_FILES_INSTALL_DIR MPSDK_MODULE_HOST_INSTALL_PATH)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/mpsdkConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/mpsdkConfig.cmake
  ${PROJECT_BINARY_DIR}/mpsdkConfigVersion.cmake
  ${PROJECT_SOURCE_DIR}/cmake/MpsdkAddModule.cmake
  ${PROJECT_SOURCE_DIR}/cmake/MpsdkValidateModule.cmake
  ${PROJECT_SOURCE_DIR}/cmake/MpsdkValidateHost.cmake
  ${PROJECT_SOURCE_DIR}/cmake/MpsdkNewModule.cmake
  DESTINATION ${MPSDK_CMAKE_INSTALL_DIR} COMPONENT mpsdk)
# The templates MpsdkNewModule.cmake writes a new module project from.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/cmake/new-module DESTINATION ${MPSDK_CMAKE_INSTALL_DIR} COMPONENT mpsdk)

# The toolchain files, for building one's own module for Windows (32- and
# 64-bit, mingw-w64) and for Linux on aarch64:
#   cmake -DCMAKE_TOOLCHAIN_FILE=<prefix>/lib/cmake/mpsdk/toolchains/mingw-w64.cmake ...
install(FILES
  ${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
  ${PROJECT_SOURCE_DIR}/cmake/mingw-w64-i686.cmake
  ${PROJECT_SOURCE_DIR}/cmake/aarch64-linux-gnu.cmake
  DESTINATION ${MPSDK_CMAKE_INSTALL_DIR}/toolchains COMPONENT mpsdk)

# The project's own programs, when built: the module and the command-line host.
if(TARGET textfile AND MPSDK_BUILD_TEXTFILE)
  install(TARGETS textfile LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/mpsdk COMPONENT textfile)
  install(FILES ${PROJECT_SOURCE_DIR}/textfile/include/textfile/TextFilePins.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/textfile COMPONENT textfile)
endif()
if(TARGET module-host AND MPSDK_BUILD_TOOLS)
  install(TARGETS module-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
endif()
