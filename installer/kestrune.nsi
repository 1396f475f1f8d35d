; Per-user installer: no administrator rights, the program in the user's own
; programs folder, so that config.ini beside the executable stays writable.
;   makensis -DPRODUCT=<name> -DVERSION=<x.y> -DPUBLISHER=<publisher>
;            -DEXE32=<32-bit Kestrune.exe> -DEXE64=<64-bit Kestrune.exe>
;            -DREADME=<README.txt> -DLICENSE=<LICENSE.txt>
;            -DOUTFILE=<setup.exe> [-DTARGET=amd64-unicode] kestrune.nsi
; The build passes the name, version and publisher that the program's own
; version header carries. It carries both builds of the program and installs
; one of them, under the one name, so that an update to the other bitness
; keeps the shortcuts and the config.ini beside it. The shipped installer is
; a 32-bit program; TARGET makes a 64-bit one, only so that this script can
; be tested on hosts that run no 32-bit code.
; Test variants of the installer test's own (never shipped):
; -DWINDOW_GONE_SEAM closes a found window before asking for its process;
; -DNATIVE_MACHINE_SEAM takes the machine from the environment variable
; KESTRUNE_NATIVE_MACHINE (332 x86, 34404 x64, 43620 ARM64).
; The installer takes /SIGNIN to make the sign-in shortcut, as ticking its
; option does, and the uninstaller /REMOVESETTINGS to remove config.ini as
; well, as ticking "Remove my settings" does, for a silent (/S) run.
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
!include "x64.nsh"

!define EXE_NAME "Kestrune.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; The running program's main window: one per session, and WM_CLOSE ends the
; program as its close box does, saving its locks to config.ini.
!define WINDOW_CLASS "Kestrune"
; How long a closed program may take to save and end.
!define CLOSE_WAIT_MS 10000
; SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION: to wait for a process and
; read which exe it runs.
!define PROCESS_ACCESS 0x00101000
!define WAIT_OBJECT_0 0
; IMAGE_FILE_MACHINE_AMD64: Windows that runs x64 programs natively.
!define MACHINE_AMD64 34404
!define OTHER_COPY_NOTE "Another copy of ${PRODUCT}, started from another folder, is running: it was left as it is."

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

; 1 once this installation's program was found running (it is started again
; after an update, also when its user closed it by hand at the prompt).
Var wasRunning
; 1 when a copy from another folder (the portable zip) runs: it is left alone.
Var otherRunning

!define MUI_FINISHPAGE_RUN "$INSTDIR\${EXE_NAME}"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT} now"
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; A page's own function is defined just before the page it belongs to.
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishPageShow
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Closes this installation's running program the way its user would, and
; waits until its process has ended: only then is its exe free to be replaced
; or deleted, and its config.ini written for the last time. A copy of the
; program from another folder keeps its own config.ini, and is left running.
; Sets $wasRunning and $otherRunning; aborts the (un)installation, saying why,
; when this installation's program does not end.
!macro CLOSE_RUNNING_FUNCTION UN
Function ${UN}CloseRunning
    StrCpy $wasRunning 0
    StrCpy $otherRunning 0
    ; $0 the window, $1 its process id, $2 the process, $4 its exe, $6 ours.
    rescan:
    StrCpy $0 0
    next_window:
    FindWindow $0 "${WINDOW_CLASS}" "" 0 $0
    ${If} $0 == 0
        Return
    ${EndIf}
    !ifdef WINDOW_GONE_SEAM
        ; The installer test's own build only: the window goes right here.
        System::Call "user32::SendMessage(p r0, i ${WM_CLOSE}, p 0, p 0)"
    !endif
    ; A window gone since it was found (its program ended) is not running.
    System::Call "user32::GetWindowThreadProcessId(p r0, *i 0 r1) i .r3"
    ${If} $3 == 0
        Goto rescan
    ${EndIf}
    System::Call "kernel32::OpenProcess(i ${PROCESS_ACCESS}, i 0, i r1) p .r2"
    ${If} $2 == 0
        System::Call "user32::IsWindow(p r0) i .r3"
        ${If} $3 == 0
            Goto rescan
        ${EndIf}
        ; Running, but not ours to open: not this installation's.
        Goto other_copy
    ${EndIf}
    System::Call "kernel32::QueryFullProcessImageNameW(p r2, i 0, w .r4, *i ${NSIS_MAX_STRLEN} r3) i .r5"
    ${If} $5 == 0
        System::Call "kernel32::WaitForSingleObject(p r2, i 0) i .r3"
        System::Call "kernel32::CloseHandle(p r2)"
        ${If} $3 == ${WAIT_OBJECT_0}
            Goto rescan
        ${EndIf}
        Goto other_copy
    ${EndIf}
    ; The same file, whichever way its path is written (short names).
    System::Call "kernel32::GetLongPathNameW(w r4, w .r5, i ${NSIS_MAX_STRLEN}) i .r3"
    ${If} $3 <> 0
        StrCpy $4 $5
    ${EndIf}
    StrCpy $6 "$INSTDIR\${EXE_NAME}"
    System::Call "kernel32::GetLongPathNameW(w r6, w .r5, i ${NSIS_MAX_STRLEN}) i .r3"
    ${If} $3 <> 0
        StrCpy $6 $5
    ${EndIf}
    ; StrCmp ignores the letter case, as the file system does.
    ${If} $4 != $6
        System::Call "kernel32::CloseHandle(p r2)"
        Goto other_copy
    ${EndIf}

    StrCpy $wasRunning 1
    DetailPrint "Closing the running ${PRODUCT}..."
    ; Posted, not sent: a program that hangs must not hang the installer.
    System::Call "user32::PostMessage(p r0, i ${WM_CLOSE}, p 0, p 0)"
    System::Call "kernel32::WaitForSingleObject(p r2, i ${CLOSE_WAIT_MS}) i .r3"
    System::Call "kernel32::CloseHandle(p r2)"
    ${If} $3 == ${WAIT_OBJECT_0}
        Goto rescan
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "${PRODUCT} is running and did not close.$\r$\nClose it, then click Retry." \
        /SD IDCANCEL IDRETRY rescan
    DetailPrint "${PRODUCT} is running and did not close: nothing was changed."
    Abort "${PRODUCT} is running and did not close."

    other_copy:
    ${If} $otherRunning == 0
        DetailPrint "${OTHER_COPY_NOTE}"
    ${EndIf}
    StrCpy $otherRunning 1
    ; The search goes on after this window, or from the start if it has gone.
    System::Call "user32::IsWindow(p r0) i .r3"
    ${If} $3 == 0
        Goto rescan
    ${EndIf}
    Goto next_window
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING_FUNCTION ""
!insertmacro CLOSE_RUNNING_FUNCTION "un."

; After an update of a running program, it runs again already (in the tray).
; While a copy from another folder runs, another start would only bring that
; one to the front; the page says so instead, in the check box's room.
Function FinishPageShow
    ${If} $wasRunning == 1
    ${OrIf} $otherRunning == 1
        ${NSD_Uncheck} $mui.FinishPage.Run
        ShowWindow $mui.FinishPage.Run ${SW_HIDE}
    ${EndIf}
    ${If} $otherRunning == 1
        System::Call "*(i, i, i, i) p .r1"
        System::Call "user32::GetWindowRect(p $mui.FinishPage.Text, p r1)"
        System::Call "*$1(i .r2, i .r3, i .r4, i .r5)"
        System::Free $1
        IntOp $4 $4 - $2
        IntOp $5 $5 - $3
        IntOp $5 $5 * 2
        ; SWP_NOMOVE | SWP_NOZORDER
        System::Call "user32::SetWindowPos(p $mui.FinishPage.Text, p 0, i 0, i 0, i r4, i r5, i 6)"
        ${NSD_GetText} $mui.FinishPage.Text $0
        ${NSD_SetText} $mui.FinishPage.Text "$0$\r$\n$\r$\n${OTHER_COPY_NOTE}"
    ${EndIf}
FunctionEnd

Section "${PRODUCT}" SecProgram
    SectionIn RO
    Call CloseRunning
    SetOutPath "$INSTDIR"
    ; The 64-bit program on x64 Windows; the 32-bit one on 32-bit Windows,
    ; and on ARM64, which runs it on every version (x64 programs not on all).
    !ifdef NATIVE_MACHINE_SEAM
        ReadEnvStr $0 KESTRUNE_NATIVE_MACHINE
    !else
        ${GetNativeMachineArchitecture} $0
    !endif
    ${If} $0 = ${MACHINE_AMD64}
        File "/oname=${EXE_NAME}" "${EXE64}"
    ${Else}
        File "/oname=${EXE_NAME}" "${EXE32}"
    ${EndIf}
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

Function .onInit
    SetShellVarContext current
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/SIGNIN" $1
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${SecStartup}
    ${EndIf}
FunctionEnd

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
