; Per-user installer: no administrator rights, the program in the user's own
; programs folder, so that config.ini beside the executable stays writable.
;   makensis -DPRODUCT=<name> -DVERSION=<x.y> -DPUBLISHER=<publisher>
;            -DEXE=<Kestrune.exe> -DREADME=<README.txt> -DLICENSE=<LICENSE.txt>
;            -DOUTFILE=<setup.exe> [-DTARGET=amd64-unicode] kestrune.nsi
; The build passes the name, version and publisher that the program's own
; version header carries. The shipped installer is a 32-bit program; TARGET
; makes a 64-bit one, only so that this script can be tested on hosts that
; run no 32-bit code.
; The uninstaller takes /REMOVESETTINGS to remove config.ini as well, as
; ticking "Remove my settings" does, for a silent (/S) uninstall.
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
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "Sections.nsh"

!define EXE_NAME "Kestrune.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; The running program's main window: one per session, and WM_CLOSE ends the
; program as its close box does, saving its locks to config.ini.
!define WINDOW_CLASS "Kestrune"
; How long a closed program may take to save and end.
!define CLOSE_WAIT_MS 10000
!define SYNCHRONIZE 0x00100000
!define WAIT_OBJECT_0 0

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

; 1 once a running program has been closed for the files to be written.
Var wasRunning

!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE_NAME}"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT} now"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishPageShow
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Closes a running program the way its user would, and waits until its
; process has ended: only then is its exe free to be replaced or deleted, and
; its config.ini written for the last time. Sets $wasRunning; aborts the
; (un)installation, saying why, when the program does not end.
!macro CLOSE_RUNNING_FUNCTION UN
Function ${UN}CloseRunning
    StrCpy $wasRunning 0
    retry:
    FindWindow $0 "${WINDOW_CLASS}"
    ${If} $0 == 0
        Return
    ${EndIf}
    DetailPrint "Closing the running ${PRODUCT}..."
    System::Call "user32::GetWindowThreadProcessId(p r0, *i .r1)"
    System::Call "kernel32::OpenProcess(i ${SYNCHRONIZE}, i 0, i r1) p .r2"
    ; Posted, not sent: a program that hangs must not hang the installer.
    System::Call "user32::PostMessage(p r0, i ${WM_CLOSE}, p 0, p 0)"
    System::Call "kernel32::WaitForSingleObject(p r2, i ${CLOSE_WAIT_MS}) i .r3"
    System::Call "kernel32::CloseHandle(p r2)"
    ${If} $3 == ${WAIT_OBJECT_0}
        StrCpy $wasRunning 1
        Goto retry
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "${PRODUCT} is running and did not close.$\r$\nClose it, then click Retry." \
        /SD IDCANCEL IDRETRY retry
    DetailPrint "${PRODUCT} is running and did not close: nothing was changed."
    Abort "${PRODUCT} is running and did not close."
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING_FUNCTION ""
!insertmacro CLOSE_RUNNING_FUNCTION "un."

Function .onInit
    SetShellVarContext current
FunctionEnd

; After an update of a running program, it runs again already (in the tray).
Function FinishPageShow
    ${If} $wasRunning == 1
        ${NSD_Uncheck} $mui.FinishPage.Run
        ShowWindow $mui.FinishPage.Run ${SW_HIDE}
    ${EndIf}
FunctionEnd

Section "${PRODUCT}" SecProgram
    SectionIn RO
    Call CloseRunning
    SetOutPath "$INSTDIR"
    File "/oname=${EXE_NAME}" "${EXE}"
    File "/oname=README.txt" "${README}"
    File "/oname=LICENSE.txt" "${LICENSE}"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE_NAME}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE_NAME}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ; Quietly, in the tray, as the sign-in shortcut starts it.
    ${If} $wasRunning == 1
        Exec '"$INSTDIR\${EXE_NAME}" /tray'
    ${EndIf}
SectionEnd

; Unchecked unless the user asks for it. At sign-in the program starts in the
; tray, without its window.
Section /o "Start ${PRODUCT} when I sign in" SecStartup
    CreateShortcut "$SMSTARTUP\${PRODUCT}.lnk" "$INSTDIR\${EXE_NAME}" "/tray"
SectionEnd

Section "un.${PRODUCT}" SecUnProgram
    SectionIn RO
    Call un.CloseRunning
    Delete "$SMSTARTUP\${PRODUCT}.lnk"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$INSTDIR\${EXE_NAME}"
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

Function un.onInit
    SetShellVarContext current
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/REMOVESETTINGS" $1
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${SecUnSettings}
    ${EndIf}
FunctionEnd
