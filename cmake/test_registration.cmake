# How the tests of a build are registered with ctest. Every test has a time
# limit, so that a hang fails the run instead of stalling it.

# Seconds for each GoogleTest case (each end-to-end script sets its own).
set(TOVAK_TEST_TIMEOUT 300)

# tovak_gtest_executable(<target> <source>...)
# A GoogleTest program whose cases ctest lists one by one: natively, or in the
# Windows builds under Wine. The cases are listed when ctest runs, not when
# the program is built.
function(tovak_gtest_executable target)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE tovak_test_support GTest::gtest_main)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES TIMEOUT ${TOVAK_TEST_TIMEOUT})
endfunction()

# tovak_e2e_test(<name> <script> TIMEOUT <seconds> [SERIAL] [ARGS <argument>...])
# A script of tests/e2e. Its arguments are the build and the source folder
# unless ARGS gives them all. SERIAL: ctest runs it while no other test runs.
function(tovak_e2e_test name script)
  cmake_parse_arguments(PARSE_ARGV 2 arg "SERIAL" "TIMEOUT" "ARGS")
  if(NOT arg_TIMEOUT)
    message(FATAL_ERROR "tovak_e2e_test(${name}): every test needs a TIMEOUT")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tovak_e2e_test(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_ARGS)
    set(arg_ARGS ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  endif()
  add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/e2e/${script} ${arg_ARGS})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT})
  if(arg_SERIAL)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()
