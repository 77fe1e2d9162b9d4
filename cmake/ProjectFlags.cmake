# Flags of every target that belongs to the project.
#
# Frame pointers stay on: frame records keep the machine frame address, and the
# runtime finds the compiled caller of an operation through the frame-pointer
# chain.  Stack-clash protection makes every function touch new stack pages in
# order, so the program stack can grow through its guard page.

add_library(project_flags INTERFACE)
target_compile_options(project_flags INTERFACE
  -Wall -Wextra -Werror
  -fno-omit-frame-pointer
  -fstack-clash-protection
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)

# Symbols are bound at load time: lazy binding would save the register state
# on whatever stack the first call runs on, the program's small one included.
add_link_options(-Wl,-z,now)

# The runtime and the programs built on it use no C++ library at run time.
add_library(program_link INTERFACE)
target_link_options(program_link INTERFACE -Wl,--as-needed -static-libstdc++ -static-libgcc)

set(KZRT_SANITIZE "" CACHE STRING "Sanitizers to build with, for example address,undefined")
if(KZRT_SANITIZE)
  add_compile_options(-fsanitize=${KZRT_SANITIZE} -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${KZRT_SANITIZE})
endif()
