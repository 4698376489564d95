# Benchmarks print figures; they are never part of the test run.
add_executable(qodelay-bench bench/ProcessBench.cpp)
qo_use_juce_library(qodelay-bench QoDelay)
set_target_properties(qodelay-bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")

# The hosted comparison needs the LV2 build and Debian's peers: Linux only.
if(WIN32)
    return()
endif()

# The editor's panel in a real window; scripts/bench.sh gives it a virtual display.
add_executable(qodelay-panel-bench bench/PanelBench.cpp)
qo_use_juce_library(qodelay-panel-bench QoDelay)
set_target_properties(qodelay-panel-bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")

# A benchmark that hosts the built VST3 and LV2, told where they are.
function(qo_add_hosting_bench target source)
    add_executable(${target} ${source})
    qo_use_host(${target})
    target_compile_definitions(${target} PRIVATE
        QO_VST3_BUNDLE="${QO_VST3_BUNDLE}" QO_LV2_URI="${QO_LV2_URI}"
        QO_LV2_FOLDER="$<GENEX_EVAL:$<TARGET_PROPERTY:QoDelay_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>/..")
    add_dependencies(${target} QoDelay_VST3 QoDelay_LV2)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
endfunction()

qo_add_hosting_bench(qodelay-hosted-bench bench/HostedBench.cpp)

# The knob of the photographed panel: paint times, mask renders and a drag's CPU share.
add_executable(qodelay-knob-bench bench/KnobBench.cpp)
qo_use_juce_library(qodelay-knob-bench QoDelay)
set_target_properties(qodelay-knob-bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")

# The open editor's cost while the delay plays (needs an X display; scripts/bench.sh gives it one).
add_executable(qodelay-editor-bench bench/EditorBench.cpp)
qo_use_juce_library(qodelay-editor-bench QoDelay)
set_target_properties(qodelay-editor-bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")

# A host idling with our plug-ins loaded: what their threads cost with and without the editor.
qo_add_hosting_bench(qodelay-idle-bench bench/IdleBench.cpp)
target_compile_definitions(qodelay-idle-bench PRIVATE
    QO_LV2_BUNDLE="${QO_LV2_BUNDLE}" QO_LV2_MODULE="$<TARGET_FILE:QoDelay_LV2>")

# Blocks through our built VST3 or LV2 for counting instructions per block under callgrind
# (scripts/block-cost.sh).
qo_add_hosting_bench(qodelay-block-cost bench/BlockCostBench.cpp)
