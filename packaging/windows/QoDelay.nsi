; The Windows installer: the VST3 into the folder every VST3 host scans, the renderer and the
; licences into the program folder, and an uninstaller that Windows lists under installed apps.
; Built by cmake/PackageStep.cmake: makensis -DVERSION= -DSTAGE= -DOUTFILE= -DPUBLISHER= -DHOMEPAGE=
; Runs silently with /S (the uninstaller too).

; A 64-bit installer for a 64-bit module: 32-bit Windows cannot start it, and it reads and writes
; the 64-bit registry and program folders without redirection.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QoDelay"
!define VST3_FOLDER "$COMMONFILES64\VST3\QoDelay.vst3"

Name "QoDelay ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Qo Audio\QoDelay"

!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "QoDelay"
    ; A folder left by an older version may hold files this one no longer has.
    RMDir /r "${VST3_FOLDER}"
    SetOutPath "${VST3_FOLDER}"
    File /r "${STAGE}/QoDelay.vst3/*"

    SetOutPath "$INSTDIR"
    File "${STAGE}/qodelay-render.exe"
    File "${STAGE}/LICENSE.txt"
    File "${STAGE}/HankenGrotesk-OFL.txt"
    File "${STAGE}/Inter-OFL.txt"

    WriteUninstaller "$INSTDIR\Uninstall.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "QoDelay"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    RMDir /r "${VST3_FOLDER}"
    Delete "$INSTDIR\qodelay-render.exe"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\HankenGrotesk-OFL.txt"
    Delete "$INSTDIR\Inter-OFL.txt"
    Delete "$INSTDIR\Uninstall.exe"
    ; Only when empty: the user may keep files of their own there.
    RMDir "$INSTDIR"
    RMDir "$PROGRAMFILES64\Qo Audio"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
