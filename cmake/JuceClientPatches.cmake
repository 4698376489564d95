# Our VST3 and LV2 wrappers are compiled from a copy of Debian's JUCE 7.0.5 plug-in client module
# with the patches below applied; the system's files stay untouched, and the build stops with a
# clear message when a patch no longer applies to the installed JUCE.
#
# - vst3-state-trailer-size.patch: the VST3 wrapper trusts the size stored in the trailing
#   "JUCEPrivateData" section of a plug-in state, so a damaged project made the size arithmetic
#   wrap and the plug-in read far beyond the state (a JUCE plug-in without its own bypass
#   parameter crashes the host in ValueTree::readFromData) or dropped a state it could have read.
# - linux-message-thread-sleeps.patch: the plug-in's message thread on Linux looked for work
#   every millisecond, a thousand wake-ups a second in every host process that loads the module;
#   it now sleeps in poll() until a message, a timer or an X event comes. The header is reached
#   relatively from both wrappers, so that they take the patched copy.
# - lv2-ttl-as-hosts-read-it.patch: the LV2 wrapper's generated description gave enumerations'
#   scale points in normalised values while their range is in plain ones (a host sent 0.25 for
#   "1/4", which the plug-in read as "off"), an empty e-mail as foaf:mbox <> (the dsp.ttl file
#   itself), and a lone "Default" program preset that restores nothing. Scale points now come in
#   the range's units, no mbox without an address, program presets only with programs to choose
#   from, and a state that holds parameter values (the form of our factory presets, see
#   Lv2Presets.cmake) sets those parameters.
# - lv2-output-events-whole.patch: the LV2 wrapper's run() wrote the parameter changes of a block
#   (six at once after a preset) into the host's output atom port until the forge ran out of
#   room, which could leave half an event inside the sequence: a frame time counted in the
#   sequence's size with no event body written after it, so a host reading the sequence took an
#   event size from bytes never written. Each event (patch:Set, state:StateChanged, MIDI) is now
#   written only when it fits whole. It touches LV2PluginInstance::run() alone.
# - vst3-process-in-place.patch (JuceVST3Component::processAudio, and a new referToHostBuffers
#   beside it): each block copied the channel maps, which hold a std::vector, so the wrapper
#   allocated and freed on the audio thread, and copied the host's channels into scratch
#   channels and back. With one input and one output bus in the processor's own channel order
#   (mono or stereo) the processor now works in place on the host's output channels; every other
#   layout, an inactive bus or a missing or shared channel pointer takes JUCE's own way.
# - lv2-bypass-on-change.patch (LV2PluginInstance::run): the run callback set the bypass
#   parameter from the lv2:enabled port on every block, taking the parameter's listener locks
#   and notifying every listener; it now sets it only when the port's value differs.
# - lv2-play-head-on-demand.patch (PlayHead::invalidate, readNewInfo and getPosition): the run
#   callback read the host's time:Position object into the play head's position on every block
#   that carried one, some 300 instructions, whether or not the processor asked. The object is
#   now copied as it comes and read on the block's first getPosition (an object over 512 bytes
#   is read at once); what getPosition returns is unchanged.
# - vst3-block-setup.patch (JuceVST3Component::process and processAudio, the parameter cache's
#   setParameterValue and forAllChangedParameters): what every block paid before its first
#   frame. The walk over the changed-parameter flags (an atomic exchange and a visit of each
#   parameter's flag group, some 200 instructions) now runs only after a parameter was set;
#   the play state's atomic is written only when it changes; the buffer that refers to the
#   host's channels in place is kept between blocks instead of a std::optional of the remapped
#   buffer whose 320 bytes were zeroed in each; the host's name is asked once.
# - lv2-block-setup.patch (ParameterStorage): the run callback's walk over the parameters'
#   change and gesture flags (about 100 instructions a block) runs only after one was set.
# - no-callback-lock.patch (JuceVST3Component::processBuffer, LV2PluginInstance::run): both
#   wrappers held the processor's callback lock around every block. It holds a block back only
#   while suspendProcessing is in force or code of the plug-in's own holds the lock, and ours
#   does neither (qo::core::ProcessorBase deletes both calls). On Linux it is a
#   priority-inheriting mutex, whose lock and unlock cost about 19 ns a block, more than a
#   tenth of a one-frame block.
# - lv2-parameters-as-ports.patch (after the LV2 patches above, on their result): the LV2 wrapper
#   offered the parameters as patch properties, which hosts neither show with their values (every
#   generic control at 0.0 or its minimum), nor record, automate or save from the editor: a knob
#   drag left the session unmodified and was lost. Beside them the bypass parameter was a second
#   bypass, which the wrapper set back from lv2:enabled on every block, so the editor's power
#   button did not bypass. Each parameter but the bypass is now a control input port in its own
#   units (appended after the enabled port, so the earlier port indices stay); the host's change
#   of a port, the enabled port included, reaches the parameter; while the UI is open, every
#   change the plug-in makes itself goes to the host as a write to the port (the power button's
#   to the enabled port), gestures as ui:touch. A state restore keeps the host's enable switch
#   (ProcessorBase), and a damaged state (a cut or garbled state string, a property of the wrong
#   type) changes nothing. The patch:Set reports of parameter changes go, and with them the
#   parameter flags that lv2-block-setup.patch made cheap and the patch:Set events that
#   lv2-output-events-whole.patch wrote whole (its checks stay for the other events). The run
#   callback reads the ports in one pass over their bits and is flattened (see README,
#   Benchmarks). Touches ParameterStorage, run(), retrieve(), writeDspTtl, writeUiTtl and
#   LV2UIInstance.
find_program(QO_PATCH patch REQUIRED)

set(QO_CLIENT_PATCHES
    "${CMAKE_SOURCE_DIR}/cmake/patches/vst3-state-trailer-size.patch"
    "${CMAKE_SOURCE_DIR}/cmake/patches/linux-message-thread-sleeps.patch"
    "${CMAKE_SOURCE_DIR}/cmake/patches/lv2-ttl-as-hosts-read-it.patch"
    "${CMAKE_SOURCE_DIR}/cmake/patches/lv2-output-events-whole.patch"

    "${CMAKE_SOURCE_DIR}/cmake/patches/vst3-process-in-place.patch"
    "${CMAKE_SOURCE_DIR}/cmake/patches/lv2-bypass-on-change.patch"
    "${CMAKE_SOURCE_DIR}/cmake/patches/lv2-play-head-on-demand.patch"
    "${CMAKE_SOURCE_DIR}/cmake/patches/vst3-block-setup.patch"
    "${CMAKE_SOURCE_DIR}/cmake/patches/lv2-block-setup.patch"
    "${CMAKE_SOURCE_DIR}/cmake/patches/no-callback-lock.patch"
    "${CMAKE_SOURCE_DIR}/cmake/patches/lv2-parameters-as-ports.patch")

set(QO_CLIENT_SOURCE "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
set(QO_CLIENT_COPY "${CMAKE_BINARY_DIR}/patched-juce/juce_audio_plugin_client")
set(QO_CLIENT_SCRATCH "${CMAKE_BINARY_DIR}/patched-juce/scratch")

# The files the patches touch, as the patches name them (paths inside the module).
set(QO_CLIENT_PATCHED_FILES "")
foreach(patch IN LISTS QO_CLIENT_PATCHES)
    file(STRINGS "${patch}" targets REGEX "^\\+\\+\\+ b/")
    foreach(line IN LISTS targets)
        string(REGEX REPLACE "^\\+\\+\\+ b/([^\t\r]*).*" "\\1" path "${line}")
        list(APPEND QO_CLIENT_PATCHED_FILES "${path}")
    endforeach()
endforeach()
list(REMOVE_DUPLICATES QO_CLIENT_PATCHED_FILES)

# Each patch applies to the result of the ones before it, in a scratch tree of pristine files.
file(REMOVE_RECURSE "${QO_CLIENT_SCRATCH}")
foreach(path IN LISTS QO_CLIENT_PATCHED_FILES)
    get_filename_component(folder "${QO_CLIENT_SCRATCH}/${path}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${QO_CLIENT_SOURCE}/${path}" "${QO_CLIENT_SCRATCH}/${path}")
endforeach()
foreach(patch IN LISTS QO_CLIENT_PATCHES)
    execute_process(
        COMMAND "${QO_PATCH}" --batch --forward --silent -p1 -d "${QO_CLIENT_SCRATCH}" -i "${patch}"
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "A JUCE plug-in client patch does not apply to this JUCE: check ${patch}")
    endif()
endforeach()

# The wrappers' relative includes need the rest of the module next to them. Its utility headers
# are also reached through the module's own header by their system path, so each is linked, not
# copied: clang, unlike gcc, takes a copy for another file and includes it twice.
file(GLOB_RECURSE QO_CLIENT_FILES RELATIVE "${QO_CLIENT_SOURCE}" "${QO_CLIENT_SOURCE}/*")
if(IS_SYMLINK "${QO_CLIENT_COPY}/utility")
    file(REMOVE "${QO_CLIENT_COPY}/utility")
endif()
foreach(path IN LISTS QO_CLIENT_FILES)
    get_filename_component(folder "${QO_CLIENT_COPY}/${path}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    if(path IN_LIST QO_CLIENT_PATCHED_FILES)
        # Copied only when different, so that an unchanged result rebuilds nothing.
        file(COPY_FILE "${QO_CLIENT_SCRATCH}/${path}" "${QO_CLIENT_COPY}/${path}" ONLY_IF_DIFFERENT)
    elseif(path MATCHES "^utility/")
        if(NOT IS_SYMLINK "${QO_CLIENT_COPY}/${path}")
            file(CREATE_LINK "${QO_CLIENT_SOURCE}/${path}" "${QO_CLIENT_COPY}/${path}" SYMBOLIC)
        endif()
    else()
        file(COPY_FILE "${QO_CLIENT_SOURCE}/${path}" "${QO_CLIENT_COPY}/${path}" ONLY_IF_DIFFERENT)
    endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QO_CLIENT_PATCHES})
foreach(path IN LISTS QO_CLIENT_PATCHED_FILES)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QO_CLIENT_SOURCE}/${path}")
endforeach()

# Debian's wrapper targets each compile every client source (all but their own kind compile to
# nothing); the VST3 and LV2 targets now take the copies. The Standalone keeps the system's.
foreach(kind IN ITEMS VST3 LV2)
    if(NOT TARGET juce_audio_plugin_client_${kind})
        continue()
    endif()
    get_target_property(sources juce_audio_plugin_client_${kind} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE "^${QO_CLIENT_SOURCE}/" "${QO_CLIENT_COPY}/")
    set_target_properties(juce_audio_plugin_client_${kind} PROPERTIES INTERFACE_SOURCES "${sources}")
endforeach()
