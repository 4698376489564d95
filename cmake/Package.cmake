# Release packages, as a musician installs them: on Linux a Debian package made by CPack
# (`scripts/package.sh`, checked by the test "package-deb"); on the Windows build an NSIS
# installer and a zip of the VST3 (target "windows-packages", checked under Wine by the test
# "windows-vst3"). What is settled only when a package is made (its version, "+dirty" for a
# tree with uncommitted changes) is in PackageStep.cmake.
if(NOT QO_SANITIZE STREQUAL "")
    return()
endif()

set(QO_MAINTAINER "Qo Audio <info@qosound.com>")
set(QO_HOMEPAGE "https://qosound.com")
set(QO_PACKAGE_WORK "${CMAKE_BINARY_DIR}/package")

if(WIN32)
    # Host tools, found outside the cross-compiling root.
    find_program(QO_MAKENSIS makensis)
    add_custom_target(windows-packages
        COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${CMAKE_SOURCE_DIR}" "-DWORK=${QO_PACKAGE_WORK}"
                "-DOUTPUT=${CMAKE_BINARY_DIR}/packages" "-DVERSION=${PROJECT_VERSION}"
                "-DMAKENSIS=${QO_MAKENSIS}" "-DBUNDLE=${QO_VST3_BUNDLE}"
                "-DRENDER=$<TARGET_FILE:qodelay-render>" "-DPUBLISHER=Qo Audio" "-DHOMEPAGE=${QO_HOMEPAGE}"
                -P "${CMAKE_SOURCE_DIR}/cmake/PackageStep.cmake"
        VERBATIM)
    add_dependencies(windows-packages QoDelay_VST3 qodelay-render)
    return()
endif()

# The standalone application's icon, cut from the panel photograph.
add_executable(qodelay-icon tools/icon/main.cpp)
qo_use_juce_library(qodelay-icon QoDelay)
set(QO_ICON_SIZES 48 128 256)
set(QO_ICONS "")
foreach(size IN LISTS QO_ICON_SIZES)
    list(APPEND QO_ICONS "${QO_PACKAGE_WORK}/icons/${size}x${size}/apps/qodelay.png")
endforeach()
add_custom_command(OUTPUT ${QO_ICONS}
    COMMAND qodelay-icon "${QO_PACKAGE_WORK}/icons"
    DEPENDS qodelay-icon
    VERBATIM)

# The renderer's man page, from its --help and --version; the standalone's is written by hand.
find_program(QO_HELP2MAN help2man REQUIRED)
find_program(QO_GZIP gzip REQUIRED)
add_custom_command(OUTPUT "${QO_PACKAGE_WORK}/qodelay-render.1.gz" "${QO_PACKAGE_WORK}/qodelay.1.gz"
    COMMAND "${QO_HELP2MAN}" --no-info --section=1 --name "render audio through the QoDelay stereo delay"
            --output "${QO_PACKAGE_WORK}/qodelay-render.1" $<TARGET_FILE:qodelay-render>
    COMMAND "${CMAKE_COMMAND}" -E copy "${CMAKE_SOURCE_DIR}/packaging/linux/qodelay.1" "${QO_PACKAGE_WORK}/"
    COMMAND "${QO_GZIP}" -9nf "${QO_PACKAGE_WORK}/qodelay-render.1" "${QO_PACKAGE_WORK}/qodelay.1"
    DEPENDS qodelay-render "${CMAKE_SOURCE_DIR}/packaging/linux/qodelay.1"
    VERBATIM)
add_custom_target(package-files ALL DEPENDS ${QO_ICONS} "${QO_PACKAGE_WORK}/qodelay-render.1.gz")

# The copyright file in Debian's machine-readable form, with the typefaces' licence in full
# (it is not among Debian's common licences) from the files the fonts came with.
set(QO_FONT_COPYRIGHTS "")
foreach(font HankenGrotesk Inter)
    file(STRINGS "${CMAKE_SOURCE_DIR}/assets/${font}-OFL.txt" line LIMIT_COUNT 1)
    string(REGEX REPLACE "^Copyright " "" line "${line}")
    string(APPEND QO_FONT_COPYRIGHTS "${line}\n ")
endforeach()
string(STRIP "${QO_FONT_COPYRIGHTS}" QO_FONT_COPYRIGHTS)
file(READ "${CMAKE_SOURCE_DIR}/assets/Inter-OFL.txt" QO_OFL_TEXT)
string(REGEX REPLACE "^.*(SIL OPEN FONT LICENSE)" "\\1" QO_OFL_TEXT "${QO_OFL_TEXT}")
string(STRIP "${QO_OFL_TEXT}" QO_OFL_TEXT)
string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" QO_OFL_TEXT "${QO_OFL_TEXT}")
string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" QO_OFL_TEXT "${QO_OFL_TEXT}")
string(REPLACE "\n" "\n " QO_OFL_TEXT " ${QO_OFL_TEXT}")
string(TIMESTAMP QO_YEAR "%Y" UTC)
configure_file("${CMAKE_SOURCE_DIR}/packaging/linux/copyright.in" "${QO_PACKAGE_WORK}/copyright" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/assets/HankenGrotesk-OFL.txt" "${CMAKE_SOURCE_DIR}/assets/Inter-OFL.txt")

# What the package holds, where Linux hosts and desktops look. Plug-in modules are data to the
# system (0644); only the two programs are executable.
set(QO_DATA_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(QO_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
    WORLD_EXECUTE)
install(DIRECTORY "${QO_VST3_BUNDLE}" DESTINATION lib/vst3
    FILE_PERMISSIONS ${QO_DATA_PERMISSIONS} DIRECTORY_PERMISSIONS ${QO_DIRECTORY_PERMISSIONS})
install(DIRECTORY "${QO_LV2_BUNDLE}" DESTINATION lib/lv2
    FILE_PERMISSIONS ${QO_DATA_PERMISSIONS} DIRECTORY_PERMISSIONS ${QO_DIRECTORY_PERMISSIONS})
install(PROGRAMS "$<TARGET_FILE:QoDelay_Standalone>" DESTINATION bin RENAME qodelay)
install(PROGRAMS "$<TARGET_FILE:qodelay-render>" DESTINATION bin)
install(FILES packaging/linux/qodelay.desktop DESTINATION share/applications)
foreach(size IN LISTS QO_ICON_SIZES)
    install(FILES "${QO_PACKAGE_WORK}/icons/${size}x${size}/apps/qodelay.png"
        DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES "${QO_PACKAGE_WORK}/qodelay-render.1.gz" "${QO_PACKAGE_WORK}/qodelay.1.gz" DESTINATION share/man/man1)
install(FILES "${QO_PACKAGE_WORK}/copyright" "${QO_PACKAGE_WORK}/changelog.gz" DESTINATION share/doc/qodelay)
# Stripped as Debian strips (dh_strip): the plug-ins keep the symbols hosts look up.
install(CODE "
    set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    foreach(binary bin/qodelay bin/qodelay-render)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                                \"\${root}/\${binary}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    foreach(module lib/vst3/QoDelay.vst3/Contents/x86_64-linux/QoDelay.so lib/lv2/QoDelay.lv2/libQoDelay.so)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
                                --remove-section=.note \"\${root}/\${module}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qodelay)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Qo Audio")
set(CPACK_PACKAGE_CONTACT "${QO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereo delay plug-in (VST3, LV2) and standalone application")
set(CPACK_PACKAGE_DESCRIPTION
    "QoDelay delays the signal by a time set in milliseconds or as a note value
at the host tempo, feeds the repeats back through a tone low-pass, a high-pass
and a soft saturator, can bounce them between left and right, and blends them
with the dry signal.

This package holds the VST3 and LV2 plug-ins, the standalone application and
qodelay-render, which renders audio files through the same effect.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${QO_DIRECTORY_PERMISSIONS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QO_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_SOURCE_DIR}/cmake/PackageStep.cmake")
set(CPACK_QO_SOURCE_DIR "${CMAKE_SOURCE_DIR}")
set(CPACK_QO_CHANGELOG "${QO_PACKAGE_WORK}/changelog.gz")
include(CPack)

# The Debian package as a musician installs it (tests/package/check-deb.sh).
add_executable(qodelay-package-tests tests/TestMain.cpp tests/package/InstalledVst3Test.cpp)
qo_use_host(qodelay-package-tests)
target_link_libraries(qodelay-package-tests PRIVATE GTest::gtest)
target_compile_definitions(qodelay-package-tests PRIVATE QO_VERSION="${PROJECT_VERSION}")
add_test(NAME package-deb
    COMMAND "${CMAKE_SOURCE_DIR}/tests/package/check-deb.sh" "${CMAKE_BINARY_DIR}"
            "$<TARGET_FILE:qodelay-package-tests>" "${QO_LV2_URI}" "${PROJECT_VERSION}")
set_tests_properties(package-deb PROPERTIES
    ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/test-home"
    TIMEOUT 600)
