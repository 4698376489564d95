# The Windows VST3, proven from a Linux build: the "windows-vst3" test cross-builds the project
# with mingw-w64 (tests/windows/RunUnderWine.cmake) and runs the Windows tests defined below
# and the Windows renderer under Wine. Skipped when mingw-w64, Wine or the display tools are
# missing.
if(NOT WIN32)
    # The sanitizer builds check the Linux code; the Windows proof is the same from any build
    # folder, so only a plain build runs it.
    if(NOT QO_SANITIZE STREQUAL "")
        return()
    endif()
    add_test(NAME windows-vst3
        COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${CMAKE_SOURCE_DIR}" "-DBINARY_DIR=${CMAKE_BINARY_DIR}/windows-vst3"
                "-DLINUX_RENDER=$<TARGET_FILE:qodelay-render>"
                -P "${CMAKE_SOURCE_DIR}/tests/windows/RunUnderWine.cmake")
    set_tests_properties(windows-vst3 PROPERTIES
        SKIP_REGULAR_EXPRESSION "SKIPPED:"
        TIMEOUT 3600)
    return()
endif()

# GoogleTest from Debian's source package (libgtest-dev ships it), built by the cross compiler.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

# The product library in process: its files in the roaming application-data folder.
add_executable(qodelay-windows-tests tests/TestMain.cpp tests/windows/AppDataFolderTest.cpp)
qo_use_juce_library(qodelay-windows-tests QoDelay)
target_link_libraries(qodelay-windows-tests PRIVATE gtest)
set_target_properties(qodelay-windows-tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")

# The module through JUCE's VST3 hosting, found from the test program's own folder.
# InstalledVst3 runs apart, after the installer (tests/windows/RunUnderWine.cmake).
add_executable(qodelay-windows-bundle-tests
    tests/TestMain.cpp
    tests/package/InstalledVst3Test.cpp
    tests/windows/EditorWindowTest.cpp
    tests/windows/Vst3ModuleTest.cpp)
qo_use_host(qodelay-windows-bundle-tests)
target_link_libraries(qodelay-windows-bundle-tests PRIVATE gtest)
target_compile_definitions(qodelay-windows-bundle-tests PRIVATE
    QO_VST3_MODULE="QoDelay_artefacts/$<CONFIG>/VST3/QoDelay.vst3/Contents/x86_64-win/QoDelay.vst3"
    QO_VERSION="${PROJECT_VERSION}")
add_dependencies(qodelay-windows-bundle-tests QoDelay_VST3)
set_target_properties(qodelay-windows-bundle-tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
