# JUCE's events module (message manager, timers) is compiled from a copy of Debian's JUCE 7.0.5
# module with the patch below applied, for the plug-in, the Standalone, the tests and the tools
# alike; the system's files stay untouched, and the build stops with a clear message when the
# patch no longer applies to the installed JUCE.
#
# - timer-thread-sleeps.patch: JUCE's timer thread woke at least every 100 ms, with or without
#   timers, so a loaded plug-in that had ever started a timer woke its host ten times a second
#   for good. It now sleeps until the first timer is due, or with no timer until one starts; a
#   timer started while it sleeps counts from its own start (Timer::TimerThread: run, addTimer,
#   resetTimerCounter, getTimeUntilFirstTimer).
find_program(QO_PATCH patch REQUIRED)

set(QO_EVENTS_PATCH "${CMAKE_SOURCE_DIR}/cmake/patches/timer-thread-sleeps.patch")
set(QO_EVENTS_SOURCE "${JUCE_MODULES_DIR}/juce_events")
set(QO_EVENTS_COPY "${CMAKE_BINARY_DIR}/patched-juce/juce_events")
set(QO_EVENTS_SCRATCH "${CMAKE_BINARY_DIR}/patched-juce/events-scratch")
set(QO_EVENTS_PATCHED_FILE "timers/juce_Timer.cpp")

file(REMOVE_RECURSE "${QO_EVENTS_SCRATCH}")
file(MAKE_DIRECTORY "${QO_EVENTS_SCRATCH}/timers")
file(COPY_FILE "${QO_EVENTS_SOURCE}/${QO_EVENTS_PATCHED_FILE}" "${QO_EVENTS_SCRATCH}/${QO_EVENTS_PATCHED_FILE}")
execute_process(
    COMMAND "${QO_PATCH}" --batch --forward --silent -p1 -d "${QO_EVENTS_SCRATCH}" -i "${QO_EVENTS_PATCH}"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "A JUCE events patch does not apply to this JUCE: check ${QO_EVENTS_PATCH}")
endif()

# The module's source includes its files relatively, so the whole module lies next to it; copies
# are written only when different, so that an unchanged result rebuilds nothing.
file(GLOB_RECURSE QO_EVENTS_FILES RELATIVE "${QO_EVENTS_SOURCE}" "${QO_EVENTS_SOURCE}/*")
foreach(path IN LISTS QO_EVENTS_FILES)
    get_filename_component(folder "${QO_EVENTS_COPY}/${path}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    if(path STREQUAL QO_EVENTS_PATCHED_FILE)
        file(COPY_FILE "${QO_EVENTS_SCRATCH}/${path}" "${QO_EVENTS_COPY}/${path}" ONLY_IF_DIFFERENT)
    else()
        file(COPY_FILE "${QO_EVENTS_SOURCE}/${path}" "${QO_EVENTS_COPY}/${path}" ONLY_IF_DIFFERENT)
    endif()
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${QO_EVENTS_PATCH}"
                                                               "${QO_EVENTS_SOURCE}/${QO_EVENTS_PATCHED_FILE}")

# Every target that compiles the module takes the copy; its headers are still reached by their
# system path, and they are the same files.
get_target_property(sources juce_events INTERFACE_SOURCES)
list(TRANSFORM sources REPLACE "^${QO_EVENTS_SOURCE}/" "${QO_EVENTS_COPY}/")
set_target_properties(juce_events PROPERTIES INTERFACE_SOURCES "${sources}")
