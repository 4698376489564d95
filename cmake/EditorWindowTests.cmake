# The built VST3's (and LV2's) editor in a real window on Linux: the test program hosts the
# bundle, reads the screen back from the X server and clicks and drags through XTest, on a virtual display (Xvfb)
# with a window manager (openbox: without one, JUCE 7.0.5's windows die on a BadAtom X error).
# One keyboard journey runs on the built LV2 as well, through JUCE's LV2 hosting.
# The address-sanitizer build runs it too, with JUCE's assertions live and leak checking off
# (Sanitizers.cmake).
if(WIN32 OR QO_SANITIZE STREQUAL "thread")
    return()
endif()

find_package(X11 REQUIRED)
if(NOT X11_Xtst_FOUND)
    message(FATAL_ERROR "the editor window test needs XTest: install libxtst-dev (scripts/common.sh does)")
endif()

add_executable(qodelay-editor-window-tests
    tests/TestMain.cpp
    tests/integration/EditorWindow.cpp
    tests/integration/EditorFrameWindowTest.cpp
    tests/integration/EditorControlsWindowTest.cpp
    tests/integration/EditorLiveWindowsTest.cpp
    tests/integration/EditorHeaderWindowTest.cpp
    tests/integration/EditorKeyboardWindowTest.cpp
    tests/integration/EditorPresetsWindowTest.cpp
    tests/integration/EditorLv2WindowTest.cpp
    tests/integration/EditorDocumentWindowTest.cpp
    tests/support/X11Screen.cpp)
qo_use_host(qodelay-editor-window-tests)
target_link_libraries(qodelay-editor-window-tests PRIVATE GTest::gtest X11::X11 X11::Xtst)
target_compile_definitions(qodelay-editor-window-tests PRIVATE
    QO_VST3_BUNDLE="${QO_VST3_BUNDLE}"
    QO_LV2_BUNDLE="${QO_LV2_BUNDLE}"
    QO_LV2_URI="${QO_LV2_URI}"
    QO_ASSETS_DIR="${CMAKE_SOURCE_DIR}/assets"
    QO_SHOT_DIR="${CMAKE_BINARY_DIR}/editor-window-shots")
add_dependencies(qodelay-editor-window-tests QoDelay_VST3 QoDelay_LV2)

find_program(QO_XVFB_RUN xvfb-run)
find_program(QO_OPENBOX openbox)
if(QO_XVFB_RUN AND QO_OPENBOX)
    add_test(NAME editor-window
        COMMAND "${QO_XVFB_RUN}" -a -s "-screen 0 1600x1200x24"
                "${CMAKE_SOURCE_DIR}/tests/windows/with-window-manager.sh"
                "$<TARGET_FILE:qodelay-editor-window-tests>")
else()
    add_test(NAME editor-window
        COMMAND "${CMAKE_COMMAND}" -E echo "SKIPPED: needs xvfb and openbox (scripts/common.sh installs them)")
endif()
# Each test also points HOME at a folder of its own (tests/support/TempHome.h).
set_tests_properties(editor-window PROPERTIES
    ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/test-home"
    SKIP_REGULAR_EXPRESSION "SKIPPED:"
    TIMEOUT 900)
# The sanitizers slow every paint several times over; the test waits for what the screen shows
# for seconds, not for a loaded machine's minutes, so there it runs alone.
if(QO_SANITIZE STREQUAL "address")
    set_property(TEST editor-window APPEND PROPERTY ENVIRONMENT "${QO_WINDOW_TEST_ASAN_OPTIONS}")
    set_tests_properties(editor-window PROPERTIES RUN_SERIAL TRUE)
endif()
