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
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)

# The runtime and the programs built on it use no C++ library at run time.
add_library(program_link INTERFACE)
target_link_options(program_link INTERFACE -Wl,--as-needed -static-libstdc++ -static-libgcc)
