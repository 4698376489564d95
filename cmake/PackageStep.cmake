# What is settled only when a release package is made, not when the build is configured: the
# version, with "+dirty" when the tree has uncommitted changes, so that a package built from
# such a tree never passes for the release. CPack reads this file before it packages
# (CPACK_PROJECT_CONFIG_FILE, Package.cmake) and it writes the Debian changelog there; the
# Windows build runs it with -P to make the installer and the zip.
cmake_policy(VERSION 3.22)

# qo_package_version(SOURCE_DIR VERSION OUT): VERSION, or VERSION+dirty.
function(qo_package_version source version out)
    find_program(QO_GIT git)
    set(status "")
    if(QO_GIT AND EXISTS "${source}/.git")
        execute_process(COMMAND "${QO_GIT}" -C "${source}" status --porcelain
                        OUTPUT_VARIABLE status RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "git cannot tell whether ${source} has uncommitted changes")
        endif()
    endif()
    if(status STREQUAL "")
        set(${out} "${version}" PARENT_SCOPE)
    else()
        set(${out} "${version}+dirty" PARENT_SCOPE)
    endif()
endfunction()

if(CPACK_GENERATOR)
    qo_package_version("${CPACK_QO_SOURCE_DIR}" "${CPACK_PACKAGE_VERSION}" version)
    set(CPACK_PACKAGE_VERSION "${version}")
    set(CPACK_DEBIAN_PACKAGE_VERSION "${version}")

    # Dated like the commit it was built from, so the same tree gives the same package.
    execute_process(COMMAND git -C "${CPACK_QO_SOURCE_DIR}" log -1 --format=%aD
                    OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(date STREQUAL "")
        string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
    endif()
    string(REGEX REPLACE "\\.gz$" "" changelog "${CPACK_QO_CHANGELOG}")
    file(WRITE "${changelog}"
        "qodelay (${version}) unstable; urgency=medium\n\n"
        "  * QoDelay ${version}.\n\n"
        " -- ${CPACK_PACKAGE_CONTACT}  ${date}\n")
    execute_process(COMMAND gzip -9nf "${changelog}" COMMAND_ERROR_IS_FATAL ANY)
    return()
endif()

# The Windows packages, from the Windows build: SOURCE_DIR, WORK (a scratch folder), OUTPUT,
# VERSION, MAKENSIS, BUNDLE (the VST3 folder), RENDER, PUBLISHER, HOMEPAGE.
if(NOT MAKENSIS)
    message(FATAL_ERROR "makensis is missing: apt-get install nsis")
endif()
qo_package_version("${SOURCE_DIR}" "${VERSION}" version)

# The licences travel with the program: the project's and the typefaces' it embeds.
set(stage "${WORK}/windows")
file(REMOVE_RECURSE "${stage}")
file(MAKE_DIRECTORY "${stage}" "${OUTPUT}")
file(COPY "${BUNDLE}" "${RENDER}" DESTINATION "${stage}")
foreach(text LICENSE assets/HankenGrotesk-OFL.txt assets/Inter-OFL.txt)
    get_filename_component(name "${text}" NAME_WE)
    # Windows opens .txt files in Notepad, which wants CR LF.
    file(READ "${SOURCE_DIR}/${text}" content)
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE "${stage}/${name}.txt" "${content}")
endforeach()

# Only this build's packages, whatever the tree's state was the last time.
file(GLOB earlier "${OUTPUT}/QoDelay-*-win64-*")
foreach(file IN LISTS earlier)
    file(REMOVE "${file}")
endforeach()
set(installer "${OUTPUT}/QoDelay-${version}-win64-setup.exe")
execute_process(
    COMMAND "${MAKENSIS}" -V2 -NOCD "-DVERSION=${version}" "-DSTAGE=${stage}" "-DOUTFILE=${installer}"
            "-DPUBLISHER=${PUBLISHER}" "-DHOMEPAGE=${HOMEPAGE}" "${SOURCE_DIR}/packaging/windows/QoDelay.nsi"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "makensis failed (${result})")
endif()

# For people who copy the VST3 folder by hand.
set(zip "${OUTPUT}/QoDelay-${version}-win64-vst3.zip")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${zip}" --format=zip
                        QoDelay.vst3 LICENSE.txt HankenGrotesk-OFL.txt Inter-OFL.txt
                WORKING_DIRECTORY "${stage}" COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Windows installer: ${installer}")
message(STATUS "Windows VST3 zip:  ${zip}")
