# The AArch64 fault tests: the resume code with every register, the access
# kind from the syndrome or the instruction, and the handler's hand-over.
target_sources(faults_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/access_kind_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/register_cases.S
  ${CMAKE_CURRENT_LIST_DIR}/resume_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/system_handler_test.cpp)
