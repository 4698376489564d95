# Debian's JUCE 7.0.5 VST3 wrapper trusts the size stored in the trailing "JUCEPrivateData"
# section of a plug-in state: a damaged project makes the size arithmetic wrap, so the plug-in
# reads far beyond the state (a JUCE plug-in without its own bypass parameter crashes the host
# in ValueTree::readFromData) or drops a state it could have read. Our build compiles the VST3
# wrapper from a copy of JUCE's plug-in client module with patches/vst3-state-trailer-size.patch
# applied; the system's files stay untouched.
find_program(QO_PATCH patch REQUIRED)

set(QO_CLIENT_SOURCE "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
set(QO_CLIENT_COPY "${CMAKE_BINARY_DIR}/patched-juce/juce_audio_plugin_client")
set(QO_WRAPPER VST3/juce_VST3_Wrapper.cpp)
set(QO_WRAPPER_PATCH "${CMAKE_SOURCE_DIR}/cmake/patches/vst3-state-trailer-size.patch")

# The wrapper's relative includes need the rest of the module next to it. Its utility headers
# are also reached through the module's own header by their system path, so they are linked,
# not copied: clang, unlike gcc, takes a copy for another file and includes it twice.
file(COPY "${QO_CLIENT_SOURCE}/" DESTINATION "${QO_CLIENT_COPY}"
    PATTERN "juce_VST3_Wrapper.cpp" EXCLUDE
    PATTERN "utility" EXCLUDE)
if(NOT IS_SYMLINK "${QO_CLIENT_COPY}/utility")
    file(REMOVE_RECURSE "${QO_CLIENT_COPY}/utility")
    file(CREATE_LINK "${QO_CLIENT_SOURCE}/utility" "${QO_CLIENT_COPY}/utility" SYMBOLIC)
endif()

# Patched into a scratch file and copied only when different, so that an unchanged result
# does not rebuild the wrapper on every configure run.
set(QO_SCRATCH "${CMAKE_BINARY_DIR}/patched-juce/juce_VST3_Wrapper.cpp.patched")
file(COPY_FILE "${QO_CLIENT_SOURCE}/${QO_WRAPPER}" "${QO_SCRATCH}")
execute_process(
    COMMAND "${QO_PATCH}" --batch --forward --silent "${QO_SCRATCH}" "${QO_WRAPPER_PATCH}"
    RESULT_VARIABLE QO_PATCH_RESULT)
if(NOT QO_PATCH_RESULT EQUAL 0)
    message(FATAL_ERROR "The VST3 wrapper patch does not apply to this JUCE: check ${QO_WRAPPER_PATCH}")
endif()
file(COPY_FILE "${QO_SCRATCH}" "${QO_CLIENT_COPY}/${QO_WRAPPER}" ONLY_IF_DIFFERENT)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${QO_CLIENT_SOURCE}/${QO_WRAPPER}" "${QO_WRAPPER_PATCH}")

# Every target that compiles the VST3 client (JUCE's VST3 wrapper, and Debian's LV2 target,
# which compiles it too) now takes the copy.
get_target_property(QO_VST3_CLIENT_SOURCES juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(TRANSFORM QO_VST3_CLIENT_SOURCES REPLACE "^${QO_CLIENT_SOURCE}/" "${QO_CLIENT_COPY}/")
set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${QO_VST3_CLIENT_SOURCES}")
