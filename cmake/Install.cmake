# Installs the library, its headers, a CMake package and a pkg-config file.

include(CMakePackageConfigHelpers)
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/ZEVCommonUtils)

set_target_properties(ZEVCommonUtils PROPERTIES EXPORT_NAME CommonUtils)
install(TARGETS ZEVCommonUtils EXPORT ZEVCommonUtilsTargets)
install(DIRECTORY include/zev TYPE INCLUDE)
install(EXPORT ZEVCommonUtilsTargets NAMESPACE ZEV:: DESTINATION ${package_dir})

write_basic_package_version_file(ZEVCommonUtilsConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES
  cmake/ZEVCommonUtilsConfig.cmake
  cmake/Libyuv.cmake
  ${PROJECT_BINARY_DIR}/ZEVCommonUtilsConfigVersion.cmake
  DESTINATION ${package_dir})

# The file finds the headers from its own place, so that an installed tree can be moved.
file(RELATIVE_PATH pkgconfig_to_include
  ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/ZEVCommonUtils.pc.in ZEVCommonUtils.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ZEVCommonUtils.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
