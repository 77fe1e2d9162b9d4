# The one version of the build (project() in the top CMakeLists.txt) in the
# header's macros: kzrt/kzrt_version.h is generated into the build tree,
# which the kzrt target adds to its include path, and installed beside
# kzrt.h.  kzc, kzrt.pc and the package's version file take the same one.
set(KZRT_GENERATED_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
configure_file(${CMAKE_CURRENT_LIST_DIR}/kzrt_version.h.in ${KZRT_GENERATED_INCLUDE_DIR}/kzrt/kzrt_version.h @ONLY)
target_include_directories(kzrt PUBLIC $<BUILD_INTERFACE:${KZRT_GENERATED_INCLUDE_DIR}>)
install(FILES ${KZRT_GENERATED_INCLUDE_DIR}/kzrt/kzrt_version.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kzrt)
