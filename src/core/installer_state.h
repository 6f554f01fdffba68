// InstallerState: the one record of a Setup run. Start-up and the command
// line fill its run-time fields; the definition file's readers fill one field
// per setting, named by the setting's key without its colon.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/command_line.h"
#include "core/item_records.h"

namespace tovak {

enum class ProgramType { Application, ApplicationWithUpgradeSupport, UpgradeOnly, Patch };
enum class InstallScope { PerMachine = 1, PerUser = 2 };

// Start and end line (1-based, in DefinitionLines) of a section; 0 when its tag is missing.
struct SectionRange {
  int start = 0;
  int end = 0;
  bool found() const { return start != 0 && end != 0; }
};

struct UpgradeTarget {
  std::wstring name;
  std::wstring programToRun;  // UPGRADETHIS ... <RUN> program
};

struct RegistryCondition {
  std::wstring key;
  std::wstring valueName;  // empty: the key alone; "(DEFAULT)": the default value
  bool hasValue = false;
  std::wstring type = L"STRING";
  std::wstring condition;
  bool hasCondition = false;
};

struct CustomPrerequisite {
  std::wstring name;
  std::vector<std::wstring> requires_, files, runCheckExes;
  std::vector<RegistryCondition> registry;
  long long modeToUse = 0, specialFlag = 0, registryView = 0, sysFolderMode = 1, actionToTake = 0;
  bool iuLongerWait = false, runFileNow = false;
  std::wstring noInstallOs, iuName, iuName64, iuFile, webPage, webPage64, runFile, runFile64;
  std::wstring checkLogText;  // result: the lines of the last checks, for the log header (then cleared)
};

// Languages of the interface: 1 English ... 12 Russian; 999 lets the user choose; 0 the system's.
constexpr int kLanguageChoose = 999;

struct InstallerState {
  // ---- run-time ----
  UiMode uiMode = UiMode::Normal;
  int ExitCode = 0;
  std::wstring NoticeText;
  std::wstring SetupFolder, SetupBaseName, SourceFolder, SwitchText, SetupVersion;
  bool DefinitionPathGiven = false;
  bool DiagMode = false;
  bool AnimationOff = false;
  bool UpgradeNotFound = false;
  bool ForceRestorePoint = false;
  int Language = 0;  // the base of the language of the run: 100 English ... 1200 Russian; 0 before the choice
  bool DefinitionFromResource = false;  // the definition file came from Setup.exe itself
  bool BuilderPresent = false;          // the package builder's registry key exists on this machine
  bool RunningFromTemp = false, CdFlag = false;
  int AudioState = 0;  // 0 no audio, 1 playing, 2 to start after the initial load
  bool IsAdmin = false, ImpersonateUser = false, AdminTreatedAsNonAdmin = false, OlderVersionFound = false;
  std::wstring LoggedOnUser, ProcessUser;
  int LoggedOnUserKind = 2;  // 0 standard user, 1 administrator, 2 unknown
  int ElevationState = -1;
  InstallScope installScope = InstallScope::PerMachine;
  int UsedInstallMode = 0;  // 0: not yet set
  std::wstring DefaultBaseFolder, DefaultInstallFolder;
  // Folders of the machine and the install, without a trailing backslash.
  std::wstring WindowsFolder, SystemFolder, SystemFolder32, TempFolder, FontsFolder, CommonAppDataFolder, WorkFolder;
  std::wstring ProgramFilesFolder, CommonFilesFolder, AccessFolder, InstallFolder, OldVersionFolder;
  bool SystemFolderMacroUsed = false;
  std::wstring OldName;  // the UpgradeTargets name under which the older version was found
  std::wstring ApplicationTitle;  // empty: the built-in title
  int ThemeActive = 0;            // IsThemeActive at start-up
  int DepPolicy = 2;              // 0 off or opt-in, 1 always on or opt-out, 2 unknown
  int DepPolicyValue = -1;        // GetSystemDEPPolicy as it answered; -1 when it could not be asked
  std::wstring LogPath;           // the installation log, once it exists
  // What start-up did or refused before any log existed; the log writes these
  // as events right after its header.
  std::vector<std::wstring> StartupNotes;
  bool ShowLogAtEnd = false;      // the log is to be shown when Setup ends
  // The levels of the install folder that Setup created for this install, deepest first.
  std::vector<std::wstring> InstallFolderCreatedLevels;
  int UninstallFileNumber = 0;  // the uninstall definition file: 0 "Tovakun.dat", n "Tovakun<n>.dat"

  // ---- sections ----
  SectionRange PublisherInfo, ProgramInfo, Gui, UpgradeFiles, Install, Links, Registry, UninstallFiles,
      UninstallRegistry, Disclaimer, Miscellaneous, RunPrograms, UninstallRunPrograms, Prerequisites,
      MsgOnStartupBlock, MsgOnFolderChangeBlock, MsgOnSuccessEndBlock;

  // ---- PROGRAMINFO ----
  std::wstring NAME, VERSION, INITIALFOLDER, INITIALBASEPATH, PATCHINFO;
  long long UNINSTALLSUPPORT = 1;
  ProgramType TYPE = ProgramType::Application;
  ProgramType OriginalType = ProgramType::Application;
  std::vector<UpgradeTarget> UpgradeTargets;
  int UpgradeTargetCount = 0;
  bool PATCHNOUNINSTALLLINK = false, UPGRADEFORCECOPY = false, UPGRADELEAVEOLD = false,
       UPGRADELEAVEOLDREGISTRY = false, UPGRADEREMOVEOFB = true;
  long long UPGRADEFOLDERMODE = 1;
  bool INSTALLAS64BIT = false, PROCESSREGISTRYAS64BIT = false, PATCH5XFORMATFLAG = false, LONGPATHINSTALL = false;
  std::wstring ProgramId, UninstallerName;

  // ---- PREREQUISITES ----
  bool BYPASSADMINCHECK = false, TREATADMINASNONADMIN = false, REQUIRESELEVATEDADMIN = false, NOLIMITOS = false;
  long long ALLOWNONADMIN = 0, ADMINBYNONADMIN = 1, ADMINBYNONADMINBACKUP = 3, CPUCOUNT = 0, VIDEOBIT = 0;
  std::wstring NOINSTALLOS, PROVIDEDURLMAIN, PROVIDEDURLACCESS, PROVIDEDURLWEBROOT, PROVIDEDURLACCESSWEBROOT;
  std::wstring HD, RAM, CPU;
  long long VIDEORESWIDTH = 0, VIDEORESHEIGHT = 0;
  std::vector<CustomPrerequisite> CustomPrerequisites;

  // ---- GUI ----
  std::wstring GUITYPE = L"AUTO";
  std::wstring WizardLook;  // WIZARD4/5/6: the look WIZARD3 takes
  std::wstring WIZARDLEFTIMAGE, WIZARDSMALLIMAGE, DISABLELANGUAGE;
  bool PROGRAMSCHECKVISIBLE = true, PROGRAMSCHECKVALUE = true, DESKTOPCHECKVISIBLE = true, DESKTOPCHECKVALUE = true,
       STARTMENUCHECKVISIBLE = false, STARTMENUCHECKVALUE = true, SHOWLINKCHANGEOPTION = false, SHOWWELCOME = false,
       WELCOMEVERSION = false, SHOWPROGRESSBAR = true, FORCEOLDPROGRESSBAR = false, SHOWTASKPROGRESSBAR = true;
  bool AnimationWanted = false;
  std::wstring LinkScope;  // "ALL" or "USER": the kind of link locations the package uses (links.h)
  long long HIRESOLUTIONSCALE = 1;
  int USELANGUAGE = 0;
  std::wstring MSGONFOLDERCHANGE, MSGONSTARTUP, MSGONSUCCESSEND;
  bool OpenProgramChecked = true, OpenReadmeChecked = true;

  // ---- MISCELLANEOUS defaults set with the others ----
  bool KEEPLOGFILE = true, SHOWSUCCESSFUL = true, FORCESHELLUPDATE = true;
  long long ALLOWINSTALLFILEMOVES = 30, AUTOKEEPEXTRAFILES = 0;

  // ---- MISCELLANEOUS ----
  bool AUDIOLOOP = false, AUDIOPLAY = false;  // first pass only
  std::wstring OSDIAG;                        // first pass only
  bool FONTNONADMIN = false, NABYPASSCHECKS = false;
  std::wstring OPENPROGRAM, OPENREADME;  // their check boxes: OpenProgramChecked, OpenReadmeChecked
  std::wstring OPENURLINSTALL, OPENURLUNINSTALL, SETINSTALLEDPATCH, SETINSTALLEDPATCHIFEXIST, ACCESSTL;
  bool LINKUACADMIN = false, NANOUPGRADEADMIN = false, NOWRITETOVAKFILES = false;
  bool ALWAYSREGISTER = true;  // only the values 0 and 1 change it
  std::wstring INSTDIAG, UNINSTDIAG, ARPICON, UPDATECLOSEPROCESS;
  long long REBOOT = 0, PROCESSCLOSEMODE = 1, UNINSTALLSHELLREFRESH = 0;
  bool PROCESSCLOSEALL = false, NOVIRTUALSTOREPROCESS = false, NOSYSTEMRESTORE = false, INSTALLIU = true,
       INSTALLINTERMEDIARY = false, ACLNOAUTORESTORE = false, ACLSHOWERROR = true, ACLFORCE64USE = false;
  std::vector<FileAssociationItem> FileAssociationItems;
  std::vector<ModifyRightsItem> ModifyRightsItems;
  std::vector<TaskItem> TaskItems;
  std::vector<AclItem> AclItems;

  // ---- small sections ----
  long long DisclaimerType = -1;
  std::wstring DisclaimerText;
  std::array<std::wstring, 30> DisclaimerFiles;  // 1..12 by language, 29 DEFAULT
  std::vector<RunProgramItem> RunProgramItems;
  std::vector<std::wstring> UninstallRunLines;
  std::wstring PUBLISHER, PUBLISHERURL, SUPPORTURL;

  // ---- items (definition_items.h); each list's count is its size ----
  std::vector<InstallFileItem> InstallFileItems;
  int UninstallerItemIndex = 0;  // 1: InstallFileItems[0] is the uninstaller's placeholder
  std::vector<UpgradeFileItem> UpgradeFileItems;
  std::vector<LinkItem> LinkItems;
  std::vector<RegistryStatement> CreateKeyStatements, DeleteKeyStatements, DeleteValueStatements, SetValueStatements;
  std::vector<std::wstring> UninstallFileLines, KeepFileList, UninstallRegistryStatements;
  bool ShellRefreshNeeded = false;  // a registry statement on HKEY_CLASSES_ROOT ran
};

}  // namespace tovak
