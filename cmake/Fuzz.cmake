# libFuzzer targets, in the clang build with QO_SANITIZE=address (scripts/fuzz.sh): the whole
# build then carries coverage instrumentation, AddressSanitizer and UndefinedBehaviorSanitizer.
if(QO_FUZZ)
    function(qo_add_fuzzer name)
        add_executable(${name} ${ARGN})
        qo_use_juce_library(${name} QoDelay)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
    endfunction()

    qo_add_fuzzer(fuzz-state tests/fuzz/StateBlobFuzz.cpp)
    qo_add_fuzzer(fuzz-preset tests/fuzz/PresetFileFuzz.cpp)
    qo_add_fuzzer(fuzz-text tests/fuzz/ParameterTextFuzz.cpp)
    qo_add_fuzzer(fuzz-cli tests/fuzz/RenderCommandLineFuzz.cpp tools/render/CommandLine.cpp)

    # clang leaves the sanitizer runtime to the executable that loads a plug-in module, so the
    # modules' links must allow what JUCE's --no-undefined forbids.
    target_link_options(QoDelay_VST3 PRIVATE -Wl,-z,undefs)
    target_link_options(QoDelay_LV2 PRIVATE -Wl,-z,undefs)
    # JUCE's LV2 hosting and the LV2 libraries bundled with it (serd, sord) call C functions
    # through pointers of another function type, which clang's UBSan reports as soon as the
    # host starts LV2.
    set_property(SOURCE
        "${JUCE_MODULES_DIR}/juce_audio_processors/juce_audio_processors_lv2_libs.cpp"
        "${JUCE_MODULES_DIR}/juce_audio_processors/juce_audio_processors.cpp"
        TARGET_DIRECTORY QoHost APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize=function)

    # The state as a VST3 host delivers it, to the built (and equally instrumented) bundle.
    add_executable(fuzz-hosted tests/fuzz/HostedStateFuzz.cpp)
    qo_use_host(fuzz-hosted)
    target_link_options(fuzz-hosted PRIVATE -fsanitize=fuzzer)
    target_compile_definitions(fuzz-hosted PRIVATE QO_VST3_BUNDLE="${QO_VST3_BUNDLE}")
    add_dependencies(fuzz-hosted QoDelay_VST3)
    set_target_properties(fuzz-hosted PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
endif()
