# kzc in a cross build: a host tool, so compiler/ is built as a project of
# its own with the host's C++ compiler (no toolchain file) and this build's
# type, told the runtime built here for the target; kzc then builds programs
# for the target by default.  The imported executable `kzc` stands for it, as the
# target kzc does in a native build, and it is installed as that one is.
include(ExternalProject)

set(kzc_host_dir ${PROJECT_BINARY_DIR}/kzc-host)
set(kzc_host_program ${kzc_host_dir}/bin/kzc)
ExternalProject_Add(kzc_host
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/compiler
  BINARY_DIR ${kzc_host_dir}
  CMAKE_CACHE_ARGS
    -DCMAKE_BUILD_TYPE:STRING=${CMAKE_BUILD_TYPE}
    -DKZC_VERSION:STRING=${KZC_VERSION}
    -DKZC_RUNTIME_ARCH:STRING=${KZC_RUNTIME_ARCH}
    "-DKZC_RUNTIME_INCLUDE:STRING=${KZC_RUNTIME_INCLUDE}"
    -DKZC_RUNTIME_LIBRARY:STRING=${KZC_RUNTIME_LIBRARY}
    "-DKZC_RUNTIME_COMPILE_OPTIONS:STRING=${KZC_RUNTIME_COMPILE_OPTIONS}"
    "-DKZC_RUNTIME_LINK_OPTIONS:STRING=${KZC_RUNTIME_LINK_OPTIONS}"
  # The outer build counts this step as one job: a few of its own at most.
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${kzc_host_dir} --target kzc --parallel 4
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${kzc_host_program})

add_executable(kzc IMPORTED GLOBAL)
set_target_properties(kzc PROPERTIES IMPORTED_LOCATION ${kzc_host_program})
add_dependencies(kzc kzc_host kzrt)
install(PROGRAMS ${kzc_host_program} DESTINATION ${CMAKE_INSTALL_BINDIR})
