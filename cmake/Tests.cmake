# GoogleTest through CTest. The unit tests link the product's static library; the bundle
# tests load the built plug-ins through a real host (see Host.cmake).
enable_testing()
# The Windows build has tests of its own (WindowsTests.cmake).
if(WIN32)
    return()
endif()
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/test-home")
find_package(GTest REQUIRED)
include(GoogleTest)

set(QO_TEST_SOURCES
    tests/TestMain.cpp
    tests/assets/PanelArtworkTest.cpp
    tests/core/BypassFaderTest.cpp
    tests/core/FadingDelayLineTest.cpp
    tests/core/FastTanhTest.cpp
    tests/core/LevelMeterTest.cpp
    tests/core/NumberTextTest.cpp
    tests/core/ParameterFactoryTest.cpp
    tests/core/PresetManagerTest.cpp
    tests/core/ProcessorBaseTest.cpp
    tests/core/StateManagerTest.cpp
    tests/core/StateVariableFilterTest.cpp
    tests/diag/DiagLogTest.cpp
    tests/diag/WatchdogTest.cpp
    tests/fuzz/RegressionTest.cpp
    tests/gui/HeaderBarTest.cpp
    tests/gui/HeaderBarThreadsTest.cpp
    tests/gui/PresetPanelTest.cpp
    tests/gui/porzellan/FrontHeaderTest.cpp
    tests/gui/porzellan/PresetTextSkinTest.cpp
    tests/qodelay/ConcurrencyTest.cpp
    tests/qodelay/FastPathTest.cpp
    tests/qodelay/ProcessorTest.cpp
    tests/qodelay/RealtimeSafetyTest.cpp
    tests/tools/RendererTest.cpp)

# The tests build the audio code's inline parts as the product does (see Plugin.cmake).
set_source_files_properties(${QO_TEST_SOURCES} PROPERTIES COMPILE_OPTIONS "${QO_AUDIO_COMPILE_OPTIONS}")

# The renderer's command line is tested where the fuzzer found its faults.
add_executable(qodelay-tests ${QO_TEST_SOURCES} tools/render/CommandLine.cpp)
qo_use_juce_library(qodelay-tests QoDelay)
target_link_libraries(qodelay-tests PRIVATE GTest::gtest)
target_compile_definitions(qodelay-tests PRIVATE QO_RENDER_PATH="$<TARGET_FILE:qodelay-render>"
    QO_FUZZ_REGRESSIONS="${CMAKE_SOURCE_DIR}/tests/fuzz/regressions")
add_dependencies(qodelay-tests qodelay-render)
# Tests never touch the real user folders: each runs with a HOME of its own.
gtest_discover_tests(qodelay-tests
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/test-home")

# Processors with AVX2 run the delay's wide loop; the SSE2 loop that the others run is
# checked again with the wide one turned off.
add_test(NAME fast-path-sse2
    COMMAND qodelay-tests --gtest_filter=FastPath.*:RealtimeSafety.*:ProcessorTest.*)
set_tests_properties(fast-path-sse2 PROPERTIES
    ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/test-home;QODELAY_NO_AVX2=1")

# Permissions do not bind root: a suite run as root runs the preset tests once more as the
# unprivileged "nobody", so that unreadable files and read-only folders are met for real.
add_test(NAME presets-as-user
    COMMAND "${CMAKE_COMMAND}" "-DTESTS=$<TARGET_FILE:qodelay-tests>" -DFILTER=PresetManagerTest.*
            -P "${CMAKE_SOURCE_DIR}/tests/support/RunAsUser.cmake")
set_tests_properties(presets-as-user PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED:")

add_executable(qodelay-bundle-tests tests/TestMain.cpp tests/integration/BundleTest.cpp tests/integration/HostStressTest.cpp)
qo_use_host(qodelay-bundle-tests)
target_link_libraries(qodelay-bundle-tests PRIVATE GTest::gtest)
target_compile_definitions(qodelay-bundle-tests PRIVATE
    QO_VST3_BUNDLE="${QO_VST3_BUNDLE}" QO_LV2_BUNDLE="${QO_LV2_BUNDLE}" QO_LV2_URI="${QO_LV2_URI}"
    QO_FUZZ_REGRESSIONS="${CMAKE_SOURCE_DIR}/tests/fuzz/regressions")
add_dependencies(qodelay-bundle-tests QoDelay_VST3 QoDelay_LV2)
gtest_discover_tests(qodelay-bundle-tests
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/test-home")
