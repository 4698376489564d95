# Benchmarks print figures; they are never part of the test run.
add_executable(qodelay-bench bench/ProcessBench.cpp)
qo_use_juce_library(qodelay-bench QoDelay)
set_target_properties(qodelay-bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")

# The hosted comparison needs the LV2 build and Debian's peers: Linux only.
if(WIN32)
    return()
endif()

add_executable(qodelay-hosted-bench bench/HostedBench.cpp)
qo_use_host(qodelay-hosted-bench)
target_compile_definitions(qodelay-hosted-bench PRIVATE
    QO_VST3_BUNDLE="${QO_VST3_BUNDLE}" QO_LV2_URI="${QO_LV2_URI}"
    QO_LV2_FOLDER="$<GENEX_EVAL:$<TARGET_PROPERTY:QoDelay_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>/..")
add_dependencies(qodelay-hosted-bench QoDelay_VST3 QoDelay_LV2)
set_target_properties(qodelay-hosted-bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")

add_executable(qodelay-idle-bench bench/IdleBench.cpp)
qo_use_host(qodelay-idle-bench)
target_compile_definitions(qodelay-idle-bench PRIVATE
    QO_VST3_BUNDLE="${QO_VST3_BUNDLE}" QO_LV2_URI="${QO_LV2_URI}" QO_LV2_BUNDLE="${QO_LV2_BUNDLE}"
    QO_LV2_MODULE="$<TARGET_FILE:QoDelay_LV2>"
    QO_LV2_FOLDER="$<GENEX_EVAL:$<TARGET_PROPERTY:QoDelay_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>/..")
add_dependencies(qodelay-idle-bench QoDelay_VST3 QoDelay_LV2)
set_target_properties(qodelay-idle-bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
