# A small host on JUCE's own VST3 and LV2 hosting. It is its own library because hosting
# changes how juce_audio_processors is compiled; the product library never hosts.
add_library(QoHost STATIC tools/host/PluginHost.cpp)
# The Windows build hosts VST3 only: its tests load the Windows module.
if(WIN32)
    set(QO_HOST_LV2 0)
else()
    set(QO_HOST_LV2 1)
endif()
target_include_directories(QoHost PUBLIC "${CMAKE_SOURCE_DIR}")
target_compile_definitions(QoHost PUBLIC ${QO_JUCE_DEFINITIONS} JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=${QO_HOST_LV2} JUCE_STANDALONE_APPLICATION=1)
target_link_libraries(QoHost
    PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats
    PUBLIC
        PkgConfig::QO_CODECS
        juce::juce_recommended_config_flags)
set_target_properties(QoHost PROPERTIES POSITION_INDEPENDENT_CODE ON)

function(qo_use_host target)
    qo_use_juce_library(${target} QoHost)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:QoHost,COMPILE_DEFINITIONS>)
endfunction()

# Where the built bundles are, for the programs that load them.
set(QO_VST3_BUNDLE "$<GENEX_EVAL:$<TARGET_PROPERTY:QoDelay_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
if(NOT WIN32)
    set(QO_LV2_BUNDLE "$<GENEX_EVAL:$<TARGET_PROPERTY:QoDelay_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>")
endif()
