# One way to add a test executable and one way to add a benchmark.

# pondlark_add_test(NAME name SOURCES_DIR dir [QT] [XVFB] [XVFB_SCREENS "server args"] LIBS libs...)
# Builds every .cpp of the folder into one GoogleTest executable and registers its tests with
# CTest; every test runs as inside a test host and on Qt's offscreen platform. With XVFB the
# executable runs as one test on a virtual X display (xvfb-run -a, the xcb platform), for tests that
# take screenshots of real windows; sources in a folder "xvfb" belong to such a test only.
# XVFB_SCREENS replaces the display's one 1600 by 1000 screen (e.g. two screens side by side).
function(pondlark_add_test)
  cmake_parse_arguments(ARG "QT;XVFB" "NAME;SOURCES_DIR;XVFB_SCREENS" "LIBS" ${ARGN})
  # A build of some areas of app/ builds the tests of those areas only; a build whose tested areas
  # are named builds theirs and no other, the kit's only when "kit" is among them.
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}/tests" "${ARG_SOURCES_DIR}")
  if(PONDLARK_APP_AREAS AND folder MATCHES "^app/([^/]+)" AND NOT CMAKE_MATCH_1 IN_LIST PONDLARK_APP_AREAS)
    return()
  endif()
  if(PONDLARK_TESTED_APP_AREAS)
    if(folder MATCHES "^app/([^/]+)")
      set(area "${CMAKE_MATCH_1}")
    elseif(folder MATCHES "^kit(/|$)")
      set(area kit)
    else()
      set(area "")
    endif()
    if(NOT area IN_LIST PONDLARK_TESTED_APP_AREAS)
      return()
    endif()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ARG_SOURCES_DIR}/*.cpp")
  if(NOT ARG_XVFB)
    list(FILTER sources EXCLUDE REGEX "/xvfb[^/]*/")
  endif()
  # Each end-to-end folder is a program of its own, never part of its parent folder's.
  if(NOT folder MATCHES "/endtoend(/|$)")
    list(FILTER sources EXCLUDE REGEX "/endtoend/")
  endif()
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
  # Optimised builds compile tests lightly, with debug info: they run once, are read in a debugger
  # when they fail, and are the larger part of the build.
  if(PONDLARK_DEBUG_INFO)
    target_compile_options(${ARG_NAME} PRIVATE "$<$<NOT:$<CONFIG:Debug>>:-O1>")
  else()
    target_compile_options(${ARG_NAME} PRIVATE "$<$<NOT:$<CONFIG:Debug>>:-O1>" "$<$<NOT:$<CONFIG:Debug>>:-g>")
  endif()
  target_compile_definitions(${ARG_NAME} PRIVATE
    PONDLARK_TEST_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  if(ARG_XVFB)
    find_program(XVFB_RUN xvfb-run)
    if(NOT XVFB_RUN)
      message(WARNING "xvfb-run not found: ${ARG_NAME} is built but not registered")
      return()
    endif()
    if(NOT ARG_XVFB_SCREENS)
      set(ARG_XVFB_SCREENS "-screen 0 1600x1000x24")
    endif()
    add_test(NAME ${ARG_NAME} COMMAND "${XVFB_RUN}" -a -s "${ARG_XVFB_SCREENS}" $<TARGET_FILE:${ARG_NAME}>)
    set_tests_properties(${ARG_NAME} PROPERTIES
      ENVIRONMENT "PONDLARK_TEST_HOST=1;QT_QPA_PLATFORM=xcb;PONDLARK_SCREENSHOT_DIR=${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}-screenshots;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan-xvfb-suppressions.txt"
      TIMEOUT 600)
    return()
  endif()
  include(GoogleTest)
  # The listing runs the binary as it is built: a sanitizer build's start on a machine loaded by
  # other work has taken more than a minute, which failed the build of a test that would pass.
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_TIMEOUT 600
    PROPERTIES ENVIRONMENT "PONDLARK_TEST_HOST=1;QT_QPA_PLATFORM=offscreen")
endfunction()

# pondlark_add_install_test(NAME name [MIMALLOC 0|1])
# Installs the build into a fresh prefix and starts the installed program offscreen in a test host,
# where it quits as soon as its event loop runs; with MIMALLOC 1 it must run on mimalloc.
function(pondlark_add_install_test)
  cmake_parse_arguments(ARG "" "NAME;MIMALLOC" "" ${ARGN})
  if(PONDLARK_APP_AREAS OR PONDLARK_TESTED_APP_AREAS)
    return()
  endif()
  add_test(NAME ${ARG_NAME}
    COMMAND "${CMAKE_COMMAND}" "-DBUILD_DIR=${PROJECT_BINARY_DIR}"
            "-DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}-prefix" "-DMIMALLOC=${ARG_MIMALLOC}"
            -P "${PROJECT_SOURCE_DIR}/cmake/InstallAndStart.cmake")
endfunction()

# pondlark_add_benchmark(NAME name SOURCES files... LIBS libs...)
function(pondlark_add_benchmark)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()
