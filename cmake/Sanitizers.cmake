# QO_SANITIZE=address builds everything with AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer; with clang the same build also carries libFuzzer's coverage instrumentation
# and the fuzz targets of Fuzz.cmake, so one build serves the sanitized suite and the fuzzers.
# That build also compiles JUCE's assertions in (tests/support/JuceAssertionsStop.h).
# QO_SANITIZE=thread builds with ThreadSanitizer. Set at configure time on a build folder of
# its own (scripts/sanitize.sh, scripts/fuzz.sh).
set(QO_SANITIZE "" CACHE STRING "Sanitizers to build with: empty, address or thread")
set(QO_FUZZ OFF)

if(QO_SANITIZE STREQUAL "address")
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        add_compile_options(-fsanitize=fuzzer-no-link)
        set(QO_FUZZ ON)
    endif()
    set(QO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    # JUCE's assertions live: a failed jassert stops the test that hit it.
    add_compile_options("SHELL:-include ${CMAKE_SOURCE_DIR}/tests/support/JuceAssertionsStop.h")
    # For the tests in a real window: X11 and fontconfig keep process-lifetime allocations that
    # LeakSanitizer would report as the plug-in's, so leak checking is off there; ASan and UBSan
    # still stop them at the first report (the other options are scripts/sanitize.sh's).
    set(QO_WINDOW_TEST_ASAN_OPTIONS
        "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:handle_sigill=1:alloc_dealloc_mismatch=0")
elseif(QO_SANITIZE STREQUAL "thread")
    set(QO_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT QO_SANITIZE STREQUAL "")
    message(FATAL_ERROR "QO_SANITIZE must be empty, address or thread, not '${QO_SANITIZE}'")
endif()

if(QO_SANITIZER_FLAGS)
    add_compile_options(${QO_SANITIZER_FLAGS})
    add_link_options(${QO_SANITIZER_FLAGS})
endif()
