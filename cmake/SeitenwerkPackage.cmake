# Installs the engine for other programs: its libraries, their headers under include/seitenwerk/
# (with the umbrella header seitenwerk/seitenwerk.h), the CMake package Seitenwerk with the
# target Seitenwerk::Seitenwerk, and seitenwerk.pc for pkg-config.
include(CMakePackageConfigHelpers)

get_property(engine_folders GLOBAL PROPERTY SEITENWERK_ENGINE_FOLDERS)
set(engine_targets)
set(pc_libs)
foreach(folder IN LISTS engine_folders)
  string(REPLACE "/" "_" name "${folder}")
  list(APPEND engine_targets sw_${name})
  # A static library comes before the ones it uses: the reverse of the order they were made in.
  list(PREPEND pc_libs "-lseitenwerk_${name}")
  install(DIRECTORY ${Seitenwerk_SOURCE_DIR}/${folder}/
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/seitenwerk/${folder}
    FILES_MATCHING PATTERN "*.h")
endforeach()
list(JOIN pc_libs " " SEITENWERK_PC_LIBS)

install(TARGETS ${engine_targets} sw_platform sw_seitenwerk EXPORT SeitenwerkTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${Seitenwerk_SOURCE_DIR}/include/seitenwerk/seitenwerk.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/seitenwerk)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Seitenwerk)
install(EXPORT SeitenwerkTargets NAMESPACE Seitenwerk:: DESTINATION ${package_dir})
configure_package_config_file(${Seitenwerk_SOURCE_DIR}/cmake/SeitenwerkConfig.cmake.in
  ${Seitenwerk_BINARY_DIR}/SeitenwerkConfig.cmake INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${Seitenwerk_BINARY_DIR}/SeitenwerkConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${Seitenwerk_BINARY_DIR}/SeitenwerkConfig.cmake ${Seitenwerk_BINARY_DIR}/SeitenwerkConfigVersion.cmake
  ${Seitenwerk_SOURCE_DIR}/cmake/SeitenwerkDependencies.cmake DESTINATION ${package_dir})

# The pkg-config file finds the prefix from its own place, so the installation can be moved.
file(RELATIVE_PATH SEITENWERK_PC_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" SEITENWERK_PC_PREFIX "${SEITENWERK_PC_PREFIX}")
configure_file(${Seitenwerk_SOURCE_DIR}/cmake/seitenwerk.pc.in ${Seitenwerk_BINARY_DIR}/seitenwerk.pc @ONLY)
install(FILES ${Seitenwerk_BINARY_DIR}/seitenwerk.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
