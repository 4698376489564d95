# Cross-builds the Windows diagnostic test with mingw-w64 and runs it under Wine in a prefix of
# its own. Called by CTest with SOURCE_DIR (the repository) and BINARY_DIR (a scratch folder).
find_program(QO_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(QO_WINE NAMES wine64 wine HINTS /usr/lib/wine)
if(NOT QO_MINGW_CXX OR NOT QO_WINE)
    message("SKIPPED: needs g++-mingw-w64-x86-64-posix and wine64 (scripts/common.sh installs them)")
    return()
endif()

set(generator)
find_program(QO_NINJA ninja)
if(QO_NINJA)
    set(generator -G Ninja)
endif()

execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/tests/diag/windows" -B "${BINARY_DIR}/build" ${generator}
            -DCMAKE_BUILD_TYPE=Release
            "-DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/toolchains/mingw-w64-x86_64.cmake"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "configuring the Windows test failed")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BINARY_DIR}/build" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "building the Windows test failed")
endif()

# A fresh prefix per build tree keeps the user's own Wine setup out of it; creating it takes
# Wine a while on the first run. No Mono or Gecko: the test needs neither, and their installers
# would ask for a display.
execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env "WINEPREFIX=${BINARY_DIR}/wineprefix" WINEDEBUG=-all
            "WINEDLLOVERRIDES=mscoree,mshtml=" --unset=DISPLAY
            "${QO_WINE}" "${BINARY_DIR}/build/diag-windows-test.exe"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the Windows test failed under Wine (${result})")
endif()
