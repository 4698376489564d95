# The factory presets as LV2 presets in the LV2 bundle, written by a small tool built on the
# product's static library from the one factory preset table. It runs after JUCE's own step,
# which writes the bundle's manifest afresh on every link of the LV2 module.
if(NOT TARGET QoDelay_LV2)
    return()
endif()

add_executable(qodelay-lv2-presets tools/lv2presets/main.cpp)
qo_use_juce_library(qodelay-lv2-presets QoDelay)
add_dependencies(QoDelay_LV2 qodelay-lv2-presets)
add_custom_command(TARGET QoDelay_LV2 POST_BUILD
    COMMAND qodelay-lv2-presets "$<TARGET_FILE_DIR:QoDelay_LV2>"
    VERBATIM)
