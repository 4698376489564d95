# The diagnostic log's Windows implementation, cross-built with mingw-w64 and run under Wine,
# so that a Linux build proves the Windows side too. Skipped when either tool is missing.
if(WIN32)
    return()
endif()

add_test(NAME diag-windows
    COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${CMAKE_SOURCE_DIR}" "-DBINARY_DIR=${CMAKE_BINARY_DIR}/diag-windows"
            -P "${CMAKE_SOURCE_DIR}/tests/diag/windows/RunUnderWine.cmake")
set_tests_properties(diag-windows PROPERTIES
    SKIP_REGULAR_EXPRESSION "SKIPPED:"
    TIMEOUT 600)
