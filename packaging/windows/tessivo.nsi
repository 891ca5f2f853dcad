; Tessivo installer: per machine, a Start menu entry, an optional entry that
; starts the kiosk with Windows, and an uninstaller that removes what it put
; there. Built by scripts/package-windows.sh with -DVERSION, -DSTAGE (the
; folder holding the files to install) and -DOUTFILE.
Unicode true
Target amd64-unicode
!include "MUI2.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"

Name "Tessivo ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Tessivo"
InstallDirRegKey HKLM "Software\Tessivo" "InstallDir"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

; The kiosk reads and writes config.json and mapping.json in its working
; folder and plays ./videos from there: a folder every user may write.
!define DATA_DIR "$APPDATA\Tessivo"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessivo"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function un.onInit
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "Tessivo" SecMain
  SectionIn RO
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateDirectory "${DATA_DIR}\videos"
  ; Standard users (S-1-5-32-545) may change the settings and add videos.
  nsExec::Exec 'icacls "${DATA_DIR}" /grant *S-1-5-32-545:(OI)(CI)M'
  Pop $0
  SetOutPath "${DATA_DIR}"
  CreateShortCut "$SMPROGRAMS\Tessivo.lnk" "$INSTDIR\tessivo.exe"
  WriteRegStr HKLM "Software\Tessivo" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Tessivo"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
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

; The operator's settings, assignments and videos in the data folder stay.
Section "Uninstall"
  Delete "$SMPROGRAMS\Tessivo.lnk"
  Delete "$SMSTARTUP\Tessivo.lnk"
  RMDir /r "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\Tessivo"
SectionEnd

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
