# Linux i386 with Debian's cross compiler (g++-i686-linux-gnu).  The programs
# run on an x86-64 host directly.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_ASM_COMPILER i686-linux-gnu-gcc)
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages from the root and from prefixes the build names (an installed kzrt).
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Double arithmetic in SSE2, as on x86-64: a double reaches the x87 only where
# the runtime computes in the extended type, so copying one (a signalling NaN
# included) raises nothing, and double results are rounded once.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
