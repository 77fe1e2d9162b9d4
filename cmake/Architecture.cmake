# The target architecture, from CMAKE_SYSTEM_PROCESSOR (the host's, or the
# toolchain file's): KZRT_ARCH names the folder runtime/platform/<arch> whose
# sources and arch/ headers the build uses, and the per-architecture pieces of
# the tests and tools.
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" _kzrt_processor)
if(_kzrt_processor MATCHES "^(x86_64|amd64)$")
  set(KZRT_ARCH x86_64)
elseif(_kzrt_processor MATCHES "^(i[3-6]86|x86)$")
  set(KZRT_ARCH i386)
elseif(_kzrt_processor MATCHES "^(aarch64|arm64)$")
  set(KZRT_ARCH aarch64)
else()
  message(FATAL_ERROR "kzrt: no platform layer for the processor '${CMAKE_SYSTEM_PROCESSOR}'")
endif()
unset(_kzrt_processor)

# x86-64 and i386 share the x86 decoding and the x87.
if(KZRT_ARCH STREQUAL "x86_64" OR KZRT_ARCH STREQUAL "i386")
  set(KZRT_ARCH_FAMILY x86)
else()
  set(KZRT_ARCH_FAMILY ${KZRT_ARCH})
endif()

# A cross build runs its programs through CMAKE_CROSSCOMPILING_EMULATOR; the
# tests get the same list to spawn programs with (tests/support/process.h).
set(KZRT_TEST_EMULATOR "${CMAKE_CROSSCOMPILING_EMULATOR}")
# Tests start programs with execve, which searches no PATH: the emulator by
# its full name.
if(KZRT_TEST_EMULATOR)
  list(GET KZRT_TEST_EMULATOR 0 emulator_name)
  find_program(KZRT_EMULATOR_PROGRAM ${emulator_name} REQUIRED)
  list(REMOVE_AT KZRT_TEST_EMULATOR 0)
  list(PREPEND KZRT_TEST_EMULATOR ${KZRT_EMULATOR_PROGRAM})
endif()
message(STATUS "kzrt: architecture ${KZRT_ARCH}")
