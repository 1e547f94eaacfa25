# Read by ctest after the test lists that gtest_discover_tests found in the two
# test binaries (CMakeLists.txt adds it to TEST_INCLUDE_FILES): what one value
# for each property there cannot give.
#
# A suite whose name ends in "Slow" waits out a real time-out: its tests carry
# the label "slow" beside their binary's, and a longer ceiling. Under a wrapper
# such as valgrind (scripts/memcheck), each run of vandrel may take ten times as
# long before the test helper kills it, and so may an end-to-end test.
foreach(binary unit e2e)
  foreach(test IN LISTS vandrel_${binary}_tests)
    if(test MATCHES "^([^./]*/)?[A-Za-z0-9_]*Slow\\.")
      set_tests_properties(${test} PROPERTIES LABELS "${binary};slow" TIMEOUT 180)
    elseif(binary STREQUAL "e2e" AND NOT "$ENV{VANDREL_TEST_WRAPPER}" STREQUAL "")
      set_tests_properties(${test} PROPERTIES TIMEOUT 1200)
    endif()
  endforeach()
endforeach()
