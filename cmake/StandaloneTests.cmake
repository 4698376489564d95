# The built Standalone on a JACK server of the test's own (jackd's dummy driver) and a virtual
# display with a window manager (JUCE 7.0.5's windows want one): it takes JACK at a first start,
# its output matches qodelay-render, and it keeps its device across a restart
# (tests/integration/StandaloneJackTest.cpp). The test's player and recorder are JACK clients
# of its own, linked to libjack. Not in the sanitizer builds, whose Standalone would need their
# runtime's leak and assertion settings for libjack and X11.
if(WIN32 OR NOT QO_SANITIZE STREQUAL "")
    return()
endif()

pkg_check_modules(QO_JACK REQUIRED IMPORTED_TARGET jack)
add_executable(qodelay-standalone-tests tests/TestMain.cpp tests/integration/StandaloneJackTest.cpp)
qo_use_juce_library(qodelay-standalone-tests QoDelay)
target_link_libraries(qodelay-standalone-tests PRIVATE GTest::gtest PkgConfig::QO_JACK)
target_compile_definitions(qodelay-standalone-tests PRIVATE
    QO_STANDALONE_PATH="$<TARGET_FILE:QoDelay_Standalone>"
    QO_RENDER_PATH="$<TARGET_FILE:qodelay-render>")
add_dependencies(qodelay-standalone-tests QoDelay_Standalone qodelay-render)

find_program(QO_XVFB_RUN xvfb-run REQUIRED)
add_test(NAME standalone-on-jack
    COMMAND "${QO_XVFB_RUN}" -a "${CMAKE_SOURCE_DIR}/tests/windows/with-window-manager.sh"
            $<TARGET_FILE:qodelay-standalone-tests>)
set_tests_properties(standalone-on-jack PROPERTIES
    ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/test-home" TIMEOUT 120)
