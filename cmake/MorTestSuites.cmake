# mor_add_test_suites(<target> TIMEOUT <seconds per test> ENVIRONMENT <var=value>...
#                     [FIXTURES <ctest fixture>...])
#
# Registers the tests of a GoogleTest executable with ctest, one ctest test per test suite
# (`Suite.*`), or per few short suites (MorTestSuitesList.cmake), found when ctest starts rather than
# when the executable is linked. A sanitized test process takes most of a second to start and end,
# more than most single tests take: a suite in one process runs its tests as the test program runs
# them for anyone who starts it. A suite's time-out is the time-out of one test times (the suite's
# tests + 1), so each test keeps at least the time it had alone; suites run together add theirs.
#
# Each ctest test writes what became of each of its tests to Testing/gtest/<program>.<suite>.xml
# (its first suite's name), for scripts/test-results.py, and is told its time-out in MOR_TEST_TIMEOUT
# (tests/TestDeadline.h). Each requires the FIXTURES given (ctest runs their set-up first). The list
# is made again when the executable, the script that makes it, these settings, or
# tests/CTestCostData.txt is newer than it.
set(MOR_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/MorTestSuitesList.cmake")

function(mor_add_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "TIMEOUT" "ENVIRONMENT;FIXTURES")
  # Both under CMakeFiles: ctest writes the list while the tests run, and the working folders must
  # hold only what a test left.
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}_include.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"set(MOR_SUITES_BINARY \"$<TARGET_FILE:${target}>\")
set(MOR_SUITES_LIST \"${list_file}\")
set(MOR_SUITES_TIMEOUT \"${ARG_TIMEOUT}\")
set(MOR_SUITES_ENVIRONMENT \"${ARG_ENVIRONMENT}\")
set(MOR_SUITES_FIXTURES \"${ARG_FIXTURES}\")
set(MOR_SUITES_SETTINGS \"${include_file}\")
set(MOR_SUITES_CMAKE \"${CMAKE_COMMAND}\")
set(MOR_SUITES_RESULTS \"${PROJECT_BINARY_DIR}/Testing/gtest\")
set(MOR_SUITES_WORKING_DIRECTORY \"${CMAKE_CURRENT_BINARY_DIR}\")
set(MOR_SUITES_SCRIPT \"${MOR_TEST_SUITES_SCRIPT}\")
set(MOR_SUITES_COSTS \"${PROJECT_SOURCE_DIR}/tests/CTestCostData.txt\")
include(\"${MOR_TEST_SUITES_SCRIPT}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
