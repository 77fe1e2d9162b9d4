# What x86-64 and i386 share of the platform layer (included by each one's
# sources.cmake): the signal context and the trap repairs through the
# architecture's register table (arch/registers.h), the instruction decoding
# and the resume frame.
target_sources(kzrt PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/division_decode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resume_frame.cpp
  ${CMAKE_CURRENT_LIST_DIR}/signal_context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/trap_repairs.cpp)
