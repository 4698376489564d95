# Three of JUCE's own modules are compiled from copies of Debian's JUCE 7.0.5 modules with the
# patches below applied, for the plug-in, the Standalone, the tests and the tools alike (the
# plug-in client's wrappers have JuceClientPatches.cmake); the system's files stay untouched, and
# the build stops with a clear message when a patch no longer applies to the installed JUCE.
# Each patched file takes one patch. What each patch mends and why: docs/juce-patches.md.
find_program(QO_PATCH patch REQUIRED)

# Copies module into the build folder with each patch applied to the file named after it (pairs
# of patch and file follow the module), and points the module's target at the copy. The module's
# sources include their files relatively, so the whole module lies next to them; its headers are
# still reached by their system path by every other file, and they are the same files. Copies
# are written only when different, so that an unchanged result rebuilds nothing.
function(qo_patch_juce_module module)
    set(source "${JUCE_MODULES_DIR}/${module}")
    set(copy "${CMAKE_BINARY_DIR}/patched-juce/${module}")
    set(scratch "${CMAKE_BINARY_DIR}/patched-juce/${module}-scratch")

    file(REMOVE_RECURSE "${scratch}")
    set(patchedFiles "")
    set(pairs ${ARGN})
    while(pairs)
        list(POP_FRONT pairs patch patchedFile)
        get_filename_component(folder "${scratch}/${patchedFile}" DIRECTORY)
        file(MAKE_DIRECTORY "${folder}")
        file(COPY_FILE "${source}/${patchedFile}" "${scratch}/${patchedFile}")
        execute_process(COMMAND "${QO_PATCH}" --batch --forward --silent -p1 -d "${scratch}" -i "${patch}"
                        RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "A JUCE ${module} patch does not apply to this JUCE: check ${patch}")
        endif()
        list(APPEND patchedFiles "${patchedFile}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch}" "${source}/${patchedFile}")
    endwhile()

    file(GLOB_RECURSE files RELATIVE "${source}" "${source}/*")
    foreach(path IN LISTS files)
        get_filename_component(folder "${copy}/${path}" DIRECTORY)
        file(MAKE_DIRECTORY "${folder}")
        if(path IN_LIST patchedFiles)
            file(COPY_FILE "${scratch}/${path}" "${copy}/${path}" ONLY_IF_DIFFERENT)
        else()
            file(COPY_FILE "${source}/${path}" "${copy}/${path}" ONLY_IF_DIFFERENT)
        endif()
    endforeach()

    get_target_property(sources ${module} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE "^${source}/" "${copy}/")
    set_target_properties(${module} PROPERTIES INTERFACE_SOURCES "${sources}")
endfunction()

qo_patch_juce_module(juce_events "${CMAKE_SOURCE_DIR}/cmake/patches/timer-thread-sleeps.patch"
                     "timers/juce_Timer.cpp")
qo_patch_juce_module(juce_gui_basics
                     "${CMAKE_SOURCE_DIR}/cmake/patches/linux-vblank-timer-sleeps.patch" "native/juce_linux_Windowing.cpp"
                     "${CMAKE_SOURCE_DIR}/cmake/patches/linux-vblank-timerfd-header.patch" "juce_gui_basics.cpp"
                     "${CMAKE_SOURCE_DIR}/cmake/patches/linux-x-errors-trapped.patch" "native/x11/juce_linux_XWindowSystem.cpp"
                     "${CMAKE_SOURCE_DIR}/cmake/patches/win32-repaints-without-vblank.patch" "native/juce_win32_Windowing.cpp"
                     "${CMAKE_SOURCE_DIR}/cmake/patches/focus-gain-keeps-newer-focus.patch" "windows/juce_ComponentPeer.cpp")
qo_patch_juce_module(juce_audio_devices
                     "${CMAKE_SOURCE_DIR}/cmake/patches/jack-audio-ports-only.patch" "native/juce_linux_JackAudio.cpp")
