# One way to add a test executable and one way to add a benchmark.

# pondlark_add_test(NAME name SOURCES_DIR dir [QT] LIBS libs...)
# Builds every .cpp of the folder into one GoogleTest executable and registers its tests with
# CTest; every test runs as inside a test host and on Qt's offscreen platform.
function(pondlark_add_test)
  cmake_parse_arguments(ARG "QT" "NAME;SOURCES_DIR" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_SOURCES_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  if(ARG_QT)
    # Application tests share one QApplication, made by their own main.
    add_executable(${ARG_NAME} ${sources} "${PROJECT_SOURCE_DIR}/tests/support/QtTestMain.cpp")
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  else()
    add_executable(${ARG_NAME} ${sources})
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  target_include_directories(${ARG_NAME} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_compile_definitions(${ARG_NAME} PRIVATE
    PONDLARK_TEST_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  include(GoogleTest)
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "PONDLARK_TEST_HOST=1;QT_QPA_PLATFORM=offscreen")
endfunction()

# pondlark_add_benchmark(NAME name SOURCES files... LIBS libs...)
function(pondlark_add_benchmark)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()
