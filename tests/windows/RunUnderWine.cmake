# Cross-builds the project for Windows with mingw-w64 and proves the Windows VST3 under Wine: the
# import tables of the module and the renderer, the Windows tests (the module through JUCE's VST3
# hosting, its editor on a display, the files in %APPDATA%), the Windows renderer against the
# Linux one, and the installer with its uninstaller. Called by CTest with SOURCE_DIR (the repository), BINARY_DIR (a scratch folder) and
# LINUX_RENDER (the Linux renderer); it calls itself again with PHASE=wine on the display.
cmake_policy(VERSION 3.22)

set(build "${BINARY_DIR}/build")
set(prefix "${BINARY_DIR}/wineprefix")

function(qo_run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${what} failed (${result})")
    endif()
endfunction()

if(PHASE STREQUAL "wine")
    # On the display, in the Wine prefix of this build tree (the environment says which).
    qo_run("the Windows tests of the product library" "${WINE}" "${build}/qodelay-windows-tests.exe")
    qo_run("the Windows tests of the VST3 module" "${WINE}" "${build}/qodelay-windows-bundle-tests.exe"
        --gtest_filter=-InstalledVst3.*)

    # The same impulse through the Windows and the Linux renderer: 10 ms, all wet.
    set(render --set time=10 --set mix=100 impulse.wav)
    qo_run("writing the impulse" "${SOURCE_DIR}/tests/windows/write-impulse-wav.sh" "${BINARY_DIR}/impulse.wav")
    execute_process(COMMAND "${WINE}" "${build}/qodelay-render.exe" ${render} render-windows.wav
                    WORKING_DIRECTORY "${BINARY_DIR}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "the Windows renderer failed (${result})")
    endif()
    execute_process(COMMAND "${LINUX_RENDER}" ${render} render-linux.wav
                    WORKING_DIRECTORY "${BINARY_DIR}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "the Linux renderer failed (${result})")
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${BINARY_DIR}/render-windows.wav"
                            "${BINARY_DIR}/render-linux.wav" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "the Windows and the Linux renderer differ on the same impulse")
    endif()

    # Seen from Linux: the files landed in the prefix's roaming application-data folder.
    file(GLOB logs "${prefix}/drive_c/users/*/AppData/Roaming/Qo Audio/diag/QoDelay-*.log")
    file(GLOB presets LIST_DIRECTORIES true "${prefix}/drive_c/users/*/AppData/Roaming/Qo Audio/QoDelay/Presets")
    if(NOT logs OR NOT presets)
        message(FATAL_ERROR "no diagnostic log or preset folder under the prefix's AppData\\Roaming")
    endif()

    # The installer, silent as a deployment tool runs it: the VST3 lands where hosts look and
    # JUCE's VST3 hosting finds it there; the uninstaller takes everything away again.
    file(GLOB installer "${build}/packages/QoDelay-*-win64-setup.exe")
    set(vst3 "${prefix}/drive_c/Program Files/Common Files/VST3/QoDelay.vst3")
    set(program "${prefix}/drive_c/Program Files/Qo Audio/QoDelay")
    set(uninstall_key "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QoDelay")
    qo_run("the installer" "${WINE}" "${installer}" /S)
    qo_run("waiting for the installer" "${WINESERVER}" -w)
    foreach(installed "${vst3}/Contents/x86_64-win/QoDelay.vst3" "${program}/qodelay-render.exe"
                      "${program}/LICENSE.txt" "${program}/Inter-OFL.txt" "${program}/Uninstall.exe")
        if(NOT EXISTS "${installed}")
            message(FATAL_ERROR "the installer left no ${installed}")
        endif()
    endforeach()
    qo_run("reading the uninstaller's registry entry" "${WINE}" reg query "${uninstall_key}" /v UninstallString)
    qo_run("JUCE's VST3 hosting on the installed module" "${WINE}" "${build}/qodelay-windows-bundle-tests.exe"
        --gtest_filter=InstalledVst3.*)
    qo_run("the uninstaller" "${WINE}" "${program}/Uninstall.exe" /S)
    qo_run("waiting for the uninstaller" "${WINESERVER}" -w)
    foreach(removed "${vst3}" "${program}" "${prefix}/drive_c/Program Files/Qo Audio")
        if(EXISTS "${removed}")
            message(FATAL_ERROR "the uninstaller left ${removed}")
        endif()
    endforeach()
    execute_process(COMMAND "${WINE}" reg query "${uninstall_key}" RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
    if(result EQUAL 0)
        message(FATAL_ERROR "the uninstaller left its registry entry")
    endif()

    # Let the prefix's processes end while the display still exists.
    qo_run("waiting for Wine" "${WINESERVER}" -w)
    return()
endif()

find_program(QO_MINGW_CXX x86_64-w64-mingw32-g++-posix)
find_program(QO_MINGW_OBJDUMP x86_64-w64-mingw32-objdump)
find_program(QO_WINE NAMES wine64 wine HINTS /usr/lib/wine)
find_program(QO_WINESERVER NAMES wineserver64 wineserver HINTS /usr/lib/wine)
find_program(QO_XVFB_RUN xvfb-run)
find_program(QO_OPENBOX openbox)
find_program(QO_MAKENSIS makensis)
if(NOT QO_MINGW_CXX OR NOT QO_MINGW_OBJDUMP OR NOT QO_WINE OR NOT QO_WINESERVER OR NOT QO_XVFB_RUN OR NOT QO_OPENBOX
   OR NOT QO_MAKENSIS)
    message("SKIPPED: needs g++-mingw-w64-x86-64-posix, wine64, xvfb, openbox and nsis (scripts/common.sh installs them)")
    return()
endif()

# The codecs, from Debian's sources; cached outside the tree, so usually at once.
execute_process(COMMAND "${SOURCE_DIR}/scripts/windows-deps.sh"
                OUTPUT_VARIABLE deps OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "building the Windows libraries failed (${result})")
endif()

set(generator)
find_program(QO_NINJA ninja)
if(QO_NINJA)
    set(generator -G Ninja)
endif()
# Configured once per prefix of libraries; afterwards the build itself reruns CMake when a CMake
# file changes, and an unchanged tree builds nothing.
execute_process(COMMAND "${CMAKE_COMMAND}" -L -N "${build}" OUTPUT_VARIABLE cache ERROR_QUIET)
string(FIND "${cache}" "QO_WINDOWS_DEPS:PATH=${deps}\n" configured)
if(configured EQUAL -1)
    qo_run("configuring the Windows build"
        "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${build}" ${generator} -DCMAKE_BUILD_TYPE=Release
        "-DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/toolchains/mingw-w64-x86_64.cmake" "-DQO_WINDOWS_DEPS=${deps}")
endif()
qo_run("building the Windows VST3, renderer, tests and packages"
    "${CMAKE_COMMAND}" --build "${build}" --parallel 2
    --target QoDelay_VST3 qodelay-render qodelay-windows-tests qodelay-windows-bundle-tests windows-packages)

# A Windows user copies the module and nothing else: only the system's own DLLs may be imported.
# The module exports the VST3 entry points.
set(module "${build}/QoDelay_artefacts/Release/VST3/QoDelay.vst3/Contents/x86_64-win/QoDelay.vst3")
execute_process(COMMAND "${QO_MINGW_OBJDUMP}" -p "${module}" OUTPUT_VARIABLE dump)
foreach(entry GetPluginFactory InitDll ExitDll)
    if(NOT dump MATCHES "\\] ${entry}\n")
        message(FATAL_ERROR "the module does not export ${entry}")
    endif()
endforeach()
set(system_dlls ADVAPI32 COMCTL32 COMDLG32 DBGHELP DXGI GDI32 IMM32 KERNEL32 MSVCRT OLE32 OLEAUT32 OPENGL32
    RPCRT4 SHELL32 SHLWAPI USER32 VERSION WININET WINMM WS2_32 WSOCK32)
foreach(binary "${module}" "${build}/qodelay-render.exe")
    execute_process(COMMAND "${QO_MINGW_OBJDUMP}" -p "${binary}" OUTPUT_VARIABLE dump RESULT_VARIABLE result)
    string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
    if(NOT result EQUAL 0 OR NOT imports)
        message(FATAL_ERROR "cannot read the import table of ${binary}")
    endif()
    foreach(line IN LISTS imports)
        string(REGEX REPLACE "DLL Name: (.+)\\.[dD][lL][lL]$" "\\1" dll "${line}")
        string(TOUPPER "${dll}" dll)
        if(NOT dll IN_LIST system_dlls AND NOT dll MATCHES "^API-MS-WIN-")
            message(FATAL_ERROR "${binary} imports ${line}: not a Windows system DLL")
        endif()
    endforeach()
endforeach()

# Wine in a fresh prefix of this build tree, on a display of its own: without one JUCE's timers
# never fire, and the editor needs real windows. No Mono or Gecko: nothing here needs them.
qo_run("the Windows tests under Wine"
    "${CMAKE_COMMAND}" -E env "WINEPREFIX=${prefix}" WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml="
    "HOME=${BINARY_DIR}/home"
    "${QO_XVFB_RUN}" -a -s "-screen 0 1280x1024x24"
    "${SOURCE_DIR}/tests/windows/with-window-manager.sh"
    "${CMAKE_COMMAND}" -DPHASE=wine "-DSOURCE_DIR=${SOURCE_DIR}" "-DBINARY_DIR=${BINARY_DIR}"
    "-DLINUX_RENDER=${LINUX_RENDER}" "-DWINE=${QO_WINE}" "-DWINESERVER=${QO_WINESERVER}"
    -P "${CMAKE_CURRENT_LIST_FILE}")
