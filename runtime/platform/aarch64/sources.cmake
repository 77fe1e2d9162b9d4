# The platform layer's AArch64 files (included by runtime/platform/CMakeLists.txt).
target_sources(kzrt PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/access_kind.cpp
  ${CMAKE_CURRENT_LIST_DIR}/context.S
  ${CMAKE_CURRENT_LIST_DIR}/floating_point_unit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/resume.S
  ${CMAKE_CURRENT_LIST_DIR}/resume_return.cpp
  ${CMAKE_CURRENT_LIST_DIR}/signal_context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/trap_repairs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../fixed_resume_state.cpp)
