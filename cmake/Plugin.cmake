# The plug-in. JUCE's shared-code target "QoDelay" is the one static library that holds
# every product source and the JUCE modules; the VST3, LV2 and Standalone wrappers, the
# tests, the renderer and the benchmark all link it. The Standalone wrapper alone compiles the
# Standalone's application (below).
set(QO_LV2_URI "https://qosound.com/plugins/qodelay")

# Windows gets the product, the VST3, alone.
if(WIN32)
    set(QO_FORMATS VST3)
else()
    set(QO_FORMATS VST3 LV2 Standalone)
endif()

juce_add_plugin(QoDelay
    PRODUCT_NAME "QoDelay"
    VERSION 1.1.2
    COMPANY_NAME "qosound"
    COMPANY_WEBSITE "https://qosound.com"
    COMPANY_EMAIL ""
    DESCRIPTION "Stereo delay"
    PLUGIN_MANUFACTURER_CODE Qozr
    PLUGIN_CODE QoDl
    FORMATS ${QO_FORMATS}
    VST3_CATEGORIES Fx Delay
    LV2URI "${QO_LV2_URI}"
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)

set(QO_SOURCES
    core/BypassFader.cpp
    core/ChangeRelay.cpp
    core/CpuFeatures.cpp
    core/FadingDelayLine.cpp
    core/FastTanh.cpp
    core/LevelMeter.cpp
    core/NumberText.cpp
    core/ParameterFactory.cpp
    core/PresetManager.cpp
    core/ProcessorBase.cpp
    core/StateBlobCheck.cpp
    core/SafeFileWriter.cpp
    core/StateManager.cpp
    core/StateVariableFilter.cpp
    core/Utf8.cpp
    diag/DiagLog.cpp
    gui/BottomBar.cpp
    gui/EditorShell.cpp
    gui/FloatingPanel.cpp
    gui/HeaderBar.cpp
    gui/I18n.cpp
    gui/LookAndFeel.cpp
    gui/ParameterWatcher.cpp
    gui/PresetPanel.cpp
    gui/RoundToggle.cpp
    gui/SettingsFile.cpp
    gui/Toggle.cpp
    gui/TooltipLayer.cpp
    gui/TypefaceCache.cpp
    gui/porzellan/Data.cpp
    gui/porzellan/Front.cpp
    gui/porzellan/LanczosResampler.cpp
    gui/porzellan/LayoutAssets.cpp
    gui/porzellan/PanelPhotographs.cpp
    gui/porzellan/LevelMetersView.cpp
    gui/porzellan/Plate.cpp
    gui/porzellan/WindowView.cpp
    gui/porzellan/PresetTextSkin.cpp
    plugins/qodelay/DelayTheme.cpp
    plugins/qodelay/EchoDescription.cpp
    plugins/qodelay/Editor.cpp
    plugins/qodelay/FactoryPresets.cpp
    plugins/qodelay/Parameters.cpp
    plugins/qodelay/PluginEntry.cpp
    plugins/qodelay/Processor.cpp
    gui/ButtonKeys.cpp
    gui/ControlNames.cpp
    gui/DescribedImage.cpp
    gui/FocusRing.cpp
    gui/GaussianBlur.cpp
    gui/KeyStepper.cpp
    gui/ParameterValueInterface.cpp
    gui/Knob.cpp
    gui/PopupSelector.cpp
    gui/ShadowRenderer.cpp
    gui/ValueChip.cpp
    gui/porzellan/BlurredMask.cpp
    gui/porzellan/KnobPainter.cpp
    plugins/qodelay/TapsView.cpp)

# The platform layers of the core, the UI kit and the diagnostic log: one implementation per system.
if(WIN32)
    list(APPEND QO_SOURCES
        core/platform/AudioDoorbellWindows.cpp
        gui/platform/MessageLoopTimerWindows.cpp
        diag/platform/FreezeDumpWriterWindows.cpp
        diag/platform/PlatformWindows.cpp
        diag/platform/ThreadSamplerWindows.cpp)
else()
    list(APPEND QO_SOURCES
        core/platform/AudioDoorbellLinux.cpp
        gui/platform/MessageLoopTimerLinux.cpp
        diag/platform/FreezeDumpWriterLinux.cpp
        diag/platform/PlatformLinux.cpp
        diag/platform/ThreadSamplerLinux.cpp)
endif()

target_sources(QoDelay PRIVATE ${QO_SOURCES})
target_include_directories(QoDelay PUBLIC "${CMAKE_SOURCE_DIR}")
# Debian's JUCE falls back to the bare product name as LV2 URI unless the wrappers see it
# defined before its generated header.
target_compile_definitions(QoDelay PUBLIC ${QO_JUCE_DEFINITIONS} JucePlugin_LV2URI="${QO_LV2_URI}")
# Where the settings menu's support item writes to; a build without an address hides the item.
# Not JUCE's maker e-mail: its LV2 description would give the bare address as a relative IRI.
set(QO_SUPPORT_ADDRESS "support@qosound.com" CACHE STRING "the support e-mail address the editor offers")
target_compile_definitions(QoDelay PRIVATE QO_SUPPORT_ADDRESS="${QO_SUPPORT_ADDRESS}")

target_link_libraries(QoDelay
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_gui_extra
    PUBLIC
        PkgConfig::QO_CODECS
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# dladdr names the frames of a freeze report; on Windows the debug-help library does.
if(WIN32)
    target_link_libraries(QoDelay PUBLIC dbghelp)
else()
    target_link_libraries(QoDelay PUBLIC ${CMAKE_DL_LIBS})
endif()

# The Standalone runs an application of its own (StandaloneApp: which audio device a first start
# takes) in JUCE's standalone window, in place of JUCE's default application.
if(TARGET QoDelay_Standalone)
    target_sources(QoDelay_Standalone PRIVATE plugins/qodelay/StandaloneApp.cpp)
    target_compile_definitions(QoDelay_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
endif()

target_link_libraries(QoDelay PRIVATE QoAssets)
target_include_directories(QoDelay PUBLIC $<TARGET_PROPERTY:QoAssets,INTERFACE_INCLUDE_DIRECTORIES>)
