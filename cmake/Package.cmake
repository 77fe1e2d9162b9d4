# Installation: the library, the public headers, the CMake package kzrt
# (imported target kzrt::kzrt, with a version file), kzrt.pc and the
# report symbolizer kzrt-symbolize.
include(CMakePackageConfigHelpers)

set(KZRT_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kzrt)

# The installed package links its users' programs as this tree links its own
# (static and position-independent unless KZRT_STATIC_PROGRAMS is off).
if(KZRT_STATIC_PROGRAMS)
  target_link_options(kzrt INTERFACE $<INSTALL_INTERFACE:${program_link_static}>)
  set(KZRT_PACKAGE_LINK_OPTIONS ${KZRT_LINK_OPTIONS} ${KZRT_PROGRAM_LINK_OPTIONS})
else()
  set(KZRT_PACKAGE_LINK_OPTIONS ${KZRT_LINK_OPTIONS})
endif()

install(TARGETS kzrt EXPORT kzrtTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/kzrt DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT kzrtTargets NAMESPACE kzrt:: DESTINATION ${KZRT_PACKAGE_DIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/kzrtConfig.cmake.in
  ${PROJECT_BINARY_DIR}/kzrtConfig.cmake INSTALL_DESTINATION ${KZRT_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/kzrtConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/kzrtConfig.cmake ${PROJECT_BINARY_DIR}/kzrtConfigVersion.cmake
  DESTINATION ${KZRT_PACKAGE_DIR})

# kzrt.pc finds its prefix from its own place, so the tree can be installed
# under any prefix and moved.
list(JOIN KZRT_CODE_OPTIONS " " KZRT_PC_CFLAGS)
list(JOIN KZRT_PACKAGE_LINK_OPTIONS " " KZRT_PC_LIBS)
file(RELATIVE_PATH KZRT_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(${CMAKE_CURRENT_LIST_DIR}/kzrt.pc.in ${PROJECT_BINARY_DIR}/kzrt.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/kzrt.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(PROGRAMS ${PROJECT_SOURCE_DIR}/tools/symbolize/kzrt-symbolize DESTINATION ${CMAKE_INSTALL_BINDIR})
