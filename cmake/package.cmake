# The CMake package and the pkg-config file of an installed kit. Every library's own install
# rule (zb_install) puts it into the export set zembrixTargets.
include(CMakePackageConfigHelpers)

install(EXPORT zembrixTargets NAMESPACE zembrix:: DESTINATION ${ZB_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/zembrixConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zembrixConfig.cmake
  INSTALL_DESTINATION ${ZB_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zembrixConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zembrixConfig.cmake ${PROJECT_BINARY_DIR}/zembrixConfigVersion.cmake
  DESTINATION ${ZB_INSTALL_CMAKEDIR})

# For hosts of the plain libraries (core, types, calib, version) that do not use CMake. The
# prefix is found from the file's own place, so an installed tree may be moved.
file(RELATIVE_PATH zb_pc_to_prefix /prefix/${ZB_INSTALL_PKGCONFIGDIR} /prefix)
string(REGEX REPLACE "/$" "" zb_pc_to_prefix "${zb_pc_to_prefix}")
set(zb_pc_dl_flag "")
if(CMAKE_DL_LIBS)
  set(zb_pc_dl_flag -l${CMAKE_DL_LIBS})
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/zembrix.pc.in ${PROJECT_BINARY_DIR}/zembrix.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zembrix.pc DESTINATION ${ZB_INSTALL_PKGCONFIGDIR})
