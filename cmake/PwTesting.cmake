# GoogleTest from Debian's sources, built with the project's own compiler, and
# helpers that declare test programs for CTest (run under Wine by the emulator).
set(PW_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
if(WIN32)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
endif()
add_subdirectory(${PW_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Where the shared test servers (POP3, SOCKS) keep their state while they run.
set(PW_FIXTURE_DIR ${CMAKE_BINARY_DIR}/fixture)
# The private CUPS server with its PDF printer (scripts/printserver). Every
# test sees it through CUPS_SERVER: each Wine program brings the prefix's
# printer list in line with the CUPS server it sees, so a program that saw
# another server would delete the test printer under the printing test.
set(PW_PRINT_FIXTURE_DIR ${CMAKE_BINARY_DIR}/print-fixture)
# The Wine prefix of the tests that install and uninstall the program
# (scripts/fresh-prefix): made anew for each run, shared by those tests in
# turn, each cleaning up after the one before.
set(PW_FRESH_PREFIX_DIR ${CMAKE_BINARY_DIR}/fresh-prefix)

# pw_add_test(name SOURCES ... LIBS ... [SERVERS] [PRINTER] [STORE] [DISPLAY] [FRESH_PREFIX] [TIMEOUT s])
#   SERVERS  the test needs the shared POP3 server and SOCKS proxy
#   PRINTER  the test needs the private CUPS server and its PDF printer
#   STORE    the test works in the program's settings key of the Wine prefix's
#            registry (or starts the program, which does): no two such tests
#            run at the same time
#   DISPLAY  the test opens windows, so it runs with an X display
#   FRESH_PREFIX  the test installs or uninstalls the program: it runs in the
#            fresh prefix (with Wine's menu builder off and a time zone away
#            from UTC, so that a time written as local where UTC belongs
#            shows), one such test at a time
function(pw_add_test name)
  cmake_parse_arguments(T "SERVERS;PRINTER;STORE;DISPLAY;FRESH_PREFIX" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  pw_warnings(${name})
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "PW_FIXTURE_DIR=${PW_FIXTURE_DIR};PW_PRINT_FIXTURE_DIR=${PW_PRINT_FIXTURE_DIR};CUPS_SERVER=${PW_PRINT_FIXTURE_DIR}/cups.sock")
  set(fixtures "")
  if(T_SERVERS)
    list(APPEND fixtures mailservers)
  endif()
  if(T_PRINTER)
    list(APPEND fixtures printserver)
  endif()
  if(T_FRESH_PREFIX)
    list(APPEND fixtures fresh_prefix)
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
      "PW_WINEPREFIX=${PW_FRESH_PREFIX_DIR}" "WINEPREFIX=${PW_FRESH_PREFIX_DIR}" "PW_FRESH_PREFIX=1"
      "WINEDLLOVERRIDES=mscoree,mshtml=\;winemenubuilder.exe=d" "TZ=Asia/Kolkata")
    set_property(TEST ${name} APPEND PROPERTY RESOURCE_LOCK fresh_prefix)
  endif()
  if(fixtures)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${fixtures}")
  endif()
  if(T_STORE)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK pigeonwatch_store)
  endif()
  if(T_DISPLAY)
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR
      ${PROJECT_SOURCE_DIR}/scripts/with-display ${PROJECT_SOURCE_DIR}/scripts/wine-run)
  endif()
endfunction()
