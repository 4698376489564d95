# Debian's JUCE is a system library to this project: its module sources compile without
# warnings and its headers are included as system headers, so a build shows the warnings of
# our own sources alone, which keep JUCE's recommended set (Plugin.cmake). Included before the
# first target (a target takes the directory's include folders when it is made) and after the
# patched copy of the plug-in client exists (JuceClientPatches.cmake).
include_directories(SYSTEM "${JUCE_MODULES_DIR}")

# The module units JUCE's targets compile, from the system's modules and the patched copy.
file(GLOB QO_JUCE_UNITS
    "${JUCE_MODULES_DIR}/*/*.cpp"
    "${JUCE_MODULES_DIR}/*/*/*.cpp"
    "${JUCE_MODULES_DIR}/*/*.mm"
    "${CMAKE_BINARY_DIR}/patched-juce/*/*.cpp"
    "${CMAKE_BINARY_DIR}/patched-juce/*/*/*.cpp")
set_source_files_properties(${QO_JUCE_UNITS} PROPERTIES COMPILE_OPTIONS -w)
