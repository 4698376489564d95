# The built VST3's and LV2's editors in Debian's Ardour 7 with its GUI: on a virtual display
# (Xvfb) with a window manager (openbox), a session made by ardour7-lua opens in Ardour on its
# dummy backend, and the editor is opened and closed by each road a musician takes
# (tests/integration/ArdourEditorWindowTest.cpp). The sanitizer builds leave it out, as
# ArdourTests.cmake does: scripts/ardour-sanitized.sh runs it with the sanitizer build's VST3.
if(WIN32 OR NOT QO_SANITIZE STREQUAL "")
    return()
endif()

find_package(X11 REQUIRED)

add_executable(qodelay-ardour-gui-tests
    tests/TestMain.cpp
    tests/integration/ArdourEditorWindowTest.cpp
    tests/support/X11Screen.cpp)
qo_use_juce_library(qodelay-ardour-gui-tests QoDelay)
target_link_libraries(qodelay-ardour-gui-tests PRIVATE GTest::gtest X11::X11 X11::Xtst)
target_compile_definitions(qodelay-ardour-gui-tests PRIVATE
    QO_VST3_BUNDLE="${QO_VST3_BUNDLE}" QO_LV2_BUNDLE="${QO_LV2_BUNDLE}"
    QO_ARDOUR_SESSION_SCRIPT="${CMAKE_SOURCE_DIR}/tests/integration/ardour/make-session.lua")
add_dependencies(qodelay-ardour-gui-tests QoDelay_VST3 QoDelay_LV2)

find_program(QO_XVFB_RUN xvfb-run)
find_program(QO_OPENBOX openbox)
if(QO_XVFB_RUN AND QO_OPENBOX)
    add_test(NAME ardour-editor-window
        COMMAND "${QO_XVFB_RUN}" -a -s "-screen 0 1600x1200x24"
                "${CMAKE_SOURCE_DIR}/tests/windows/with-window-manager.sh"
                "$<TARGET_FILE:qodelay-ardour-gui-tests>")
else()
    add_test(NAME ardour-editor-window
        COMMAND "${CMAKE_COMMAND}" -E echo "SKIPPED: needs xvfb and openbox (scripts/common.sh installs them)")
endif()
# Ardour's GUI, its dummy engine and the test's pointer run on a display of their own; the test
# runs alone too, since Ardour's timings (a take landing after the stop, a window mapping) stretch
# by seconds on a machine every other test keeps busy.
set_tests_properties(ardour-editor-window PROPERTIES
    RUN_SERIAL TRUE
    ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/test-home"
    SKIP_REGULAR_EXPRESSION "SKIPPED:"
    TIMEOUT 900)
