# QO_SANITIZE=address builds everything with AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer; QO_SANITIZE=thread with ThreadSanitizer; QO_SANITIZE=fuzzer (clang only) with
# libFuzzer's coverage instrumentation plus ASan and UBSan, for the targets of Fuzz.cmake. Set
# at configure time on a build folder of its own (scripts/sanitize.sh, scripts/fuzz.sh).
set(QO_SANITIZE "" CACHE STRING "Sanitizers to build with: empty, address, thread or fuzzer")

if(QO_SANITIZE STREQUAL "address")
    set(QO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(QO_SANITIZE STREQUAL "thread")
    set(QO_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(QO_SANITIZE STREQUAL "fuzzer")
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "QO_SANITIZE=fuzzer needs clang (CC=clang-14 CXX=clang++-14)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
    set(QO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(NOT QO_SANITIZE STREQUAL "")
    message(FATAL_ERROR "QO_SANITIZE must be empty, address, thread or fuzzer, not '${QO_SANITIZE}'")
endif()

if(QO_SANITIZER_FLAGS)
    add_compile_options(${QO_SANITIZER_FLAGS})
    add_link_options(${QO_SANITIZER_FLAGS})
endif()
