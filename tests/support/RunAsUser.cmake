# Runs part of the unit suite (TESTS, FILTER) as the unprivileged user "nobody". Only needed,
# and only possible, when CTest itself runs as root.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT uid STREQUAL "0")
    message("SKIPPED: not root, so the suite itself already met the permissions")
    return()
endif()
find_program(QO_SETPRIV setpriv)
if(NOT QO_SETPRIV)
    message("SKIPPED: needs setpriv (util-linux)")
    return()
endif()

set(asNobody "${QO_SETPRIV}" --reuid=nobody --regid=nogroup --clear-groups --reset-env)
execute_process(COMMAND ${asNobody} test -x "${TESTS}" RESULT_VARIABLE reachable)
if(NOT reachable EQUAL 0)
    message("SKIPPED: nobody cannot reach ${TESTS} (a folder on its path is private)")
    return()
endif()

# HOME is set by the suite itself, in the system's temporary folder.
execute_process(
    COMMAND ${asNobody} "${TESTS}" "--gtest_filter=${FILTER}"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the tests failed as user nobody (${result})")
endif()
