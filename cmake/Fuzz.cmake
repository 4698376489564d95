# libFuzzer targets, built with clang and QO_SANITIZE=fuzzer (scripts/fuzz.sh): the whole
# build then carries coverage instrumentation, AddressSanitizer and UndefinedBehaviorSanitizer.
if(QO_SANITIZE STREQUAL "fuzzer")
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
endif()
