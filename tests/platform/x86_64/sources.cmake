# The x86-64 fault tests: divisions in every operand form, and the resume
# code with every register.
target_sources(platform_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/division_cases.S
  ${CMAKE_CURRENT_LIST_DIR}/division_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/register_cases.S
  ${CMAKE_CURRENT_LIST_DIR}/resume_test.cpp)
