# What `cmake --install` puts under the prefix: the shared library with its
# soname, the public headers under include/scx/, a pkg-config file, a CMake
# package giving Scx::ScxApiN, and the example host.
include(CMakePackageConfigHelpers)

set(SCX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Scx)

install(TARGETS ScxApiN EXPORT ScxTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES include/ScxApi.h include/CMApi.h include/ScxExport.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/scx)
install(TARGETS scx RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(EXPORT ScxTargets NAMESPACE Scx:: DESTINATION ${SCX_CMAKE_DIR})
configure_package_config_file(cmake/ScxConfig.cmake.in ${CMAKE_BINARY_DIR}/ScxConfig.cmake
  INSTALL_DESTINATION ${SCX_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/ScxConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/ScxConfig.cmake ${CMAKE_BINARY_DIR}/ScxConfigVersion.cmake
  DESTINATION ${SCX_CMAKE_DIR})

# The prefix is found from the file's own place, so that an install under
# another prefix than the configured one (cmake --install --prefix) still
# names the right directories.
if(IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR})
  message(FATAL_ERROR "an absolute library directory leaves scx.pc without a prefix; give it relative to the prefix")
endif()
file(RELATIVE_PATH SCX_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" SCX_PC_TO_PREFIX "${SCX_PC_TO_PREFIX}")
configure_file(cmake/scx.pc.in ${CMAKE_BINARY_DIR}/scx.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/scx.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
