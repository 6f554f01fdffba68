/*
 * Carries out Setup's endings. It writes the return-error file, builds FatalConditions from
 * definition problems and fixed texts, and ReportFatal routes a condition either to a window or to
 * that file while setting NoticeText and ExitCode. It also lists Setup's temporary files and
 * deletes them.
 */
#include "engine/setup/setup_exit.h"

#include "core/language_text.h"

namespace tovak {

const wchar_t kReturnErrorFile[] = L"\\tovakreturnerror.dat";

void WriteReturnError(UnicodeFile& files, const std::wstring& tempFolder, const std::wstring& text) {
  // Any NumberedError from opening or writing is swallowed, so the file may not exist afterwards.
  try {
    SlotGuard slot(files);
    files.OpenForOutput(tempFolder + kReturnErrorFile, slot.Number(), kCpDefault, false);
    files.WriteText(slot.Number(), text);
  } catch (const NumberedError&) {
  }
}

FatalCondition FatalFromProblem(const DefinitionProblem& problem) {
  FatalCondition fatal;
  fatal.text = problem.message();
  fatal.exitCode = problem.exitCode();
  fatal.messageBox = problem.errorBox();
  fatal.caption = problem.caption();
  fatal.warningsBefore = problem.warningsBefore;
  return fatal;
}

void ReportFatal(InstallerState& state, const FatalCondition& fatal, SetupNotices& notices, UnicodeFile& files,
                 const std::wstring& tempFolder, RunLog* log) {
  // Silent mode always reports through the file; Passive mode does so only when the condition sets
  // quietWhenPassive.
  const bool silent =
      state.uiMode == UiMode::Silent || (fatal.quietWhenPassive && state.uiMode == UiMode::Passive);
  // The warnings come before the condition, each in its own notice; when silent, they go to the
  // log if one is given and are otherwise lost.
  for (const auto& warning : fatal.warningsBefore) {
    if (!silent) {
      notices.ShowNotice(warning);
    } else if (log) {
      log->Line(warning);
    }
  }
  // NoticeText is set in every mode, including silent ones where nothing is shown.
  state.NoticeText = fatal.text;
  if (silent) {
    // The file takes the short text when there is one, because the user-facing text can end with a
    // click instruction.
    WriteReturnError(files, tempFolder, fatal.shortText.empty() ? fatal.text : fatal.shortText);
  } else if (fatal.messageBox) {
    notices.ShowMessageBox(fatal.text, fatal.caption);
  } else {
    notices.ShowNotice(fatal.text);
  }
  // ExitCode is set only after any window has been dismissed.
  state.ExitCode = fatal.exitCode;
}

std::vector<std::wstring> SetupTemporaryFiles(const std::wstring& tempFolder, const std::wstring& uninstallerName,
                                              const std::wstring& userTempFolder) {
  std::vector<std::wstring> paths;
  for (const wchar_t* name : {L"\\TOVAKTICA5.GIF", L"\\TovakAnimSupport.exe", L"\\TOVAKIU.EXE", L"\\TOVAKTEMP.GIF"})
    paths.push_back(tempFolder + name);
  // The uninstaller's copy, prefixed "S-" (e.g. "unins.exe" becomes "S-unins.exe"), is listed only
  // when its name is known.
  if (!uninstallerName.empty()) paths.push_back(tempFolder + L"\\S-" + uninstallerName);
  for (const wchar_t* name : {L"\\Tovak-SetACL.exe", L"\\tovakun-if.dat", L"\\tovakun-cf.dat"})
    paths.push_back(tempFolder + name);
  // The user's temp folder is searched only for its copy of the ACL tool, and only when that
  // folder is known.
  if (!userTempFolder.empty()) paths.push_back(userTempFolder + L"\\Tovak-SetACL.exe");
  paths.push_back(tempFolder + L"\\tovakiuinterproc.dat");
  return paths;
}

void DeleteSetupTemporaryFiles(UnicodeFile& files, const std::vector<std::wstring>& paths) {
  // Deletion is attempted for every path in list order; this returns nothing about which files
  // were removed.
  for (const auto& path : paths) files.DeleteFileLong(path, true);
}

FatalCondition InstallError(int languageBase) {
  FatalCondition fatal;
  fatal.text = LanguageText(languageBase, 37);
  fatal.shortText = L"An error occurred while trying to install.";
  fatal.exitCode = exit_code::kCritical;
  return fatal;
}

FatalCondition UninstallerNotWritten() {
  const std::wstring text =
      L"ERROR: The uninstaller could not be located to be written for the install. The install cannot continue. "
      L"This is potentially a sign that some security software has incorrectly blocked the uninstaller - you may "
      L"wish to try disabling any such software and then trying to install again.";
  FatalCondition fatal;
  // Only the user's text gets the closing sentence; the short text for the return-error file stays
  // without it.
  fatal.text = text + L" When you click OK, Setup will end.";
  fatal.shortText = text;
  fatal.exitCode = exit_code::kCritical;
  return fatal;
}

}  // namespace tovak
