# Run by ctest as it starts (see MorTestSuites.cmake): lists the executable's tests, writes one
# ctest test per suite into MOR_SUITES_LIST and includes it. A program that cannot list its tests
# becomes one failing test that shows why, so the run fails instead of losing the tests.
if(NOT EXISTS "${MOR_SUITES_BINARY}")
  get_filename_component(_name "${MOR_SUITES_BINARY}" NAME)
  add_test("${_name}_NOT_BUILT" "${MOR_SUITES_BINARY}")
  return()
endif()

if(NOT EXISTS "${MOR_SUITES_LIST}" OR "${MOR_SUITES_BINARY}" IS_NEWER_THAN "${MOR_SUITES_LIST}"
   OR "${MOR_SUITES_SCRIPT}" IS_NEWER_THAN "${MOR_SUITES_LIST}")
  execute_process(COMMAND "${MOR_SUITES_CMAKE}" -E env ${MOR_SUITES_ENVIRONMENT}
                          "${MOR_SUITES_BINARY}" --gtest_list_tests
                  WORKING_DIRECTORY "${MOR_SUITES_WORKING_DIRECTORY}"
                  TIMEOUT 60 RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _errors)
  get_filename_component(_name "${MOR_SUITES_BINARY}" NAME)
  if(NOT _result EQUAL 0)
    # The listing is kept out of the file, so the next ctest lists again.
    file(REMOVE "${MOR_SUITES_LIST}")
    add_test("${_name}_NOT_LISTED" "${MOR_SUITES_BINARY}" --gtest_list_tests)
    return()
  endif()
  string(REPLACE ";" "\\;" _output "${_output}")
  string(REPLACE "\n" ";" _lines "${_output}")
  set(_suites "")
  set(_suite "")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^([^ #][^ ]*)\\.( +#.*)?$")
      set(_suite "${CMAKE_MATCH_1}")
      list(APPEND _suites "${_suite}")
      set(_count_${_suite} 0)
    elseif(_suite AND _line MATCHES "^  [^ ]")
      math(EXPR _count_${_suite} "${_count_${_suite}} + 1")
    endif()
  endforeach()
  # The filter is not the last argument: the exception reporter takes its switches from a program's
  # last argument, and a suite's name may hold one ("TarvikDebugDataTest").
  set(_script "")
  foreach(_suite IN LISTS _suites)
    if(_count_${_suite} EQUAL 0)
      continue()
    endif()
    string(REPLACE "/" "_" _file "${_suite}")
    math(EXPR _timeout "${MOR_SUITES_TIMEOUT} * (${_count_${_suite}} + 1)")
    string(APPEND _script
      "add_test([==[${_suite}]==] \"${MOR_SUITES_BINARY}\" [==[--gtest_filter=${_suite}.*]==] --gtest_color=no)\n"
      "set_tests_properties([==[${_suite}]==] PROPERTIES WORKING_DIRECTORY \"${MOR_SUITES_WORKING_DIRECTORY}\"\n"
      "  TIMEOUT ${_timeout} LABELS [==[${_name}]==]\n"
      "  ENVIRONMENT [==[${MOR_SUITES_ENVIRONMENT};GTEST_OUTPUT=xml:${MOR_SUITES_RESULTS}/${_name}.${_file}.xml]==])\n")
  endforeach()
  file(WRITE "${MOR_SUITES_LIST}" "${_script}")
endif()
include("${MOR_SUITES_LIST}")
