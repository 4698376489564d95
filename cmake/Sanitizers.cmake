# QO_SANITIZE=address builds everything with AddressSanitizer, UndefinedBehaviorSanitizer and
# LeakSanitizer; QO_SANITIZE=thread with ThreadSanitizer. Set at configure time on a build
# folder of its own (scripts/sanitize.sh does that).
set(QO_SANITIZE "" CACHE STRING "Sanitizers to build with: empty, address or thread")

if(QO_SANITIZE STREQUAL "address")
    set(QO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
elseif(QO_SANITIZE STREQUAL "thread")
    set(QO_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT QO_SANITIZE STREQUAL "")
    message(FATAL_ERROR "QO_SANITIZE must be empty, address or thread, not '${QO_SANITIZE}'")
endif()

if(QO_SANITIZER_FLAGS)
    add_compile_options(${QO_SANITIZER_FLAGS})
    add_link_options(${QO_SANITIZER_FLAGS})
endif()
