# Tests of the Windows build (cmake/mingw-w64.cmake), run under wine:
#
# - the unit tests of the access library and the RFC library that need no
#   simulated system in the process, built against GoogleTest compiled here
#   from Debian's googletest source package, each run through the
#   cross-compiling emulator (wine, with its debug output off); those that
#   log on reach Linux servers of the systems that the run shares;
# - the command-line tests of the Linux build (VORTEL_LINUX_BUILD), run a
#   third time as <test>.wine: every vortel, vortel-table and vortel-passwdx
#   invocation runs the .exe under wine, against a Linux `vortel-sim serve`
#   started for it on a loopback port.
#
# The windows test preset runs one test at a time: with two wine programs
# started together, a command's output now and then never reached its pipes
# (it ended 1 with empty standard output and error), which one at a time
# has not shown.
#
# wine keeps its state in a prefix inside this build tree, made once before
# the first test (its first start takes a while), so a fresh build starts
# clean.
set(VORTEL_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source tree, built for the target")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${VORTEL_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(target gtest gtest_main)
  target_compile_options(${target} PRIVATE -Wno-error)
endforeach()

find_program(VORTEL_WINE NAMES wine wine64 REQUIRED)
find_program(VORTEL_WINESERVER NAMES wineserver REQUIRED
  HINTS /usr/lib/wine /usr/lib/x86_64-linux-gnu/wine)
set(VORTEL_WINE_PREFIX ${CMAKE_BINARY_DIR}/wineprefix)
# The C locale (outputs are compared byte for byte); no debug output; no
# prompts to install wine's Mono and Gecko.
set(vortel_wine_environment LC_ALL=C WINEDEBUG=-all WINEPREFIX=${VORTEL_WINE_PREFIX} WINEDLLOVERRIDES=mscoree,mshtml=)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${vortel_wine_environment} ${VORTEL_WINE})

add_custom_command(OUTPUT ${VORTEL_WINE_PREFIX}/system.reg
  COMMAND ${CMAKE_COMMAND} -E env ${vortel_wine_environment} ${VORTEL_WINE} wineboot --init
  COMMAND ${CMAKE_COMMAND} -E env ${vortel_wine_environment} ${VORTEL_WINESERVER} --wait
  COMMENT "Making the wine prefix (wine's first start)")
add_custom_target(vortel-wine-prefix ALL DEPENDS ${VORTEL_WINE_PREFIX}/system.reg)

# Each wine process would otherwise start and stop a wine server of its own
# (seconds each): one server stays up for the whole test run, started by
# a setup test and ended by a cleanup test that every wine test requires.
# The server and the services that wine starts with its first program (they
# stay up with the server) go to the background with their output going
# nowhere: a test whose output they held would never end for ctest. A server
# that is still up from an earlier run (it stays two minutes after its last
# client) serves this run as well.
add_test(NAME wine.start COMMAND /bin/sh -c
  "{ \"$0\" -p120 || true; \"$1\" cmd /c exit; } </dev/null >/dev/null 2>&1"
  ${VORTEL_WINESERVER} ${VORTEL_WINE})
add_test(NAME wine.stop COMMAND ${VORTEL_WINESERVER} -k)
set_tests_properties(wine.start wine.stop PROPERTIES ENVIRONMENT "${vortel_wine_environment}")
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)

add_library(vortel_test_support STATIC support/fault_sweep.cpp support/stream_capture.cpp
  support/test_system_served.cpp)
vortel_layer(vortel_test_support FOLDERS tests)
target_link_libraries(vortel_test_support PUBLIC vortel_driver vortel_access gtest)

# Unit tests that need no system, and those that log on to one: the latter
# reach the Linux servers of the systems fixture below (tests/support/
# test_system.h), one program at a time, as they count the calls in the
# servers' logs.
set(vortel_windows_unit_tests
  allocator conversion error extractor fault_sweep function linked_list options parameter
  rfc_itab string structure table transport_tcp util wire)
set(vortel_windows_system_tests call dictionary_cache discover rfc_logon session)
if(NOT VORTEL_LINUX_BUILD)
  message(STATUS "vortel: VORTEL_LINUX_BUILD not set; the tests that need a server, the command-line tests among them, are left out")
  set(vortel_windows_system_tests)
endif()
set(VORTEL_TEST_SYSTEMS ${CMAKE_BINARY_DIR}/test-systems)
foreach(stem ${vortel_windows_unit_tests} ${vortel_windows_system_tests})
  set(target unit_${stem}_test)
  add_executable(${target} unit/${stem}_test.cpp)
  target_link_libraries(${target} PRIVATE vortel_test_support vortel_wire gtest gtest_main)
  add_dependencies(${target} vortel-wine-prefix)
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES FIXTURES_REQUIRED wine
    ENVIRONMENT "VORTEL_BUILD=${CMAKE_BINARY_DIR};VORTEL_SOURCE=${CMAKE_SOURCE_DIR};VORTEL_TEST_SYSTEMS=${VORTEL_TEST_SYSTEMS}")
endforeach()

if(NOT VORTEL_LINUX_BUILD)
  return()
endif()

# The systems those tests log on to: the Linux build's `vortel-sim serve`
# of the demo system (release 46C) and of a release 31I system, each on a
# free loopback port, started before the first of them and stopped after
# the last (tests/support/systems_main.cpp).
add_test(NAME systems.start COMMAND ${VORTEL_LINUX_BUILD}/tests/vortel-test-systems start
  ${VORTEL_TEST_SYSTEMS} ${VORTEL_LINUX_BUILD}/bin/vortel-sim)
add_test(NAME systems.stop COMMAND ${VORTEL_LINUX_BUILD}/tests/vortel-test-systems stop
  ${VORTEL_TEST_SYSTEMS})
set_tests_properties(systems.start PROPERTIES FIXTURES_SETUP systems ENVIRONMENT "${vortel_test_date}")
set_tests_properties(systems.stop PROPERTIES FIXTURES_CLEANUP systems)
foreach(stem ${vortel_windows_system_tests})
  set_tests_properties(unit_${stem}_test PROPERTIES FIXTURES_REQUIRED "wine;systems"
    RESOURCE_LOCK systems)
endforeach()

file(GLOB cli_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cli/*_test.cpp)
foreach(source ${cli_sources})
  get_filename_component(stem ${source} NAME_WE)
  add_test(NAME cli_${stem}.wine COMMAND ${VORTEL_LINUX_BUILD}/tests/cli_${stem})
  set_tests_properties(cli_${stem}.wine PROPERTIES FIXTURES_REQUIRED wine ENVIRONMENT
    "VORTEL_BUILD=${VORTEL_LINUX_BUILD};VORTEL_SOURCE=${CMAKE_SOURCE_DIR};VORTEL_TEST_SERVED=1;VORTEL_TEST_WINE=${CMAKE_BINARY_DIR};${vortel_test_date};${vortel_wine_environment}")
endforeach()
