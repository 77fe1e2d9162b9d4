# Flags of the runtime, of the code built on it, and of every target of the
# project.
#
# Compiled code and the runtime are built with these (KZRT_CODE_OPTIONS, the
# kzrt target's usage requirements and the Cflags of kzrt.pc):
#   -fno-omit-frame-pointer: frame records keep the machine frame address,
#     and the runtime finds the compiled caller of an operation through the
#     frame-pointer chain.
#   -fstack-clash-protection: every function touches new stack pages in
#     order, so the program stack can grow through its guard page; without
#     it a procedure with a large local array steps over the guard.
# and linked with these (KZRT_LINK_OPTIONS, the Libs of kzrt.pc):
#   -Wl,-z,now: symbols are bound at load time; lazy binding would save the
#     register state on whatever stack the first call runs on, the program's
#     small one included.
#   On aarch64 also --param=stack-clash-protection-guard-size=12: GCC there
#     assumes a 64 KB guard and leaves frames below that size unprobed; the
#     guard is one 4 KB page.
set(KZRT_CODE_OPTIONS -fno-omit-frame-pointer -fstack-clash-protection)
if(KZRT_ARCH STREQUAL "aarch64")
  list(APPEND KZRT_CODE_OPTIONS --param=stack-clash-protection-guard-size=12)
endif()
set(KZRT_LINK_OPTIONS -Wl,-z,now)

set(KZRT_SANITIZE "" CACHE STRING "Sanitizers to build with, for example address,undefined")
if(KZRT_SANITIZE)
  add_compile_options(-fsanitize=${KZRT_SANITIZE} -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${KZRT_SANITIZE})
  # A runtime built with sanitizers needs their libraries in every program.
  list(APPEND KZRT_LINK_OPTIONS -fsanitize=${KZRT_SANITIZE})
endif()

add_library(project_flags INTERFACE)
target_compile_options(project_flags INTERFACE
  -Wall -Wextra -Werror
  ${KZRT_CODE_OPTIONS}
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>
  # Valgrind 3.19 cannot read the DWARF 5 that Clang 14 writes by default.
  $<$<CXX_COMPILER_ID:Clang>:-gdwarf-4>)

# How programs built on the runtime are linked (KZRT_PROGRAM_LINK_OPTIONS:
# the program_link target's, and those the installed package gives its
# users).  They need nothing at run time, so by default they are static
# position-independent executables: no dynamic loader runs at start-up, and
# the image is still loaded at a random address.  A static link takes every
# library whole from its archive; -static-libstdc++ must not be added to it,
# because its -Bdynamic would link libc dynamically into an image that has
# no loader to bind it.  KZRT_STATIC_PROGRAMS=OFF links them dynamically
# against libc alone.  The sanitizers' run-time libraries cannot be linked
# statically.
option(KZRT_STATIC_PROGRAMS "Link programs built on the runtime as static position-independent executables" ON)
if(KZRT_STATIC_PROGRAMS AND KZRT_SANITIZE)
  message(STATUS "kzrt: a sanitizer build links its programs dynamically")
  set(KZRT_STATIC_PROGRAMS OFF)
endif()
set(KZRT_DYNAMIC_PROGRAM_LINK_OPTIONS -Wl,--as-needed -static-libstdc++ -static-libgcc)
if(KZRT_STATIC_PROGRAMS)
  set(KZRT_PROGRAM_LINK_OPTIONS -static-pie)
  # A program that asks for a fixed address (POSITION_INDEPENDENT_CODE OFF)
  # is linked static at that address.
  set(program_link_static $<IF:$<STREQUAL:$<TARGET_PROPERTY:POSITION_INDEPENDENT_CODE>,OFF>,-static,-static-pie>)
else()
  set(KZRT_PROGRAM_LINK_OPTIONS ${KZRT_DYNAMIC_PROGRAM_LINK_OPTIONS})
endif()

# The runtime and the programs built on it use no C++ library at run time.
add_library(program_link INTERFACE)
if(KZRT_STATIC_PROGRAMS)
  target_link_options(program_link INTERFACE ${program_link_static})
else()
  target_link_options(program_link INTERFACE ${KZRT_PROGRAM_LINK_OPTIONS})
endif()

# The dynamic link of a program whatever the default, for the tools that
# cannot follow a static one (valgrind does not see the thread-local block
# that a static libc places in the break area as initialised).
add_library(program_link_dynamic INTERFACE)
target_link_options(program_link_dynamic INTERFACE ${KZRT_DYNAMIC_PROGRAM_LINK_OPTIONS})
