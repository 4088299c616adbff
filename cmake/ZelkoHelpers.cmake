# zelko_library(NAME <target> SOURCES ... LIBS ...)
# One static library per subsystem layer; include paths are rooted at src/.
function(zelko_library)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
  target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LIBS})
endfunction()

# zelko_add_test(NAME <target> SOURCES ... LIBS ... [TIMEOUT s])
# Every test target: GoogleTest main with a QApplication, the schema file, the
# test server's address and QT_QPA_PLATFORM=offscreen.
set(ZELKO_TEST_DB_HOST "127.0.0.11" CACHE STRING "Address of the MariaDB server the tests use")
set(ZELKO_TEST_DB_USER "zelko" CACHE STRING "Account of the test server")
set(ZELKO_TEST_DB_PASSWORD "zelko" CACHE STRING "Password of the test account")
function(zelko_add_test)
  cmake_parse_arguments(ARG "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE zelko_testsupport ${ARG_LIBS})
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME} --gtest_color=no)
  set_tests_properties(${ARG_NAME} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZELKO_TEST_DB_HOST=${ZELKO_TEST_DB_HOST};ZELKO_TEST_DB_USER=${ZELKO_TEST_DB_USER};ZELKO_TEST_DB_PASSWORD=${ZELKO_TEST_DB_PASSWORD};ZELKO_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
endfunction()
