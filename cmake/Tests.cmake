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
    tests/core/ChangeRelayTest.cpp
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
    tests/gui/EditorShellTest.cpp
    tests/gui/I18nTest.cpp
    tests/gui/LookAndFeelTest.cpp
    tests/gui/MessageLoopTimerTest.cpp
    tests/gui/ThemeTest.cpp
    tests/gui/ToggleTest.cpp
    tests/gui/TypefaceCacheTest.cpp
    tests/gui/porzellan/DataTest.cpp
    tests/gui/porzellan/FrontTest.cpp
    tests/gui/porzellan/PlateTest.cpp
    tests/gui/porzellan/LevelMetersViewTest.cpp
    tests/gui/porzellan/WindowViewTest.cpp
    tests/gui/HeaderBarTest.cpp
    tests/gui/HeaderBarThreadsTest.cpp
    tests/gui/PresetPanelTest.cpp
    tests/gui/porzellan/FrontHeaderTest.cpp
    tests/gui/porzellan/PresetTextSkinTest.cpp
    tests/qodelay/ConcurrencyTest.cpp
    tests/qodelay/FastPathTest.cpp
    tests/qodelay/DelayReference.cpp
    tests/qodelay/ReferenceRenderTest.cpp
    tests/qodelay/ProcessorTest.cpp
    tests/qodelay/RealtimeSafetyTest.cpp
    tests/tools/RendererTest.cpp
    tests/gui/KeyStepperTest.cpp
    tests/gui/KnobTest.cpp
    tests/gui/PopupSelectorTest.cpp
    tests/gui/ShadowTest.cpp
    tests/gui/TooltipLayerTest.cpp
    tests/gui/ValueChipTest.cpp
    tests/qodelay/EditorAccessibilityTest.cpp
    tests/qodelay/EditorControlsTest.cpp
    tests/qodelay/EditorKeyboardTest.cpp
    tests/qodelay/EditorIdleTest.cpp
    tests/qodelay/TapsViewTest.cpp
    tests/qodelay/EditorTextTest.cpp)

# The renderer's command line is tested where the fuzzer found its faults.
add_executable(qodelay-tests ${QO_TEST_SOURCES} tools/render/CommandLine.cpp)
qo_use_juce_library(qodelay-tests QoDelay)
target_link_libraries(qodelay-tests PRIVATE GTest::gtest)
target_compile_definitions(qodelay-tests PRIVATE QO_RENDER_PATH="$<TARGET_FILE:qodelay-render>"
    QO_FUZZ_REGRESSIONS="${CMAKE_SOURCE_DIR}/tests/fuzz/regressions")
target_compile_definitions(qodelay-tests PRIVATE QO_SHOT_DIR="${CMAKE_BINARY_DIR}/editor-shots"
    QO_GOLDEN_DIR="${CMAKE_SOURCE_DIR}/tests/qodelay/goldens")
add_dependencies(qodelay-tests qodelay-render)
# Tests never touch the real user folders: each runs with a HOME of its own.
gtest_discover_tests(qodelay-tests
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/test-home")

# Processors with AVX2 run the delay's and the meters' loops in AVX2 registers; the SSE2 loops
# that the others run are checked again with the AVX2 ones turned off.
add_test(NAME fast-path-sse2
    COMMAND qodelay-tests --gtest_filter=FastPath.*:RealtimeSafety.*:ProcessorTest.*:ReferenceRender.*:LevelMeter.*)
set_tests_properties(fast-path-sse2 PROPERTIES
    ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/test-home;QODELAY_NO_AVX2=1")

# Permissions do not bind root: a suite run as root runs the preset tests once more as the
# unprivileged "nobody", so that unreadable files and read-only folders are met for real.
add_test(NAME presets-as-user
    COMMAND "${CMAKE_COMMAND}" "-DTESTS=$<TARGET_FILE:qodelay-tests>" -DFILTER=PresetManagerTest.*
            -P "${CMAKE_SOURCE_DIR}/tests/support/RunAsUser.cmake")
set_tests_properties(presets-as-user PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED:")
add_test(NAME gui-settings-as-user
    COMMAND "${CMAKE_COMMAND}" "-DTESTS=$<TARGET_FILE:qodelay-tests>" -DFILTER=EditorShellSettings.*
            -P "${CMAKE_SOURCE_DIR}/tests/support/RunAsUser.cmake")
set_tests_properties(gui-settings-as-user PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED:")

add_executable(qodelay-bundle-tests tests/TestMain.cpp tests/integration/BundleTest.cpp tests/integration/HostStressTest.cpp)
qo_use_host(qodelay-bundle-tests)
target_link_libraries(qodelay-bundle-tests PRIVATE GTest::gtest)
target_compile_definitions(qodelay-bundle-tests PRIVATE
    QO_VST3_BUNDLE="${QO_VST3_BUNDLE}" QO_LV2_BUNDLE="${QO_LV2_BUNDLE}" QO_LV2_URI="${QO_LV2_URI}"
    QO_LV2_MODULE="$<TARGET_FILE:QoDelay_LV2>"
    QO_FUZZ_REGRESSIONS="${CMAKE_SOURCE_DIR}/tests/fuzz/regressions")
add_dependencies(qodelay-bundle-tests QoDelay_VST3 QoDelay_LV2)
gtest_discover_tests(qodelay-bundle-tests
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/test-home")

# The LV2 bundle read through the system's lilv, as LV2 hosts read it, against the product
# in-process (which hosts nothing, so lilv's symbols meet no copy of their own).
pkg_check_modules(QO_LILV REQUIRED IMPORTED_TARGET lilv-0)
add_executable(qodelay-lv2-tests tests/TestMain.cpp tests/integration/Lv2BundleTest.cpp)
qo_use_juce_library(qodelay-lv2-tests QoDelay)
target_link_libraries(qodelay-lv2-tests PRIVATE GTest::gtest PkgConfig::QO_LILV)
target_compile_definitions(qodelay-lv2-tests PRIVATE QO_LV2_BUNDLE="${QO_LV2_BUNDLE}")
add_dependencies(qodelay-lv2-tests QoDelay_LV2)
gtest_discover_tests(qodelay-lv2-tests
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/test-home")

# The LV2 bundle in a real LV2 host (Debian's jalv and jackd2), under JACK's dummy driver. Not
# in a sanitizer build: jalv itself is not built with the sanitizer the module needs.
if(QO_SANITIZE STREQUAL "")
    add_test(NAME lv2-in-jalv
        COMMAND sh "${CMAKE_SOURCE_DIR}/tests/integration/jalv-host-run.sh"
                "$<GENEX_EVAL:$<TARGET_PROPERTY:QoDelay_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>/.." "${QO_LV2_URI}")
    set_tests_properties(lv2-in-jalv PROPERTIES ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/test-home" TIMEOUT 90)
endif()

# JUCE's plug-in message thread as our wrappers compile it (JuceClientPatches.cmake), on a
# virtual display of its own so that X events reach it too, with a window manager: JUCE's
# windows expect one.
add_executable(qodelay-message-thread-tests tests/juce/PluginMessageThreadTest.cpp)
qo_use_juce_library(qodelay-message-thread-tests QoDelay)
target_link_libraries(qodelay-message-thread-tests PRIVATE GTest::gtest_main)
target_compile_definitions(qodelay-message-thread-tests PRIVATE
    QO_PLUGIN_MESSAGE_THREAD="${QO_CLIENT_COPY}/utility/juce_LinuxMessageThread.h")
find_program(QO_XVFB_RUN xvfb-run REQUIRED)
add_test(NAME plugin-message-thread
    COMMAND "${QO_XVFB_RUN}" -a "${CMAKE_SOURCE_DIR}/tests/windows/with-window-manager.sh"
            $<TARGET_FILE:qodelay-message-thread-tests>)
set_tests_properties(plugin-message-thread PROPERTIES
    ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/test-home" TIMEOUT 120)
