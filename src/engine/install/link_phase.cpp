/*
 * Creates each package link in turn through one LinkPhase object that runs once. ProcessLink
 * resolves an uninstaller target, checks the target and the location, builds the folder and hands
 * the file name to PlaceLink. PlaceLink writes the file with WriteLink or, when a file of that
 * name already exists, asks IsOurs whether to record it. A failure of a single link only
 * increments errors_, and Run reports those failures once through Tell. A NumberedError thrown
 * anywhere ends the loop and is reported instead, and result_ collects the recorded and created
 * files that Run returns.
 */
#include "engine/install/link_phase.h"

#include "core/language_text.h"
#include "core/paths.h"
#include "core/text_case.h"
#include "core/text_codec.h"
#include "core/text_helpers.h"
#include "core/uninstall_definition.h"
#include "core/version_spec.h"
#include "engine/install/links.h"
#include "engine/install/uninstall_records.h"
#include "services/desktop_user_scope.h"

namespace tovak {

namespace {

// Language text numbers passed to LanguageText: one for the end-of-phase notice, one for the
// notice after a thrown error.
constexpr int kLinkErrorsText = 38, kLinkFailureText = 39;
// Window show commands a link file can carry; ShowCommand passes through only the maximized and
// minimized values.
constexpr int kShowNormal = 1, kShowMaximized = 3, kShowMinimized = 7;
// Target or icon text that TakeUninstaller replaces with the installed uninstaller, compared
// without regard to case after trimming.
const wchar_t kUninstallProgram[] = L"<UNINSTALLPROGRAM>";

bool IsWebAddress(const std::wstring& target) {
  const std::wstring text = TrimBlanks(target);
  return StartsWithNoCase(text, L"HTTP") || StartsWithNoCase(text, L"WWW.");
}

// A link file stores the normal window as SW_SHOWNORMAL, the only "normal" it knows.
int ShowCommand(const std::wstring& windowState) {
  // LeadingNumber reads the number at the start of the text: "3" gives maximized, "7" minimized,
  // and anything else, such as "5", "2" or an empty string, falls back to kShowNormal.
  const long long state = LeadingNumber(windowState);
  return state == kShowMaximized || state == kShowMinimized ? static_cast<int>(state) : kShowNormal;
}

// Keeps references to the caller's objects, which must outlive Run; its own state is only errors_
// and result_.
class LinkPhase {
 public:
  LinkPhase(InstallerState& state, platform::Machine& machine, Services& services, SetupNotices& notices,
            const LinkPhaseParts& parts)
      : state_(state), machine_(machine), services_(services), notices_(notices), parts_(parts) {}

  // Links are processed in the order of state_.LinkItems. The counted-errors notice is shown only
  // if the loop completes, because a NumberedError skips ReportErrors and goes to ReportFailure.
  // Other exception types are not caught here.
  LinkPhaseResult Run() {
    Line(L" - BEGIN Processing Links");
    try {
      for (const LinkItem& link : state_.LinkItems) ProcessLink(link);
      if (errors_ > 0) ReportErrors();
    } catch (const NumberedError& error) {
      ReportFailure(error);
    }
    Line(L" - END Processing Links");
    return result_;
  }

 private:
  void Line(const std::wstring& text) { services_.log.Line(text); }
  // Install folder without a trailing backslash, so appending "\\" gives exactly one separator;
  // Uninstaller and IsOurs both build on this form.
  std::wstring ProgramFolder() const { return StripTrailingBackslash(state_.InstallFolder); }
  std::wstring Uninstaller() const { return ProgramFolder() + L"\\" + state_.UninstallerName; }

  void ProcessLink(LinkItem link);
  bool TakeUninstaller(LinkItem& link);
  bool Suppressed(const LinkKeyword* keyword, const std::wstring& location) const;
  std::wstring LinkFolder(const LinkKeyword* keyword, const std::wstring& location, const std::wstring& subfolder);
  std::wstring KeywordFolder(const LinkKeyword& keyword);
  void PlaceLink(const LinkItem& link, const std::wstring& file, bool web);
  void WriteLink(const LinkItem& link, const std::wstring& file, bool web);
  bool IsOurs(const std::wstring& file, bool web);
  bool ListedByEarlierUninstallFile(const std::wstring& file);
  void ReportErrors();
  void ReportFailure(const NumberedError& error);
  void Tell(int textNumber, bool evenWhenSilent);

  InstallerState& state_;
  platform::Machine& machine_;
  Services& services_;
  SetupNotices& notices_;
  const LinkPhaseParts& parts_;
  LinkPhaseResult result_;
  // Count of links that failed or collided; only whether it is above zero matters, for the single
  // notice at the end.
  int errors_ = 0;
};

// link is taken by value so that TakeUninstaller can rewrite its target, arguments and icon
// without changing state_.LinkItems. The substitution must come before IsWebAddress and the
// existence check, since "<UNINSTALLPROGRAM>" is not a path.
void LinkPhase::ProcessLink(LinkItem link) {
  Line(L"");
  Line(L" - Processing link: " + link.Name + L"<TO>" + link.Target);
  if (!TakeUninstaller(link)) return;
  const bool web = IsWebAddress(link.Target);
  if (!web && !services_.files.FileExists(link.Target)) {
    Line(L" - ERROR: Link path is not valid - link not created");
    ++errors_;
    return;
  }
  Line(L" - Preparing to create link");
  if (!link.Arguments.empty()) Line(L" - Link arguments: " + link.Arguments);
  std::wstring subfolder;
  // FindLinkKeyword also fills subfolder with the text after the keyword: "DesktopUser\\Tools"
  // gives the DESKTOPUSER entry and "\\Tools".
  const LinkKeyword* keyword = FindLinkKeyword(link.Location, &subfolder);
  Line(keyword ? std::wstring(L" - Link is for ") + keyword->logName : L" - Link is for non-predefined/<&Hx> location");
  // A suppressed link is not counted as an error, since the user chose to leave it out.
  if (Suppressed(keyword, link.Location)) {
    Line(L" - Link not created because the user chose not to allow links to this location");
    return;
  }
  // Checked after suppression, so a user's opt-out still wins; otherwise a location holding this
  // marker counts as a failed link.
  if (ContainsNoCase(link.Location, L"<FOLDERNOTFOUND>")) {
    Line(L" - Link not created because the special folder code (i.e. <&Hx> ) location couldn't be located on this "
         L"computer");
    ++errors_;
    return;
  }
  // createFolder records new folder levels for the uninstaller and may raise; a NumberedError from
  // it ends the remaining links through Run's catch.
  const std::wstring folder = LinkFolder(keyword, link.Location, subfolder);
  if (!services_.files.FolderExists(folder)) {
    Line(L" - Folder does not exist so creating it: " + folder);
    parts_.createFolder(folder);
  }
  // Example: folder "C:\\Users\\Me\\Desktop\\" and name "App" give
  // "C:\\Users\\Me\\Desktop\\App.lnk", or "App.url" for a web target.
  PlaceLink(link, StripTrailingBackslash(folder) + L"\\" + link.Name + (web ? L".url" : L".lnk"), web);
}

// The uninstall link starts the uninstaller on this install's uninstall
// definition file; false when the package has no uninstaller to start.
bool LinkPhase::TakeUninstaller(LinkItem& link) {
  // Only an exact match after trimming counts, so "<UNINSTALLPROGRAM> /x" is treated as an
  // ordinary path.
  if (EqualsNoCase(TrimBlanks(link.Target), kUninstallProgram)) {
    Line(L" - Link item points to the Uninstall program");
    if (state_.UNINSTALLSUPPORT != 1) {
      Line(L" - Uninstall support is not enabled so we can't create this link");
      return false;
    }
    // UninstallFilePath without a number names this install's definition file, which becomes the
    // argument; the uninstaller path then still has to pass ProcessLink's FileExists check.
    link.Target = Uninstaller();
    link.Arguments = UninstallFilePath(state_);
  }
  if (EqualsNoCase(TrimBlanks(link.IconFile), kUninstallProgram)) {
    link.IconFile = Uninstaller();
    // The icon substitution does not depend on the target, so any link may show the uninstaller's
    // first icon; WindowState "5" is neither 3 nor 7, so ShowCommand turns it into kShowNormal.
    link.IconIndex = L"0";
    link.WindowState = L"5";
  }
  return true;
}

// A window option suppresses links only when the window offers it and the
// user (or the package's default) cleared it.
bool LinkPhase::Suppressed(const LinkKeyword* keyword, const std::wstring& location) const {
  // Each flag is true only when the window showed that check box and it is unticked; a hidden box
  // never suppresses anything.
  const bool desktop = state_.DESKTOPCHECKVISIBLE && !state_.DESKTOPCHECKVALUE;
  const bool startMenu = state_.STARTMENUCHECKVISIBLE && !state_.STARTMENUCHECKVALUE;
  const bool programs = state_.PROGRAMSCHECKVISIBLE && !state_.PROGRAMSCHECKVALUE;
  if (keyword) {
    switch (keyword->option) {
      case LinkOption::Desktop: return desktop;
      case LinkOption::StartMenu: return startMenu;
      case LinkOption::Programs: return programs;
      // Startup keywords have no check box, so their links are never suppressed.
      case LinkOption::Never: return false;
    }
  }
  // Locations without a keyword are matched by their text. "...\\Start Menu\\Programs\\X" follows
  // only the Programs box, and "...\\Start Menu\\X" follows the Start menu box. Any path
  // containing "DESKTOP" follows the desktop box.
  const bool inStartMenu = ContainsNoCase(location, L"START MENU");
  const bool inPrograms = inStartMenu && ContainsNoCase(location, L"PROGRAMS");
  return (inStartMenu && !inPrograms && startMenu) || (inPrograms && programs) ||
         (ContainsNoCase(location, L"DESKTOP") && desktop);
}

// The keyword's folder, the program group for the Programs keywords, then the subfolder.
std::wstring LinkPhase::LinkFolder(const LinkKeyword* keyword, const std::wstring& location,
                                   const std::wstring& subfolder) {
  // A location without a keyword is itself the folder path, trimmed.
  if (!keyword) return TrimBlanks(location);
  std::wstring folder = StripTrailingBackslash(KeywordFolder(*keyword));
  // The program group name is NAME and VERSION joined with nothing between them: "MyApp" and "
  // 2.0" give "\\MyApp 2.0".
  if (keyword->option == LinkOption::Programs) folder += L"\\" + state_.NAME + state_.VERSION;
  const std::wstring below = TrimBlanks(subfolder);
  // A subfolder of just "\\" is kept, leaving a trailing backslash that ProcessLink strips before
  // adding the file name. Any other subfolder loses its trailing backslash, and an empty one adds
  // nothing.
  return folder + (below == L"\\" ? below : StripTrailingBackslash(below));
}

std::wstring LinkPhase::KeywordFolder(const LinkKeyword& keyword) {
  // The scope is given the desktop user only when ImpersonateUser is set, and its lifetime covers
  // both shell folder lookups below.
  DesktopUserScope asUser(state_.ImpersonateUser ? parts_.desktopUser : nullptr, services_.log);
  std::wstring folder = machine_.system.SpecialFolder(keyword.csidl);
  // For all users' keywords an empty shell answer falls back to the user's folder; user keywords
  // carry -1 and skip this step.
  if (folder.empty() && keyword.userCsidl >= 0) folder = machine_.system.SpecialFolder(keyword.userCsidl);
  // Last resort: the legacy path under the Windows folder, e.g. "C:\\Windows" plus "\\Start
  // Menu\\Programs".
  return folder.empty() ? StripTrailingBackslash(state_.WindowsFolder) + keyword.legacy : folder;
}

void LinkPhase::PlaceLink(const LinkItem& link, const std::wstring& file, bool web) {
  // An existing file counts as an error even when it is this program's. In that case it is
  // recorded for the uninstaller but never added to CreatedFiles, so a rollback leaves it in
  // place.
  if (services_.files.FileExists(file)) {
    Line(L" - Link cannot be created because a link with the same name already exists");
    ++errors_;
    if (IsOurs(file, web)) {
      result_.RecordedFiles.push_back(file);
    } else {
      Line(L" - The existing link is not one of this program's, so the uninstaller will leave it in place");
    }
    return;
  }
  if (link.NoUac)
    Line(L" - Note: <NOUAC> links cannot start their program through a task in this Setup yet, so this link "
         L"starts its target directly (i.e. the <NOUAC> tag has no effect)");
  Line(L" - Ready to create link");
  WriteLink(link, file, web);
  // Success is judged by the file being there afterwards, not by anything WriteLink returns.
  if (services_.files.FileExists(file)) {
    Line(L" - Link created successfully");
    result_.CreatedFiles.push_back(file);
  } else {
    Line(L" - ERROR: The link was supposed to be created, but an error occurred and it was not.");
    ++errors_;
  }
  // The intended file is recorded for the uninstaller even when writing it failed.
  result_.RecordedFiles.push_back(file);
}

void LinkPhase::WriteLink(const LinkItem& link, const std::wstring& file, bool web) {
  if (web) {
    // Web links get the trimmed address and the icon fields as given, and only they set the shell
    // refresh flag.
    WriteInternetShortcut(services_.files, file, TrimBlanks(link.Target), link.IconFile, link.IconIndex);
    state_.ShellRefreshNeeded = true;
    return;
  }
  platform::ShellLink shellLink;
  shellLink.target = link.Target;
  // The working folder is the folder part of the target path.
  shellLink.workingFolder = SplitFolderAndName(link.Target).folder;
  shellLink.arguments = link.Arguments;
  shellLink.iconFile = link.IconFile;
  shellLink.iconIndex = static_cast<int>(LeadingNumber(link.IconIndex));
  shellLink.description = link.Name;
  shellLink.showCommand = ShowCommand(link.WindowState);
  machine_.shell.CreateShellLink(file, shellLink);
}

// A link of the same name is this program's when it starts something in the
// program folder, or when an earlier install into this folder recorded it.
bool LinkPhase::IsOurs(const std::wstring& file, bool web) {
  // A shell link is judged first by its stored target. A web link, or a shell link that cannot be
  // read or points elsewhere, falls through to the earlier uninstall files. The prefix includes
  // "\\", so "C:\\App2\\x.exe" does not match the program folder "C:\\App".
  platform::ShellLink existing;
  if (!web && machine_.shell.ReadShellLink(file, existing) &&
      StartsWithNoCase(existing.target, ProgramFolder() + L"\\"))
    return true;
  return ListedByEarlierUninstallFile(file);
}

bool LinkPhase::ListedByEarlierUninstallFile(const std::wstring& file) {
  // Reads the earlier uninstall definition files numbered from 0 up to, not including,
  // UninstallFileNumber; with 0 none is read and the link is not ours. Entries are compared
  // trimmed and without regard to case.
  for (int number = 0; number < state_.UninstallFileNumber; ++number) {
    int codePage = 0;
    bool bom = false;
    const std::wstring text =
        services_.files.GetContents(UninstallFilePath(state_, number), codePage, kCpDefault, bom);
    for (const std::wstring& entry : ReadUninstallDefinition(SplitTextLines(text)).FileEntries)
      if (EqualsNoCase(TrimBlanks(entry), file)) return true;
  }
  return false;
}

void LinkPhase::ReportErrors() {
  Line(L"");
  Line(L" - An error occurred trying to set one or more links so show message to user and then continue");
  // In a silent install the notice goes to the log and the return-error file only for a patch or
  // upgrade run; otherwise the failures stay in the earlier log lines alone.
  const bool upgradeOrPatch = state_.TYPE == ProgramType::Patch || state_.OriginalType == ProgramType::Patch;
  Tell(kLinkErrorsText, upgradeOrPatch);
}

void LinkPhase::ReportFailure(const NumberedError& error) {
  Line(L"**MAJOR LINK ERROR ENCOUNTERED!**");
  Line(L"ERROR NUMBER: " + std::to_wstring(error.number()));
  Line(L"ERROR DESCRIPTION: " + error.description());
  Line(L"");
  Line(L" - Link processing suspended - Installation will now continue.");
  // A thrown error always reaches the user or, in a silent install, the return-error file.
  Tell(kLinkFailureText, true);
}

// No window may wait for a click in a silent install: what the user would
// have been told goes to the log and to the return-error file instead.
void LinkPhase::Tell(int textNumber, bool evenWhenSilent) {
  // NoticeText is stored in state_ in every mode, even when nothing is shown or written.
  state_.NoticeText = LanguageText(state_.Language, textNumber);
  if (state_.uiMode != UiMode::Silent) {
    notices_.ShowNotice(state_.NoticeText);
  } else if (evenWhenSilent) {
    Line(L" - " + state_.NoticeText);
    WriteReturnError(services_.files, machine_.system.TempFolder(), state_.NoticeText);
  }
}

}  // namespace

// A fresh LinkPhase per call, so errors_ and result_ start empty each time.
LinkPhaseResult CreateLinks(InstallerState& state, platform::Machine& machine, Services& services,
                            SetupNotices& notices, const LinkPhaseParts& parts) {
  return LinkPhase(state, machine, services, notices, parts).Run();
}

void WriteInternetShortcut(UnicodeFile& files, const std::wstring& path, const std::wstring& address,
                           const std::wstring& iconFile, const std::wstring& iconIndex) {
  std::wstring text = L"[InternetShortcut]\r\nURL=" + address + L"\r\n";
  if (!iconIndex.empty()) text += L"IconIndex=" + iconIndex + L"\r\n";
  if (!iconFile.empty()) text += L"IconFile=" + iconFile + L"\r\n";
  files.WriteWholeFile(path, text, files.OwnFileCodePage(text), true);
}

}  // namespace tovak
