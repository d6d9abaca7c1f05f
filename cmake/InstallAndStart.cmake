# The install test: cmake --install into PREFIX, whose desktop entry must validate, name an icon
# installed at every usual size and claim only the program's types; then the installed pondlark started offscreen in a
# test host must quit by itself and leave its final report in the diagnostics log; with MIMALLOC
# true, mimalloc must be what serves its allocations (it says so when asked to be verbose).
# Run as: cmake -DBUILD_DIR=<build> -DPREFIX=<empty folder to use> [-DMIMALLOC=1] -P InstallAndStart.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()

# The desktop entry passes the desktop's own check, and the icon it names is in the hicolor theme
# at every usual size, each image as large as its folder says.
set(entry "${PREFIX}/share/applications/com.quelbrook.Pondlark.desktop")
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate REQUIRED)
execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${entry}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output STREQUAL "")
  message(FATAL_ERROR "the installed desktop entry does not validate (${result}):\n${output}")
endif()
file(STRINGS "${entry}" icon_line REGEX "^Icon=")
string(REPLACE "Icon=" "" icon_name "${icon_line}")
foreach(size 16 22 24 32 48 64 128 256)
  set(icon "${PREFIX}/share/icons/hicolor/${size}x${size}/apps/${icon_name}.png")
  if(NOT EXISTS "${icon}")
    message(FATAL_ERROR "no ${size}x${size} icon named by the entry's Icon=${icon_name}")
  endif()
  # The PNG header's width and height, big-endian, after the signature and the IHDR length and tag.
  file(READ "${icon}" header OFFSET 16 LIMIT 8 HEX)
  math(EXPR expected "${size}" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x" "" expected "${expected}")
  string(LENGTH "${expected}" digits)
  while(digits LESS 8)
    string(PREPEND expected "0")
    string(LENGTH "${expected}" digits)
  endwhile()
  if(NOT header STREQUAL "${expected}${expected}")
    message(FATAL_ERROR "the ${size}x${size} icon has the PNG header ${header}")
  endif()
endforeach()

# The entry claims only the program's own types, and the desktop tells an older single-file
# catalog from other JSON by its content: a file of each, typed by GIO over the installed types.
file(STRINGS "${entry}" mime_line REGEX "^MimeType=")
if(mime_line MATCHES "application/json")
  message(FATAL_ERROR "the desktop entry claims every JSON file: ${mime_line}")
endif()
find_program(UPDATE_MIME_DATABASE update-mime-database REQUIRED)
find_program(GIO gio REQUIRED)
execute_process(COMMAND "${UPDATE_MIME_DATABASE}" "${PREFIX}/share/mime" RESULT_VARIABLE result ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "update-mime-database failed (${result}):\n${output}")
endif()
file(WRITE "${PREFIX}/typed/catalog.json" "{\n  \"catalogFolders\" : [\n\n  ],\n  \"items\" : [\n\n  ]\n}")
file(WRITE "${PREFIX}/typed/other.json" "{\"items\": [], \"note\": \"catalogFolders\"}")
foreach(pair "catalog.json=application/x-pondlark-legacy-catalog" "other.json=application/json")
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 expected)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "XDG_DATA_DIRS=${PREFIX}/share:/usr/share"
                          "XDG_DATA_HOME=${PREFIX}/typed/data" "${GIO}" info -a standard::content-type
                          "${PREFIX}/typed/${name}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT output MATCHES "standard::content-type: ${expected}\n")
    message(FATAL_ERROR "${name} is not typed ${expected} (${result}):\n${output}")
  endif()
endforeach()

set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{PONDLARK_TEST_HOST} 1)
set(ENV{PONDLARK_PERF_LOG} "${PREFIX}/performance.log")
if(MIMALLOC)
  set(ENV{MIMALLOC_VERBOSE} 1)
endif()
execute_process(COMMAND "${PREFIX}/bin/pondlark" --quit-after-start TIMEOUT 300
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
