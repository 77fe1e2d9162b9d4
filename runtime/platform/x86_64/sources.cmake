# The platform layer's x86-64 files (included by runtime/platform/CMakeLists.txt).
target_sources(kzrt PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/context.S
  ${CMAKE_CURRENT_LIST_DIR}/resume.S
  ${CMAKE_CURRENT_LIST_DIR}/resume_state.cpp)
include(${CMAKE_CURRENT_LIST_DIR}/../x86/sources.cmake)
