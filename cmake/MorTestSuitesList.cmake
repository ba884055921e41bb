# Run by ctest as it starts (see MorTestSuites.cmake): lists the executable's tests, writes one
# ctest test per suite into MOR_SUITES_LIST and includes it. A program that cannot list its tests
# becomes one failing test that shows why, so the run fails instead of losing the tests.
if(NOT EXISTS "${MOR_SUITES_BINARY}")
  get_filename_component(_name "${MOR_SUITES_BINARY}" NAME)
  add_test("${_name}_NOT_BUILT" "${MOR_SUITES_BINARY}")
  return()
endif()

if(NOT EXISTS "${MOR_SUITES_LIST}" OR "${MOR_SUITES_BINARY}" IS_NEWER_THAN "${MOR_SUITES_LIST}"
   OR "${MOR_SUITES_SCRIPT}" IS_NEWER_THAN "${MOR_SUITES_LIST}" OR "${MOR_SUITES_SETTINGS}" IS_NEWER_THAN "${MOR_SUITES_LIST}"
   OR "${MOR_SUITES_COSTS}" IS_NEWER_THAN "${MOR_SUITES_LIST}")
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
  # A suite that took less than MOR_SUITES_SMALL seconds (its last time in MOR_SUITES_COSTS, a
  # ctest cost file) spends most of it starting and ending its process: such suites run together,
  # in listed order, several to a process until their times reach MOR_SUITES_GROUP seconds, as the
  # program runs them for anyone who starts it. The test is named by its suites joined with "+", so
  # that ctest -R <suite> still finds it. A suite of unknown time runs alone. The times are the
  # tests' COST too: ctest starts the longest first in a tree that has not run them yet.
  set(MOR_SUITES_SMALL 3)
  set(MOR_SUITES_GROUP 30)
  math(EXPR _small "${MOR_SUITES_SMALL} * 10")
  math(EXPR _group_limit "${MOR_SUITES_GROUP} * 10")
  if(EXISTS "${MOR_SUITES_COSTS}")
    file(STRINGS "${MOR_SUITES_COSTS}" _cost_lines)
    foreach(_line IN LISTS _cost_lines)
      if(_line STREQUAL "---")
        break()  # the names of the tests that failed follow
      endif()
      if(_line MATCHES "^([^ ]+) [0-9]+ ([0-9.]+)$")
        # A group's time is shared among its suites.
        string(REPLACE "+" ";" _members "${CMAKE_MATCH_1}")
        set(_time "${CMAKE_MATCH_2}")
        list(LENGTH _members _n)
        # Tenths of a second: CMake's arithmetic has no fractions.
        string(REGEX MATCH "^[0-9]+" _whole "${_time}")
        set(_tenth 0)
        if(_time MATCHES "^[0-9]+\\.([0-9])")
          set(_tenth "${CMAKE_MATCH_1}")
        endif()
        math(EXPR _tenths "${_whole} * 10 + ${_tenth}")
        foreach(_member IN LISTS _members)
          math(EXPR _cost_${_member} "${_tenths} / ${_n}")
        endforeach()
      endif()
    endforeach()
  endif()
  # Each process is told its time-out (MOR_TEST_TIMEOUT), so that a wait for a server gives up with
  # the server's words before ctest ends it (tests/TestDeadline.h).
  # The filter is not the last argument: the exception reporter takes its switches from a program's
  # last argument, and a suite's name may hold one ("TarvikDebugDataTest").
  set(_script "")
  set(_group "")
  set(_group_time 0)
  function(_mor_add_suites)
    set(_test "")
    set(_filter "")
    set(_timeout 0)
    set(_cost 0)
    foreach(_member IN LISTS ARGN)
      string(APPEND _test "+${_member}")
      string(APPEND _filter ":${_member}.*")
      math(EXPR _timeout "${_timeout} + ${MOR_SUITES_TIMEOUT} * (${_count_${_member}} + 1)")
      if(DEFINED "_cost_${_member}")
        math(EXPR _cost "${_cost} + ${_cost_${_member}}")
      endif()
    endforeach()
    # Seconds, from tenths.
    math(EXPR _whole "${_cost} / 10")
    math(EXPR _tenth "${_cost} % 10")
    string(SUBSTRING "${_test}" 1 -1 _test)
    string(SUBSTRING "${_filter}" 1 -1 _filter)
    list(GET ARGN 0 _first)
    list(LENGTH ARGN _n)
    string(REPLACE "/" "_" _file "${_first}")
    if(_n GREATER 1)
      string(APPEND _file "+${_n}")
    endif()
    string(APPEND _script
      "add_test([==[${_test}]==] \"${MOR_SUITES_BINARY}\" [==[--gtest_filter=${_filter}]==] --gtest_color=no)\n"
      "set_tests_properties([==[${_test}]==] PROPERTIES WORKING_DIRECTORY \"${MOR_SUITES_WORKING_DIRECTORY}\"\n"
      "  TIMEOUT ${_timeout} COST ${_whole}.${_tenth} LABELS [==[${_name}]==]\n"
      "  FIXTURES_REQUIRED [==[${MOR_SUITES_FIXTURES}]==]\n"
      "  ENVIRONMENT [==[${MOR_SUITES_ENVIRONMENT};GTEST_OUTPUT=xml:${MOR_SUITES_RESULTS}/${_name}.${_file}.xml;MOR_TEST_TIMEOUT=${_timeout}]==])\n")
    set(_script "${_script}" PARENT_SCOPE)
  endfunction()
  foreach(_suite IN LISTS _suites)
    if(_count_${_suite} EQUAL 0)
      continue()
    endif()
    if(NOT DEFINED "_cost_${_suite}" OR "${_cost_${_suite}}" GREATER_EQUAL _small)
      _mor_add_suites("${_suite}")
      continue()
    endif()
    list(APPEND _group "${_suite}")
    math(EXPR _group_time "${_group_time} + ${_cost_${_suite}}")
    if(_group_time GREATER_EQUAL _group_limit)
      _mor_add_suites(${_group})
      set(_group "")
      set(_group_time 0)
    endif()
  endforeach()
  if(_group)
    _mor_add_suites(${_group})
  endif()
  file(WRITE "${MOR_SUITES_LIST}" "${_script}")
endif()
include("${MOR_SUITES_LIST}")
