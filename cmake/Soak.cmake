# The audio soak: hours of random audio and host behaviour through the processor, faster than
# real time. CTest runs a short one; run the tool with --hours for a long one.
add_executable(qodelay-soak tools/soak/main.cpp)
qo_use_juce_library(qodelay-soak QoDelay)
set_target_properties(qodelay-soak PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")

add_test(NAME soak-short COMMAND qodelay-soak --hours 0.05 --seed 7)
set_tests_properties(soak-short PROPERTIES TIMEOUT 300 ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/test-home")
