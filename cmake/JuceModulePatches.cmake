# Two of JUCE's own modules are compiled from copies of Debian's JUCE 7.0.5 modules with the
# patches below applied, for the plug-in, the Standalone, the tests and the tools alike (the
# plug-in client's wrappers have JuceClientPatches.cmake); the system's files stay untouched, and
# the build stops with a clear message when a patch no longer applies to the installed JUCE.
#
# - timer-thread-sleeps.patch (juce_events): JUCE's timer thread woke at least every 100 ms, with
#   or without timers, so a loaded plug-in that had ever started a timer woke its host ten times a
#   second for good. It now sleeps until the first timer is due, or with no timer until one
#   starts; a timer started while it sleeps counts from its own start (Timer::TimerThread: run,
#   addTimer, resetTimerCounter, getTimeUntilFirstTimer).
# - linux-vblank-timer-sleeps.patch (juce_gui_basics): every JUCE window on Linux ran a timer at
#   the display's rate (100 Hz where the display names none) for its whole life, to flush
#   repaints, so an open editor showing a still picture woke its host a hundred times a second.
#   The timer now stops once nothing is left to paint and no vblank listener waits, and a repaint
#   starts it again. JUCE keeps the painting image for 3 s after the last paint and gives it back
#   from that timer, so until then the timer fires only once, when the image is due
#   (LinuxComponentPeer: repaint, onVBlank; LinuxRepaintManager: hasNothingToPaint,
#   millisecondsImageIsKept). The timer itself counts down on a timerfd that the message loop
#   watches instead of JUCE's timer thread, which woke for every frame and handed it over to the
#   message thread, several switches of both threads a frame (LinuxVBlankManager;
#   linux-vblank-timerfd-header.patch includes its header in juce_gui_basics.cpp).
# - win32-repaints-without-vblank.patch (juce_gui_basics): a Windows window handed its repaints to
#   the system only at a vertical blank, which a thread waits for; where that wait fails, as under
#   Wine, nothing after the first frame reached the screen and the thread retried every
#   millisecond. Until a wait succeeds a window now invalidates at once, and the thread retries
#   once a second (VSyncThread: run; HWNDComponentPeer: repaint).
# - focus-gain-keeps-newer-focus.patch (juce_gui_basics): a window that got the system's focus
#   back handed the keyboard to the component that held it when the window lost it, even when a
#   press inside the window had given it to another since. Window managers and embedding hosts
#   move the system's focus away and back round every press in a plug-in's window, so after a
#   click on one knob the next click on another, or on a text field, left the keys with the
#   first. A component of the window that holds the focus when it comes back now keeps it
#   (ComponentPeer: handleFocusGain).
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
                     "${CMAKE_SOURCE_DIR}/cmake/patches/win32-repaints-without-vblank.patch" "native/juce_win32_Windowing.cpp"
                     "${CMAKE_SOURCE_DIR}/cmake/patches/focus-gain-keeps-newer-focus.patch" "windows/juce_ComponentPeer.cpp")
