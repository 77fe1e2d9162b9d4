# What kzc compiles and links programs with in this build tree, for
# compiler/ (in a native build) or for the host build of it
# (HostCompiler.cmake, in a cross build): the runtime built here, its
# headers, the options of compiled code and the link options of its
# programs (sanitizers included in a sanitizer build), blank-separated.
set(KZC_VERSION ${PROJECT_VERSION})
set(KZC_RUNTIME_ARCH ${KZRT_ARCH})
set(KZC_RUNTIME_INCLUDE "${PROJECT_SOURCE_DIR}/include ${KZRT_GENERATED_INCLUDE_DIR}")
set(KZC_RUNTIME_LIBRARY $<TARGET_FILE:kzrt>)
set(kzc_compile_options ${KZRT_CODE_OPTIONS})
if(KZRT_SANITIZE)
  list(APPEND kzc_compile_options -fsanitize=${KZRT_SANITIZE})
endif()
list(JOIN kzc_compile_options " " KZC_RUNTIME_COMPILE_OPTIONS)
list(JOIN KZRT_LINK_OPTIONS " " kzc_link_options)
list(JOIN KZRT_PROGRAM_LINK_OPTIONS " " kzc_program_link_options)
set(KZC_RUNTIME_LINK_OPTIONS "${kzc_link_options} ${kzc_program_link_options}")
unset(kzc_compile_options)
unset(kzc_link_options)
unset(kzc_program_link_options)
