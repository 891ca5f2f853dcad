; Tessivo installer: per machine, a Start menu entry and one for the videos
; folder, an optional entry that starts the kiosk with Windows, and an
; uninstaller that removes what it put there and nothing else. Built by
; scripts/package-windows.sh with -DVERSION, -DSTAGE (the folder holding the
; files to install), -DUNINSTALL_LIST (Delete lines for exactly those files),
; -DICON and -DOUTFILE.
;
; Updating over a running kiosk: the kiosks started from the install folder
; are asked to quit (WM_CLOSE, as the window's close button does) and waited
; for, the files are replaced, and the kiosk is started again. A file that
; could not be replaced fails the installation (exit status 2).
Unicode true
Target amd64-unicode
!include "MUI2.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"
!include "WinMessages.nsh"

Name "Tessivo ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Tessivo"
InstallDirRegKey HKLM "Software\Tessivo" "InstallDir"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
; A file in use is retried or the installation stopped: never skipped.
AllowSkipFiles off
; Else NSIS itself would quietly put a silent /D=C:\ into the default folder:
; CheckInstallFolder refuses a drive's root, with the reason.
AllowRootDirInstall true

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Tessivo"
VIAddVersionKey /LANG=1033 "CompanyName" "Tessivo"
VIAddVersionKey /LANG=1033 "FileDescription" "Tessivo ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright the Tessivo developers"

; The kiosk reads and writes config.json and mapping.json in its working
; folder and plays ./videos from there: a folder every user may write.
!define DATA_DIR "$APPDATA\Tessivo"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessivo"
; How long a kiosk asked to quit may take (it finishes its saves first).
!define QUIT_WAIT_MS 30000

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEPAGE_TEXT "Setup will install Tessivo ${VERSION}, the RFID video kiosk.$\r$\n$\r$\nIf Tessivo is running, Setup closes it (its settings and assignments are saved first) and starts it again when it is done.$\r$\n$\r$\nThe settings, assignments and videos in $APPDATA\Tessivo are kept.$\r$\n$\r$\nClick Next to continue."
!define MUI_FINISHPAGE_TEXT "Tessivo ${VERSION} is installed.$\r$\n$\r$\nPut the videos into $APPDATA\Tessivo\videos (the Start menu entry $\"Tessivo videos folder$\" opens it) and start Tessivo from the Start menu. Ctrl+Shift+A opens its admin mode."
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE InstallFolderLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var KioskWasRunning
Var Problem

; Asks every kiosk started from $INSTDIR to quit and waits for it. Sets
; $KioskWasRunning to 1 if there was one; $Problem names one that did not quit.
!macro CLOSE_RUNNING_KIOSKS un
Function ${un}CloseRunningKiosks
  StrCpy $KioskWasRunning 0
  StrCpy $Problem ""
  StrCpy $R0 0  ; the window after which to look: all of them at first
  ${Do}
    FindWindow $R1 "SDL_app" "Tessivo" "" $R0
    ${If} $R1 = 0
      ${Break}
    ${EndIf}
    System::Call 'user32::GetWindowThreadProcessId(p R1, *i .R2)'
    ; SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION
    System::Call 'kernel32::OpenProcess(i 0x00101000, i 0, i R2) p .R3'
    StrCpy $R4 ""
    ${If} $R3 P<> 0
      System::Call 'kernel32::QueryFullProcessImageNameW(p R3, i 0, w .R4, *i ${NSIS_MAX_STRLEN})'
    ${EndIf}
    ; A kiosk run from another folder (a portable copy) is left alone.
    ${If} $R4 == ""
    ${OrIf} $R4 == "$INSTDIR\tessivo.exe"
      StrCpy $KioskWasRunning 1
      DetailPrint "Asking the running Tessivo (process $R2) to quit"
      SendMessage $R1 ${WM_CLOSE} 0 0 /TIMEOUT=5000
      ${If} $R3 P<> 0
        System::Call 'kernel32::WaitForSingleObject(p R3, i ${QUIT_WAIT_MS}) i .R5'
        ${If} $R5 <> 0
          StrCpy $Problem "Tessivo (process $R2) did not quit within 30 seconds"
        ${EndIf}
      ${EndIf}
      StrCpy $R0 0  ; the list of windows changed: from the start again
    ${Else}
      StrCpy $R0 $R1
    ${EndIf}
    ${If} $R3 P<> 0
      System::Call 'kernel32::CloseHandle(p R3)'
    ${EndIf}
    ${If} $Problem != ""
      ${Break}
    ${EndIf}
  ${Loop}
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING_KIOSKS ""
!insertmacro CLOSE_RUNNING_KIOSKS "un."

; $Problem is empty if $INSTDIR may take the installation: a folder of its
; own (new, empty, or a previous installation's). A drive's root or a folder
; holding other files is refused: the uninstaller would leave them, but an
; operator could not tell them from the program's.
Function CheckInstallFolder
  StrCpy $Problem ""
  StrLen $R0 $INSTDIR
  ${If} $R0 <= 3
    StrCpy $Problem "$INSTDIR is the root of a drive. Choose a folder of its own, such as $PROGRAMFILES64\Tessivo."
    Return
  ${EndIf}
  ${If} ${FileExists} "$INSTDIR\uninstall.exe"
  ${AndIf} ${FileExists} "$INSTDIR\tessivo.exe"
    Return  ; an installation to update
  ${EndIf}
  FindFirst $R1 $R2 "$INSTDIR\*.*"
  ${DoUntil} $R2 == ""
    ${If} $R2 != "."
    ${AndIf} $R2 != ".."
      StrCpy $Problem "$INSTDIR already holds other files ($R2). Choose an empty folder, or one of its own such as $PROGRAMFILES64\Tessivo."
      ${Break}
    ${EndIf}
    FindNext $R1 $R2
  ${Loop}
  FindClose $R1
FunctionEnd

Function InstallFolderLeave
  Call CheckInstallFolder
  ${If} $Problem != ""
    MessageBox MB_OK|MB_ICONEXCLAMATION $Problem
    Abort  ; stay on the page
  ${EndIf}
FunctionEnd

Section "Tessivo" SecMain
  SectionIn RO
  Call CheckInstallFolder
  ${If} $Problem != ""
    DetailPrint $Problem
    MessageBox MB_OK|MB_ICONSTOP $Problem /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  Call CloseRunningKiosks
  ${If} $Problem != ""
    MessageBox MB_OK|MB_ICONSTOP "$Problem. Quit it (Ctrl+Q) and run Setup again." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}

  ClearErrors
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ${If} ${Errors}
    ; A silent installation would otherwise end with old and new files mixed.
    MessageBox MB_OK|MB_ICONSTOP "Some files in $INSTDIR could not be replaced (a program still uses them?). Close it and run Setup again." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}

  CreateDirectory "${DATA_DIR}\videos"
  ; Standard users (S-1-5-32-545) may change the settings and add videos.
  nsExec::Exec 'icacls "${DATA_DIR}" /grant *S-1-5-32-545:(OI)(CI)M'
  Pop $0
  SetOutPath "${DATA_DIR}"
  CreateShortCut "$SMPROGRAMS\Tessivo.lnk" "$INSTDIR\tessivo.exe"
  ; ProgramData is hidden in Explorer: the way to the videos.
  CreateShortCut "$SMPROGRAMS\Tessivo videos folder.lnk" "${DATA_DIR}\videos"
  WriteRegStr HKLM "Software\Tessivo" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Tessivo"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tessivo.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Tessivo"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; A shortcut rather than a Run value: it carries the working folder.
Section /o "Start with Windows" SecAutostart
  SetOutPath "${DATA_DIR}"
  CreateShortCut "$SMSTARTUP\Tessivo.lnk" "$INSTDIR\tessivo.exe"
SectionEnd

; A kiosk that was running runs again, in its working folder, once the
; installer's window closes: started earlier, its full-screen window covered
; the Finish page, which then took no key.
Function .onInstSuccess
  ${If} $KioskWasRunning = 1
    SetOutPath "${DATA_DIR}"
    Exec '"$INSTDIR\tessivo.exe"'
  ${EndIf}
FunctionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecMain} "The kiosk program, its libraries, licences and README, Start menu entries for it and for its videos folder, and $APPDATA\Tessivo as its working folder."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecAutostart} "Starts Tessivo full screen whenever a user logs on (for a kiosk PC that logs on by itself)."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; Only what the installer put there: the operator's files in the install
; folder and the settings, assignments and videos in the data folder stay.
Section "Uninstall"
  Call un.CloseRunningKiosks
  Delete "$SMPROGRAMS\Tessivo.lnk"
  Delete "$SMPROGRAMS\Tessivo videos folder.lnk"
  Delete "$SMSTARTUP\Tessivo.lnk"
  !include "${UNINSTALL_LIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"  ; only if nothing else is left in it
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\Tessivo"
SectionEnd

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

; /AUTOSTART on the command line ticks "Start with Windows" (for silent
; installs). After the sections: it names one of them.
Function .onInit
  SetShellVarContext all
  SetRegView 64
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/AUTOSTART" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecAutostart}
  ${EndIf}
FunctionEnd
