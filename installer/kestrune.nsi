; Per-user installer: no administrator rights, the program in the user's own
; programs folder, so that config.ini beside the executable stays writable.
;   makensis -DPRODUCT=<name> -DVERSION=<x.y> -DPUBLISHER=<publisher>
;            -DEXE=<Kestrune.exe> -DREADME=<README.txt> -DLICENSE=<LICENSE.txt>
;            -DOUTFILE=<setup.exe> [-DTARGET=amd64-unicode] kestrune.nsi
; The build passes the name, version and publisher that the program's own
; version header carries. The shipped installer is a 32-bit program; TARGET
; makes a 64-bit one, only so that this script can be tested on hosts that
; run no 32-bit code.
!ifdef TARGET
    Target ${TARGET}
!endif
!ifndef PRODUCT | VERSION | PUBLISHER
    !error "PRODUCT, VERSION and PUBLISHER must be defined (the build passes them)"
!endif
Unicode true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

!define MUI_FINISHPAGE_RUN "$INSTDIR\Kestrune.exe"
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
    SetShellVarContext current
FunctionEnd

Function un.onInit
    SetShellVarContext current
FunctionEnd

Section "Kestrune" SecProgram
    SectionIn RO
    SetOutPath "$INSTDIR"
    File "/oname=Kestrune.exe" "${EXE}"
    File "/oname=README.txt" "${README}"
    File "/oname=LICENSE.txt" "${LICENSE}"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\Kestrune.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Kestrune.exe"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Unchecked unless the user asks for it. At sign-in Kestrune starts in the
; tray, without its window.
Section /o "Start Kestrune when I sign in" SecStartup
    CreateShortcut "$SMSTARTUP\${PRODUCT}.lnk" "$INSTDIR\Kestrune.exe" "/tray"
SectionEnd

Section "un.Kestrune" SecUnProgram
    SectionIn RO
    Delete "$SMSTARTUP\${PRODUCT}.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$INSTDIR\Kestrune.exe"
    Delete "$INSTDIR\README.txt"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\Uninstall.exe"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ; Fails, and so keeps the folder, while config.ini is still in it.
    RMDir "$INSTDIR"
SectionEnd

; The locks are kept unless the user asks to remove them too.
Section /o "un.Remove my settings (config.ini)" SecUnSettings
    Delete "$INSTDIR\config.ini"
    RMDir "$INSTDIR"
SectionEnd
