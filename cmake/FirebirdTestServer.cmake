# A Firebird server of the project's own for the tests that need one.
#
# ctest starts it (scripts/firebird-server.sh) before the first test that
# requires the fixture "FirebirdServer" and stops it after the last one. Its
# folder, configuration and security database live in the build folder; it
# listens on 127.0.0.1 on a port of its own, derived from the build folder so
# that two build folders on one machine do not collide.
#
# Tests that need it read two environment variables:
#   KONTROLA_TEST_FB_SERVER    host/port, e.g. 127.0.0.1/3057
#   KONTROLA_TEST_FB_PASSWORD  the SYSDBA password
# When the server cannot start, the fixture fails and ctest fails the tests
# that need it (it never skips them).
#
# Use, after add_executable(... ) of a GoogleTest program:
#   kontrola_use_firebird_server(my_tests)             # gtest_discover_tests for it
# or, for tests added by hand with add_test:
#   kontrola_firebird_server_tests(test_a test_b ...)
# or, to pass other gtest_discover_tests options yourself:
#   kontrola_firebird_server_properties(props)
#   gtest_discover_tests(my_tests PROPERTIES ${props} LABELS x)
include_guard(GLOBAL)
include(GoogleTest)

string(MD5 _kontrola_fb_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${_kontrola_fb_hash}" 0 4 _kontrola_fb_hash)
# 20000-31999: below Linux's ephemeral ports, so no outgoing connection takes it.
math(EXPR _kontrola_fb_port "20000 + (0x${_kontrola_fb_hash} % 12000)")
set(KONTROLA_TEST_FB_PORT "${_kontrola_fb_port}" CACHE STRING
  "Port of the test Firebird server on 127.0.0.1")
set(KONTROLA_TEST_FB_PASSWORD "kontrola-test-pw" CACHE STRING
  "SYSDBA password of the test Firebird server")
set(KONTROLA_TEST_FB_DIR "${CMAKE_BINARY_DIR}/firebird-test-server" CACHE PATH
  "Folder of the test Firebird server (configuration, security database, log)")
set(KONTROLA_TEST_FB_SERVER "127.0.0.1/${KONTROLA_TEST_FB_PORT}")

find_program(KONTROLA_BASH bash REQUIRED)
set(_kontrola_fb_script "${PROJECT_SOURCE_DIR}/scripts/firebird-server.sh")

if(NOT TEST firebird_server_start)
  add_test(NAME firebird_server_start
    COMMAND "${KONTROLA_BASH}" "${_kontrola_fb_script}" start
            "${KONTROLA_TEST_FB_DIR}" "${KONTROLA_TEST_FB_PORT}" "${KONTROLA_TEST_FB_PASSWORD}")
  set_tests_properties(firebird_server_start PROPERTIES
    FIXTURES_SETUP FirebirdServer
    TIMEOUT 60
    LABELS "firebird;service")
  add_test(NAME firebird_server_stop
    COMMAND "${KONTROLA_BASH}" "${_kontrola_fb_script}" stop "${KONTROLA_TEST_FB_DIR}")
  set_tests_properties(firebird_server_stop PROPERTIES
    FIXTURES_CLEANUP FirebirdServer
    TIMEOUT 60
    LABELS "firebird;service")
endif()

# The test properties that make a test need the server: the fixture and the
# two variables. ENVIRONMENT and ENVIRONMENT_MODIFICATION each carry one
# variable so that no list separator has to survive gtest_discover_tests.
function(kontrola_firebird_server_properties out_var)
  set(${out_var}
    FIXTURES_REQUIRED FirebirdServer
    ENVIRONMENT "KONTROLA_TEST_FB_SERVER=${KONTROLA_TEST_FB_SERVER}"
    ENVIRONMENT_MODIFICATION "KONTROLA_TEST_FB_PASSWORD=set:${KONTROLA_TEST_FB_PASSWORD}"
    PARENT_SCOPE)
endfunction()

# Discovers the GoogleTest tests of `target`; every one of them needs the server.
# Further arguments go to gtest_discover_tests (not PROPERTIES).
function(kontrola_use_firebird_server target)
  kontrola_firebird_server_properties(_props)
  gtest_discover_tests(${target} ${ARGN} PROPERTIES ${_props})
endfunction()

# Makes tests added with add_test need the server.
function(kontrola_firebird_server_tests)
  foreach(test IN LISTS ARGN)
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED FirebirdServer)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
      "KONTROLA_TEST_FB_SERVER=${KONTROLA_TEST_FB_SERVER}"
      "KONTROLA_TEST_FB_PASSWORD=${KONTROLA_TEST_FB_PASSWORD}")
  endforeach()
endfunction()
