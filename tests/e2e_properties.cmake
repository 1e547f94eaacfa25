# Read by ctest after the test lists that gtest_discover_tests found (CMakeLists.txt
# adds it to TEST_INCLUDE_FILES): what PROPERTIES there cannot give.

# Two labels: gtest_discover_tests takes one value for each property.
set_tests_properties(${vandrel_e2e_slow_tests} PROPERTIES LABELS "slow;e2e")

# Under a wrapper such as valgrind (scripts/memcheck), each run of vandrel may take ten
# times as long before the test helper kills it, and so may a test.
if(NOT "$ENV{VANDREL_TEST_WRAPPER}" STREQUAL "")
  set_tests_properties(${vandrel_e2e_quick_tests} PROPERTIES TIMEOUT 1200)
endif()
