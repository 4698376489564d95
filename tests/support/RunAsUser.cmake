# Runs part of the unit suite (TESTS, FILTER) as the unprivileged user "nobody". Only needed,
# and only possible, when CTest itself runs as root.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT uid STREQUAL "0")
    message("SKIPPED: not root, so the suite itself already met the permissions")
    return()
endif()
find_program(QO_SETPRIV setpriv REQUIRED)

set(asNobody "${QO_SETPRIV}" --reuid=nobody --regid=nogroup --clear-groups --reset-env)

# The clone may lie where nobody cannot enter (a root's home): the tests run from a copy in a
# folder of their own in the system's temporary folder, which every user can enter. The
# binary needs nothing else; HOME is set by the suite itself, in the same temporary folder.
execute_process(COMMAND mktemp -d /tmp/qo-as-user.XXXXXX
    OUTPUT_VARIABLE folder OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "no folder for the tests in /tmp")
endif()
get_filename_component(name "${TESTS}" NAME)
file(COPY "${TESTS}" DESTINATION "${folder}"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD "${folder}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

execute_process(
    COMMAND ${asNobody} "${folder}/${name}" "--gtest_filter=${FILTER}"
    WORKING_DIRECTORY "${folder}"
    OUTPUT_VARIABLE output ECHO_OUTPUT_VARIABLE
    RESULT_VARIABLE result)
file(REMOVE_RECURSE "${folder}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the tests failed as user nobody (${result})")
endif()
# A renamed suite would leave the filter empty, and a test that still took nobody for root
# would skip: either way the permissions would go untested while the run passed.
if(NOT output MATCHES "\\[  PASSED  \\] [1-9]")
    message(FATAL_ERROR "no test matched ${FILTER}")
endif()
if(output MATCHES "\\[  SKIPPED \\]")
    message(FATAL_ERROR "tests skipped as user nobody")
endif()
