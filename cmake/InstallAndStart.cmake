# The install test: cmake --install into PREFIX, then the installed pondlark started offscreen in a
# test host must quit by itself and leave its final report in the diagnostics log; with MIMALLOC
# true, mimalloc must be what serves its allocations (it says so when asked to be verbose).
# Run as: cmake -DBUILD_DIR=<build> -DPREFIX=<empty folder to use> [-DMIMALLOC=1] -P InstallAndStart.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{PONDLARK_TEST_HOST} 1)
set(ENV{PONDLARK_PERF_LOG} "${PREFIX}/performance.log")
if(MIMALLOC)
  set(ENV{MIMALLOC_VERBOSE} 1)
endif()
execute_process(COMMAND "${PREFIX}/bin/pondlark" --quit-after-start TIMEOUT 60
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the installed pondlark did not quit cleanly (${result}):\n${output}")
endif()
if(MIMALLOC)
  string(FIND "${output}" "mimalloc: process init" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the installed pondlark does not run on mimalloc:\n${output}")
  endif()
endif()
file(READ "${PREFIX}/performance.log" log)
string(FIND "${log}" "---- Performance report: application terminated ----" found)
if(found EQUAL -1)
  message(FATAL_ERROR "the installed pondlark wrote no final report:\n${log}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
