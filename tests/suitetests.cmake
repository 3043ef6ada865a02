# Writes a ctest file with one test per test suite of a GoogleTest program: each suite runs in one
# process (`--gtest_filter=Suite.*`) instead of one process per test. Used by the sanitizer build, where
# starting the 600 MB test program costs half a second: two thousand starts were a sixth of the run.
# Run after each link: -D TEST_EXECUTABLE=... -D CTEST_FILE=... -D WORKING_DIR=...
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${status}):\n${listing}")
endif()
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(script "")
set(suite "")
set(count 0)
# A suite's cost is its number of tests, so a parallel run starts the big suites first.
macro(flush_suite)
  if(suite AND count GREATER 0)
    string(APPEND script "add_test([=[${suite}]=] [=[${TEST_EXECUTABLE}]=] [=[--gtest_filter=${suite}.*]=])\n"
      "set_tests_properties([=[${suite}]=] PROPERTIES WORKING_DIRECTORY [=[${WORKING_DIR}]=] TIMEOUT 1800 COST ${count})\n")
  endif()
  set(count 0)
endmacro()
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.( .*)?$")
    flush_suite()
    set(suite "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^  [A-Za-z0-9_/]")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
flush_suite()
file(WRITE "${CTEST_FILE}" "${script}")
