# The built VST3 and LV2 in a real DAW: Debian's Ardour 7 builds sessions headless, exports
# them, and each export is compared with qodelay-render (tests/integration/ArdourRenderTest.cpp);
# an LV2 session is reopened and saved with its controls set and its plug-in state damaged
# (ArdourLv2SessionTest.cpp).
# The sanitizer builds leave it out: Ardour is not built with the sanitizer runtime the modules
# need (scripts/ardour-sanitized.sh renders the sanitizer build's VST3 in Ardour instead).
if(WIN32 OR NOT QO_SANITIZE STREQUAL "")
    return()
endif()

add_executable(qodelay-ardour-tests tests/TestMain.cpp tests/integration/ArdourRenderTest.cpp
    tests/integration/ArdourLv2SessionTest.cpp)
qo_use_juce_library(qodelay-ardour-tests QoDelay)
target_link_libraries(qodelay-ardour-tests PRIVATE GTest::gtest)
target_compile_definitions(qodelay-ardour-tests PRIVATE
    QO_VST3_BUNDLE="${QO_VST3_BUNDLE}" QO_LV2_BUNDLE="${QO_LV2_BUNDLE}"
    QO_RENDER_PATH="$<TARGET_FILE:qodelay-render>"
    QO_ARDOUR_SESSION_SCRIPT="${CMAKE_SOURCE_DIR}/tests/integration/ardour/make-session.lua"
    QO_ARDOUR_SCRIPTS="${CMAKE_SOURCE_DIR}/tests/integration/ardour")
add_dependencies(qodelay-ardour-tests QoDelay_VST3 QoDelay_LV2 qodelay-render)
# Each session records 3 s of dummy input in real time, then exports; an export of Ardour's that
# aborts or hangs is tried again at most twice (the test says so), which bounds the timeout.
gtest_discover_tests(qodelay-ardour-tests
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/test-home" TIMEOUT 900)
