# Our VST3 and LV2 wrappers are compiled from a copy of Debian's JUCE 7.0.5 plug-in client module
# with the patches below applied in order; the system's files stay untouched, and the build stops
# with a clear message when a patch no longer applies to the installed JUCE. What each patch
# mends and why: docs/juce-patches.md (keep its table in step with this list).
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
    "${CMAKE_SOURCE_DIR}/cmake/patches/lv2-parameters-as-ports.patch"
    "${CMAKE_SOURCE_DIR}/cmake/patches/lv2-host-keeps-its-size.patch")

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
