# Debian's JUCE 7.0.5 (juce-modules-source, juce-tools).
find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)

# Debian builds JUCE against the system codecs instead of its bundled copies. The Windows
# build brings the image codecs itself (WindowsCross.cmake) and reads no FLAC.
if(WIN32)
    set(QO_USE_FLAC 0)
else()
    pkg_check_modules(QO_CODECS REQUIRED IMPORTED_TARGET flac libjpeg libpng zlib)
    set(QO_USE_FLAC 1)
endif()

# Settings shared by every JUCE consumer of this project.
set(QO_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_USE_CURL=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_FLAC=${QO_USE_FLAC}
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# On Linux JUCE offers JACK beside ALSA; the Standalone prefers it when a server runs
# (plugins/qodelay/StandaloneApp.cpp). JUCE loads libjack when it first scans for JACK devices,
# so the build needs only the headers and a machine without libjack still starts on ALSA.
if(NOT WIN32)
    find_path(QO_JACK_INCLUDE_DIR jack/jack.h)
    if(NOT QO_JACK_INCLUDE_DIR)
        message(FATAL_ERROR "JUCE's JACK support needs the JACK headers: install libjack-jackd2-dev (scripts/common.sh does)")
    endif()
    list(APPEND QO_JUCE_DEFINITIONS JUCE_JACK=1)
endif()

# Copies what a JUCE static library keeps private (module include paths) onto a consumer,
# the same way JUCE's own plug-in wrappers consume the shared code.
function(qo_use_juce_library target library)
    target_link_libraries(${target} PRIVATE ${library})
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
endfunction()
