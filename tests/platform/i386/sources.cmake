# The i386 fault tests: the resume code with every register, after the
# processor's own division, overflow and bound traps.
target_sources(platform_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/register_cases.S
  ${CMAKE_CURRENT_LIST_DIR}/resume_test.cpp)
