# The built Standalone on a JACK server of the test's own (jackd's dummy driver) and a virtual
# display with a window manager (JUCE 7.0.5's windows want one): it takes JACK at a first start,
# its output matches qodelay-render, and it keeps its device across a restart
# (tests/integration/StandaloneJackTest.cpp); a screenshot of the first start goes to
# build/standalone-shots/. The test's player and recorder are JACK clients
# of its own, linked to libjack. Not in the sanitizer builds, whose Standalone would need their
# runtime's leak and assertion settings for libjack and X11.
if(WIN32 OR NOT QO_SANITIZE STREQUAL "")
    return()
endif()

pkg_check_modules(QO_JACK REQUIRED IMPORTED_TARGET jack)
find_package(X11 REQUIRED)
add_executable(qodelay-standalone-tests
    tests/TestMain.cpp tests/integration/StandaloneJackTest.cpp tests/support/X11Screen.cpp)
qo_use_juce_library(qodelay-standalone-tests QoDelay)
target_link_libraries(qodelay-standalone-tests PRIVATE GTest::gtest PkgConfig::QO_JACK X11::X11 X11::Xtst)
target_compile_definitions(qodelay-standalone-tests PRIVATE
    QO_STANDALONE_PATH="$<TARGET_FILE:QoDelay_Standalone>"
    QO_RENDER_PATH="$<TARGET_FILE:qodelay-render>"
    QO_SHOT_DIR="${CMAKE_BINARY_DIR}/standalone-shots")
add_dependencies(qodelay-standalone-tests QoDelay_Standalone qodelay-render)

find_program(QO_XVFB_RUN xvfb-run REQUIRED)
add_test(NAME standalone-on-jack
    COMMAND "${QO_XVFB_RUN}" -a -s "-screen 0 1280x1024x24" "${CMAKE_SOURCE_DIR}/tests/windows/with-window-manager.sh"
            $<TARGET_FILE:qodelay-standalone-tests>)
set_tests_properties(standalone-on-jack PROPERTIES
    ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/test-home" TIMEOUT 120)
