# The offline renderer, built on the product's static library.
add_executable(qodelay-render
    tools/render/CommandLine.cpp
    tools/render/DefaultSignal.cpp
    tools/render/ParameterText.cpp
    tools/render/main.cpp)
qo_use_juce_library(qodelay-render QoDelay)
set_target_properties(qodelay-render PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
