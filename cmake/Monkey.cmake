# The monkey (tools/monkey): random input from a seed into the built VST3's editor in a real
# window on a virtual display, while a host thread automates and the host reloads state. A tool
# to run for as long as one likes; CTest runs it for two minutes in the address-sanitizer
# build only, from the seed of the first fault it found.
if(WIN32)
    return()
endif()

find_package(X11 REQUIRED)
add_executable(qodelay-monkey tools/monkey/main.cpp tests/support/X11Screen.cpp)
qo_use_host(qodelay-monkey)
target_link_libraries(qodelay-monkey PRIVATE X11::X11 X11::Xtst)
target_compile_definitions(qodelay-monkey PRIVATE QO_VST3_BUNDLE="${QO_VST3_BUNDLE}"
    QO_LAYOUT_JSON="${CMAKE_SOURCE_DIR}/assets/layout.json")
add_dependencies(qodelay-monkey QoDelay_VST3)
set_target_properties(qodelay-monkey PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")

find_program(QO_XVFB_RUN xvfb-run)
find_program(QO_OPENBOX openbox)
if(QO_SANITIZE STREQUAL "address" AND QO_XVFB_RUN AND QO_OPENBOX)
    add_test(NAME monkey-short
        COMMAND "${QO_XVFB_RUN}" -a -s "-screen 0 1600x1200x24"
                "${CMAKE_SOURCE_DIR}/tests/windows/with-window-manager.sh"
                "$<TARGET_FILE:qodelay-monkey>" --seed 24 --minutes 2)
    set_tests_properties(monkey-short PROPERTIES TIMEOUT 600 ENVIRONMENT "${QO_WINDOW_TEST_ASAN_OPTIONS}")
endif()
