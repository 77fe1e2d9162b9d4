# Linux aarch64 with Debian's cross compiler (g++-aarch64-linux-gnu); the
# programs run under qemu-user with the cross libraries as their root.  There
# is no binfmt_misc here: the aarch64 preset sets CMAKE_CROSSCOMPILING_EMULATOR
# (qemu-aarch64 -L /usr/aarch64-linux-gnu); CTest runs test programs through it, and
# the tests spawn programs through it too (tests/support/process.h).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_ASM_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages from the root and from prefixes the build names (an installed kzrt).
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
