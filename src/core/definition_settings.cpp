/*
 * Reads the setting sections of an expanded definition file into InstallerState, in one of two
 * passes. FindSections stores each section's 1-based start and end line numbers, and ReadSettings
 * relies on those ranges. ReadSettings sets defaults and reads PROGRAMINFO. It then blanks
 * "<UPGRADEFOLDER>" lines when no older version was found, and reads PREREQUISITES, GUI, the three
 * message blocks and MISCELLANEOUS. Pass 0 stops there and is the only pass that reads GUITYPE.
 * Pass 1 also requires NAME, derives the program id and uninstaller name, and reads the
 * disclaimer, the run lists and publisher info. Failures are thrown as DefinitionProblem, and
 * warnings are returned.
 */
#include "core/definition_settings.h"

#include "core/definition_file.h"
#include "core/language_text.h"
#include "core/miscellaneous_section.h"
#include "core/setting_lines.h"
#include "core/setting_values.h"
#include "core/text_case.h"
#include "core/text_helpers.h"

namespace tovak {
namespace {

// Added on pass 1 when UNINSTALLSUPPORT is not 1 and the type is not Patch. It is either returned
// or attached to a DefinitionProblem thrown by MISCELLANEOUS.
const wchar_t kNoUninstallerWarning[] =
    L"WARNING: No uninstall program was detected in this setup package.  This means that you will be unable to "
    L"uninstall this program if you choose to install it.";
// ReadPublisherInfo clears any publisher or support URL containing either placeholder, compared
// case-insensitively.
const wchar_t kPublisherUrlPlaceholder[] = L"www.yourcompany.example";
const wchar_t kSupportUrlPlaceholder[] = L"support.yourcompany.example";

// Drops one leading backslash but leaves a double one whole, so "\bin\a.exe" becomes "bin\a.exe"
// while "\\srv\a.exe" and the empty string are returned unchanged.
std::wstring WithoutOneLeadingBackslash(const std::wstring& s) {
  return (s.size() >= 1 && s[0] == L'\\' && !(s.size() >= 2 && s[1] == L'\\')) ? s.substr(1) : s;
}

// Resets the fields before each pass. GUITYPE is reset only on pass 0, because only pass 0 reads
// it, so pass 1 keeps pass 0's result. Pass 1 turns animation on by default only for CLASSIC when
// AnimationOff is not set.
void SetDefaults(int pass, InstallerState& s) {
  s.TYPE = ProgramType::Application;
  if (pass == 0) s.GUITYPE = L"AUTO";
  s.PROGRAMSCHECKVISIBLE = s.DESKTOPCHECKVISIBLE = s.PROGRAMSCHECKVALUE = s.DESKTOPCHECKVALUE = true;
  s.STARTMENUCHECKVALUE = true;
  s.STARTMENUCHECKVISIBLE = false;
  s.USELANGUAGE = 0;
  s.AnimationWanted = pass == 1 && s.GUITYPE == L"CLASSIC" && !s.AnimationOff;
  s.SHOWPROGRESSBAR = s.SHOWTASKPROGRESSBAR = true;
  s.HIRESOLUTIONSCALE = 1;
  s.UPGRADEFOLDERMODE = 1;
  s.UPGRADEREMOVEOFB = true;
  s.UNINSTALLSUPPORT = 1;
  s.ADMINBYNONADMIN = 1;
  s.ADMINBYNONADMINBACKUP = 3;
  s.NOLIMITOS = false;
  s.DISABLELANGUAGE.clear();
  s.UninstallerName.clear();
  s.OpenProgramChecked = s.OpenReadmeChecked = true;
  s.KEEPLOGFILE = s.SHOWSUCCESSFUL = s.FORCESHELLUPDATE = true;
  s.ALLOWINSTALLFILEMOVES = 30;
  s.AUTOKEEPEXTRAFILES = 0;
  s.PROVIDEDURLMAIN = L"https://requirements.tovak.example/main.txt";
  s.PROVIDEDURLACCESS = L"https://requirements.tovak.example/access.txt";
  s.PROVIDEDURLWEBROOT = L"https://requirements.tovak.example/";
  s.PROVIDEDURLACCESSWEBROOT = L"https://requirements.tovak.example/access/";
}

// Maps a TYPE keyword, ignoring case and blanks. Unknown text keeps `current`, so a bad TYPE line
// leaves Application or an earlier TYPE line's result. APPWITHUPGRADE becomes UpgradeOnly when
// HasSwitch finds /UO in the switch text.
ProgramType TypeFromValue(const std::wstring& value, const std::wstring& switchText, ProgramType current) {
  std::wstring v = ToUpper(TrimBlanks(value));
  if (v == L"PATCH") return ProgramType::Patch;
  if (v == L"APPLICATION") return ProgramType::Application;
  if (v == L"APPWITHUPGRADE")
    return HasSwitch(switchText, L"/UO") ? ProgramType::UpgradeOnly : ProgramType::ApplicationWithUpgradeSupport;
  if (v == L"UPGRADEONLY") return ProgramType::UpgradeOnly;
  return current;
}

// Splits an UPGRADETHIS value at "<RUN>", found case-insensitively, and skips the tag's 5
// characters. For example, "C:\App <run> \tool.exe" gives target "C:\App" and run "tool.exe".
// Without the tag, the run part is empty.
UpgradeTarget UpgradeTargetFromValue(const std::wstring& value) {
  std::size_t run = ToUpper(value).find(L"<RUN>");
  if (run == std::wstring::npos) return {TrimBlanks(value), std::wstring()};
  return {TrimBlanks(value.substr(0, run)), WithoutOneLeadingBackslash(TrimBlanks(value.substr(run + 5)))};
}

// UpgradeTargets is cleared first so the second pass does not add every target again. PATCHTHIS
// adds a target with an empty run part. VERSION keeps one leading blank, so "VERSION: 2.0" stores
// " 2.0", and a blank value stores nothing.
void ReadProgramInfo(InstallerState& s, const std::vector<std::wstring>& lines) {
  s.UpgradeTargets.clear();
  const std::vector<Key> keys = {
      // The name and version name folders, keys and the log: the blank usually
      // written after the colon is not part of them.
      {L"NAME:", true, [&](const std::wstring& v) { s.NAME = TrimBlanks(v); }},
      {L"VERSION:", true, [&](const std::wstring& v) { s.VERSION = TrimBlanks(v).empty() ? std::wstring() : L" " + TrimBlanks(v); }},
      {L"INITIALFOLDER:", false, [&](const std::wstring& v) { s.INITIALFOLDER = TrimBlanks(v); }},
      {L"INITIALBASEPATH:", false, [&](const std::wstring& v) { s.INITIALBASEPATH = TrimBlanks(v); }},
      {L"UNINSTALLSUPPORT:", false, [&](const std::wstring& v) { s.UNINSTALLSUPPORT = ValueInteger(v); }},
      {L"TYPE:", false, [&](const std::wstring& v) { s.TYPE = TypeFromValue(v, s.SwitchText, s.TYPE); }},
      {L"PATCHINFO:", false, [&](const std::wstring& v) { s.PATCHINFO = v; }},
      {L"PATCHTHIS:", false, [&](const std::wstring& v) { s.UpgradeTargets.push_back({TrimBlanks(v), {}}); }},
      {L"UPGRADETHIS:", false, [&](const std::wstring& v) { s.UpgradeTargets.push_back(UpgradeTargetFromValue(v)); }},
      {L"PATCHNOUNINSTALLLINK:", false, FlagInto(s.PATCHNOUNINSTALLLINK)},
      {L"UPGRADEFORCECOPY:", false, FlagInto(s.UPGRADEFORCECOPY)},
      {L"UPGRADELEAVEOLD:", false, FlagInto(s.UPGRADELEAVEOLD)},
      {L"UPGRADELEAVEOLDREGISTRY:", false, FlagInto(s.UPGRADELEAVEOLDREGISTRY)},
      {L"UPGRADEREMOVEOFB:", false, FlagInto(s.UPGRADEREMOVEOFB)},
      {L"UPGRADEFOLDERMODE:", false, [&](const std::wstring& v) {
         // Any mode outside 1 to 3, such as 0 or 7, falls back to 1.
         long long mode = ValueInteger(v);
         s.UPGRADEFOLDERMODE = (mode >= 1 && mode <= 3) ? mode : 1;
       }},
      {L"INSTALLAS64BIT:", false, [&](const std::wstring& v) {
         // Turning INSTALLAS64BIT on also turns PROCESSREGISTRYAS64BIT on, while turning it off
         // leaves that flag as it was.
         s.INSTALLAS64BIT = ValueFlag(v);
         if (s.INSTALLAS64BIT) s.PROCESSREGISTRYAS64BIT = true;
       }},
      {L"PROCESSREGISTRYAS64BIT:", false, FlagInto(s.PROCESSREGISTRYAS64BIT)},
      {L"PATCH5XFORMATFLAG:", false, FlagInto(s.PATCH5XFORMATFLAG)},
      {L"LONGPATHINSTALL:", false, FlagInto(s.LONGPATHINSTALL)},
  };
  ForEachLine(s.ProgramInfo, lines, [&](const std::wstring& line) { ApplyKeys(line, keys); });
  s.UpgradeTargetCount = static_cast<int>(s.UpgradeTargets.size());
  // The type as read is kept before any later change to TYPE.
  s.OriginalType = s.TYPE;
  // For a patch in the 5.x format, the version text becomes the name, trimmed so its leading blank
  // goes, and the version is emptied.
  if (s.PATCH5XFORMATFLAG && s.TYPE == ProgramType::Patch) {
    s.NAME = TrimBlanks(s.VERSION);
    s.VERSION.clear();
  }
}


// Passes when any one of the unit letters appears anywhere in the value, so "512M" passes and
// "512" throws a message-box problem.
void CheckSizeUnit(const std::wstring& value, const wchar_t* units, const wchar_t* message) {
  for (const wchar_t* u = units; *u; ++u)
    if (value.find(*u) != std::wstring::npos) return;
  throw DefinitionProblem(message, true);
}

// Splits a REGISTRY condition at "<VALUE>", "<TYPE>" and "<IF>", skipping the tag lengths 7, 6 and
// 4. Each part runs to the nearest later tag and is not trimmed. For example,
// "HKLM\Soft<VALUE>Ver<IF>=2" gives key "HKLM\Soft", value "Ver" and condition "=2". Without
// "<VALUE>", the whole text is the key and any type or condition is ignored.
RegistryCondition RegistryConditionFromValue(const std::wstring& value) {
  RegistryCondition c;
  std::wstring upper = ToUpper(value);
  std::size_t v = upper.find(L"<VALUE>"), t = upper.find(L"<TYPE>"), i = upper.find(L"<IF>");
  auto part = [&](std::size_t from) {  // up to the next tag or the end, not trimmed
    std::size_t to = value.size();
    for (std::size_t tag : {v, t, i})
      if (tag != std::wstring::npos && tag >= from && tag < to) to = tag;
    return value.substr(from, to - from);
  };
  if (v == std::wstring::npos) {
    c.key = value;
    return c;
  }
  c.key = part(0);
  c.hasValue = true;
  c.valueName = part(v + 7);
  if (t != std::wstring::npos) c.type = part(t + 6);
  if (i != std::wstring::npos) {
    c.hasCondition = true;
    c.condition = part(i + 4);
  }
  return c;
}

// Keeps at most 20 entries and silently drops the rest.
void AddLimited(std::vector<std::wstring>& list, const std::wstring& value) {
  if (list.size() < 20) list.push_back(TrimBlanks(value));
}

// One CUSTOMPREREQUISITE block: from its opening line to the first
// "/CUSTOMPREREQUISITE" within 100 lines. Returns the closing line's index.
std::size_t ReadCustomPrerequisite(InstallerState& s, const std::vector<std::wstring>& lines, std::size_t open,
                                   const SettingsContext& context) {
  // The block must close within 100 lines of its opening line, or reading stops with a message
  // box.
  std::size_t close = FindClosingLine(lines, open, L"/CUSTOMPREREQUISITE", 100);
  if (close == kNoClosingLine)
    throw DefinitionProblem(L"TOVAKSET.DAT ERROR: You are missing a closing /CUSTOMPREREQUISITE line in the "
                            L"<PREREQUISITES> section.", true);
  CustomPrerequisite p;
  // The block's name comes from its own opening line, which the key loop below never sees.
  FindKey(lines[open], L"CUSTOMPREREQUISITE:", false, p.name);
  const std::vector<Key> keys = {
      {L"REQUIRES:", true, [&](const std::wstring& v) { AddLimited(p.requires_, v); }},
      {L"FILE:", true, [&](const std::wstring& v) { AddLimited(p.files, v); }},
      {L"RUNCHECKEXE:", true, [&](const std::wstring& v) { AddLimited(p.runCheckExes, v); }},
      {L"REGISTRY:", false, [&](const std::wstring& v) {
         if (p.registry.size() < 20) p.registry.push_back(RegistryConditionFromValue(v));
       }},
      {L"MODETOUSE:", false, NumberInto(p.modeToUse)},       {L"SPECIALFLAG:", false, NumberInto(p.specialFlag)},
      {L"REGISTRYVIEW:", false, NumberInto(p.registryView)}, {L"SYSFOLDERMODE:", false, NumberInto(p.sysFolderMode)},
      {L"ACTIONTOTAKE:", false, NumberInto(p.actionToTake)},
      {L"IULONGERWAIT:", false, [&](const std::wstring& v) { p.iuLongerWait = ValueFlag(v); }},
      {L"RUNFILENOW:", false, [&](const std::wstring& v) { p.runFileNow = ValueFlag(v); }},
      {L"NOINSTALLOS:", false, TrimmedInto(p.noInstallOs)},     {L"IUNAME:", false, TrimmedInto(p.iuName)},
      {L"IUNAME64:", false, TrimmedInto(p.iuName64)},           {L"IUFILE:", false, TrimmedInto(p.iuFile)},
      {L"WEBPAGE:", false, TrimmedInto(p.webPage)},             {L"WEBPAGE64:", false, TrimmedInto(p.webPage64)},
      {L"RUNFILE:", false, TrimmedInto(p.runFile)},             {L"RUNFILE64:", false, TrimmedInto(p.runFile64)},
  };
  // An "IFCONDITION:" line with a non-empty Windows list that does not match this system skips the
  // key lines up to the next "/IFCONDITION". Conditions do not nest, so the first closing line
  // ends the skip, and an empty list skips nothing.
  bool skipping = false;
  for (std::size_t n = open + 1; n < close; ++n) {
    std::wstring upper = ToUpper(TrimBlanks(lines[n]));
    if (StartsWith(upper, L"IFCONDITION:")) {
      std::wstring list = WindowsConditionList(upper.substr(12));
      skipping = !list.empty() && !context.windowsMatches(list);
      continue;
    }
    if (upper.find(L"/IFCONDITION") != std::wstring::npos) {
      skipping = false;
      continue;
    }
    // The keys get the original line, so values keep their case even though the tests above use
    // the uppercased copy.
    if (!skipping) ApplyKeys(lines[n], keys);
  }
  // A block is stored only once its closing line was found, so a failed block adds nothing.
  s.CustomPrerequisites.push_back(p);
  // The caller sets its index to this closing line, and its own increment then resumes after the
  // block.
  return close;
}

// Retired keys throw as soon as their line is seen, pointing the author to the v6.0 changes.
void ReadPrerequisites(InstallerState& s, const std::vector<std::wstring>& lines, const SettingsContext& context) {
  s.CustomPrerequisites.clear();
  auto retired = [](const wchar_t* name) {
    return [name](const std::wstring&) {
      throw DefinitionProblem(std::wstring(name) + L" is no longer supported in Tovak Setup. Its functionality is "
                              L"implemented elsewhere. Please read the Version Changes section of Tovak Setup Help for v6.0.",
                              true);
    };
  };
  const std::vector<Key> keys = {
      {L"BYPASSADMINCHECK:", false, FlagInto(s.BYPASSADMINCHECK)},
      {L"ALLOWNONADMIN:", false, NumberInto(s.ALLOWNONADMIN)},
      {L"ADMINBYNONADMIN:", false, NumberInto(s.ADMINBYNONADMIN)},
      {L"ADMINBYNONADMINBACKUP:", false, NumberInto(s.ADMINBYNONADMINBACKUP)},
      {L"TREATADMINASNONADMIN:", false, FlagInto(s.TREATADMINASNONADMIN)},
      {L"REQUIRESELEVATEDADMIN:", false, FlagInto(s.REQUIRESELEVATEDADMIN)},
      {L"NOINSTALLOS:", false, TrimmedInto(s.NOINSTALLOS)},
      {L"PROVIDEDURLMAIN:", false, TrimmedInto(s.PROVIDEDURLMAIN)},
      {L"PROVIDEDURLACCESS:", false, TrimmedInto(s.PROVIDEDURLACCESS)},
      {L"PROVIDEDURLWEBROOT:", false, TrimmedInto(s.PROVIDEDURLWEBROOT)},
      {L"PROVIDEDURLACCESSWEBROOT:", false, TrimmedInto(s.PROVIDEDURLACCESSWEBROOT)},
      {L"HD:", false, [&](const std::wstring& v) {
         s.HD = ToUpper(TrimBlanks(v));
         CheckSizeUnit(s.HD, L"BKMG", L"HD: setting must specify B,K,M, or G (for bytes, kilobytes, megabytes, gigabytes) after number");
       }},
      {L"RAM:", false, [&](const std::wstring& v) {
         s.RAM = ToUpper(TrimBlanks(v));
         CheckSizeUnit(s.RAM, L"BKMG", L"RAM: setting must specify B,K,M, or G (for bytes, kilobytes, megabytes, gigabytes) after number");
       }},
      {L"CPU:", false, [&](const std::wstring& v) {
         s.CPU = ToUpper(TrimBlanks(v));
         CheckSizeUnit(s.CPU, L"MG", L"CPU: setting must specify M or G (for megahertz or gigahertz) after number");
       }},
      {L"CPUCOUNT:", false, NumberInto(s.CPUCOUNT)},
      {L"VIDEORES:", false, [&](const std::wstring& v) {
         std::wstring upper = ToUpper(v);
         std::size_t x = upper.find(L'X');
         if (x == std::wstring::npos) throw DefinitionProblem(L"VIDEORES: setting must be in format like 800x600, etc.", true);
         s.VIDEORESWIDTH = ValueInteger(TrimBlanks(upper.substr(0, x)));
         s.VIDEORESHEIGHT = ValueInteger(TrimBlanks(upper.substr(x + 1)));
       }},
      {L"VIDEOBIT:", false, NumberInto(s.VIDEOBIT)},
      {L"NOLIMITOS:", false, FlagInto(s.NOLIMITOS)},
      {L"DOTNETVERSION:", false, retired(L"DOTNETVERSION")},
      {L"IEVERSION:", false, retired(L"IEVERSION")},
      {L"FLASHOCXVERSION:", false, retired(L"FLASHOCXVERSION")},
  };
  const SectionRange& r = s.Prerequisites;
  if (!r.found()) return;
  // Start and end are 1-based tag lines, so index `start` is the first line after the opening tag
  // and the loop stops before index end-1. For example, start 3 and end 8 read indices 3 to 6.
  for (std::size_t n = static_cast<std::size_t>(r.start); n + 1 < static_cast<std::size_t>(r.end) && n < lines.size(); ++n) {
    try {
      if (ContainsNoCase(lines[n], L"CUSTOMPREREQUISITE:")) {
        n = ReadCustomPrerequisite(s, lines, n, context);
        continue;
      }
      ApplyKeys(lines[n], keys);
      // Checked after every line, so an invalid ADMINBYNONADMINBACKUP fails at the line that set
      // it. The default of 3 passes.
      long long backup = s.ADMINBYNONADMINBACKUP;
      if (backup != 0 && backup != 2 && backup != 3)
        throw DefinitionProblem(L"Tovakset.dat error: The ADMINBYNONADMINBACKUP setting can only be a 0, 2, or 3. "
                                L"See help for further info.", true);
    } catch (DefinitionProblem& p) {
      // Adds the 1-based line number unless the problem already has one. A failure inside a custom
      // block reports the CUSTOMPREREQUISITE line, because `n` is still the opening index then.
      p.SetLineIfUnknown(static_cast<int>(n) + 1);
      throw;
    }
  }
}

// "CHOOSE" gives kLanguageChoose, and any other text goes to LanguageOfKeyword.
int LanguageFromValue(const std::wstring& value) {
  std::wstring v = ToUpper(TrimBlanks(value));
  if (v == L"CHOOSE") return kLanguageChoose;
  return LanguageOfKeyword(v);
}

// "WIZARD" becomes "WIZARD1". WIZARD4 to WIZARD6 are kept as the wizard look while GUITYPE becomes
// "WIZARD3". Any other value is stored as is with no look.
void ReadGuiType(InstallerState& s, const std::wstring& value) {
  std::wstring v = ToUpper(TrimBlanks(value));
  s.WizardLook.clear();
  if (v == L"WIZARD") v = L"WIZARD1";
  if (v == L"WIZARD4" || v == L"WIZARD5" || v == L"WIZARD6") {
    s.WizardLook = v;
    v = L"WIZARD3";
  }
  s.GUITYPE = v;
}

// Uppercases the path and joins it to the source folder with exactly one backslash, so "img\a.bmp"
// becomes SourceFolder + "\IMG\A.BMP". A blank value stays empty.
std::wstring ImagePath(const InstallerState& s, const std::wstring& value) {
  std::wstring v = ToUpper(TrimBlanks(value));
  if (v.empty()) return v;
  return s.SourceFolder + (v[0] == L'\\' ? L"" : L"\\") + v;
}

void ReadGui(int pass, InstallerState& s, const std::vector<std::wstring>& lines, const SettingsContext& context) {
  std::vector<Key> keys = {
      {L"WIZARDLEFTIMAGE:", false, [&](const std::wstring& v) { s.WIZARDLEFTIMAGE = ImagePath(s, v); }},
      {L"WIZARDSMALLIMAGE:", false, [&](const std::wstring& v) { s.WIZARDSMALLIMAGE = ImagePath(s, v); }},
      {L"PROGRAMSCHECKVISIBLE:", false, FlagInto(s.PROGRAMSCHECKVISIBLE)},
      {L"PROGRAMSCHECKVALUE:", false, FlagInto(s.PROGRAMSCHECKVALUE)},
      {L"DESKTOPCHECKVISIBLE:", false, FlagInto(s.DESKTOPCHECKVISIBLE)},
      {L"DESKTOPCHECKVALUE:", false, FlagInto(s.DESKTOPCHECKVALUE)},
      {L"STARTMENUCHECKVISIBLE:", false, FlagInto(s.STARTMENUCHECKVISIBLE)},
      {L"STARTMENUCHECKVALUE:", false, FlagInto(s.STARTMENUCHECKVALUE)},
      {L"SHOWLINKCHANGEOPTION:", false, FlagInto(s.SHOWLINKCHANGEOPTION)},
      {L"SHOWWELCOME:", false, FlagInto(s.SHOWWELCOME)},
      {L"WELCOMEVERSION:", false, FlagInto(s.WELCOMEVERSION)},
      {L"HIRESOLUTIONSCALE:", false, [&](const std::wstring& v) { s.HIRESOLUTIONSCALE = ValueInteger(v); }},
      {L"USELANGUAGE:", false, [&](const std::wstring& v) { s.USELANGUAGE = LanguageFromValue(v); }},
      {L"SHOWANIMATION:", false, [&](const std::wstring& v) {
         // Only a trimmed "1" turns animation on, and AnimationOff leaves the earlier choice
         // untouched.
         if (!s.AnimationOff) s.AnimationWanted = TrimBlanks(v) == L"1";
       }},
      {L"SHOWPROGRESSBAR:", false, FlagInto(s.SHOWPROGRESSBAR)},
      {L"FORCEOLDPROGRESSBAR:", false, FlagInto(s.FORCEOLDPROGRESSBAR)},
      {L"SHOWTASKPROGRESSBAR:", false, FlagInto(s.SHOWTASKPROGRESSBAR)},
      {L"DISABLELANGUAGE:", false, TextInto(s.DISABLELANGUAGE)},
      {L"MSGONFOLDERCHANGE:", false, TextInto(s.MSGONFOLDERCHANGE)},
      {L"MSGONSTARTUP:", false, TextInto(s.MSGONSTARTUP)},
      {L"MSGONSUCCESSEND:", false, TextInto(s.MSGONSUCCESSEND)},
  };
  if (pass == 0) keys.push_back({L"GUITYPE:", false, [&](const std::wstring& v) { ReadGuiType(s, v); }});
  ForEachLine(s.Gui, lines, [&](const std::wstring& line) { ApplyKeys(line, keys); });
  // AUTO is settled by the Windows version. Above major version 5, minor 0 picks WIZARD6 and any
  // other minor picks WIZARD4, so 6.1 gives WIZARD4 and 10.0 gives WIZARD6. Older systems get no
  // look, and GUITYPE becomes WIZARD3 in every case.
  if (pass == 0 && s.GUITYPE == L"AUTO") {
    s.WizardLook = context.windowsMajor > 5 ? (context.windowsMinor != 0 ? L"WIZARD4" : L"WIZARD6") : L"";
    s.GUITYPE = L"WIZARD3";
  }
}

// A message block rebuilt from its start line up to the line before its end line.
void ReadMessageBlock(const SectionRange& r, const wchar_t* key, const std::vector<std::wstring>& lines,
                      std::wstring& field) {
  if (!r.found() || r.end <= r.start || r.end - 1 > static_cast<int>(lines.size())) return;
  std::wstring value;
  FindKey(lines[r.start - 1], key, false, value);
  std::wstring text = TrimBlanks(value);
  for (int n = r.start + 1; n <= r.end - 1; ++n) text += L"\r\n" + TrimBlanks(lines[n - 1]);
  field = text;
}

// DisclaimerType stays -1 when no DISCLAIMERTYPE line exists. Lines without "<USE>" build the
// text, each ending in CRLF. "<USE>" lines name a file, which DEFAULT stores in slot 29 and a
// language with a nonzero LanguageOfKeyword number stores in that slot.
void ReadDisclaimer(InstallerState& s, const std::vector<std::wstring>& lines) {
  s.DisclaimerType = -1;
  s.DisclaimerText.clear();
  ForEachLine(s.Disclaimer, lines, [&](const std::wstring& line) {
    std::wstring value;
    if (FindKey(line, L"DISCLAIMERTYPE:", false, value)) {
      s.DisclaimerType = ValueInteger(value);
      return;
    }
    std::size_t use = ToUpper(line).find(L"<USE>");
    if (use == std::wstring::npos) {
      s.DisclaimerText += TrimBlanks(line) + L"\r\n";
      return;
    }
    std::wstring language = ToUpper(line.substr(0, use)), file = line.substr(use + 5);
    if (language == L"DEFAULT") s.DisclaimerFiles[29] = file;
    if (const int number = LanguageOfKeyword(language)) s.DisclaimerFiles[static_cast<std::size_t>(number)] = file;
  });
}

// The command ends at whichever of "<NOWAIT>" or "<NARUNASNA>" comes first, and std::min of a
// position and npos picks the position. For example, "\setup.exe /q <NOWAIT>" gives "setup.exe /q"
// with no waiting. Blank lines add nothing to either list.
void ReadRunPrograms(InstallerState& s, const std::vector<std::wstring>& lines) {
  s.RunProgramItems.clear();
  ForEachLine(s.RunPrograms, lines, [&](const std::wstring& line) {
    std::wstring trimmed = TrimBlanks(line), upper = ToUpper(trimmed);
    if (trimmed.empty()) return;
    RunProgramItem item;
    std::size_t noWait = upper.find(L"<NOWAIT>"), asUser = upper.find(L"<NARUNASNA>");
    item.wait = noWait == std::wstring::npos;
    item.runAsNonAdmin = asUser != std::wstring::npos;
    item.command = WithoutOneLeadingBackslash(TrimBlanks(trimmed.substr(0, std::min(noWait, asUser))));
    s.RunProgramItems.push_back(item);
  });
  s.UninstallRunLines.clear();
  ForEachLine(s.UninstallRunPrograms, lines, [&](const std::wstring& line) {
    if (!TrimBlanks(line).empty()) s.UninstallRunLines.push_back(TrimBlanks(line));
  });
}

void ReadPublisherInfo(InstallerState& s, const std::vector<std::wstring>& lines) {
  const std::vector<Key> keys = {
      {L"PUBLISHER:", false, [&](const std::wstring& v) {
         const std::wstring publisher = TrimBlanks(v), upper = ToUpper(publisher);
         // The sample publisher names "Somebody" and "My Company", in any case, are treated as no
         // publisher.
         s.PUBLISHER = (upper == L"SOMEBODY" || upper == L"MY COMPANY") ? std::wstring() : publisher;
       }},
      {L"PUBLISHERURL:", false, [&](const std::wstring& v) { s.PUBLISHERURL = TrimBlanks(v); }},
      {L"SUPPORTURL:", false, [&](const std::wstring& v) { s.SUPPORTURL = TrimBlanks(v); }},
  };
  ForEachLine(s.PublisherInfo, lines, [&](const std::wstring& line) { ApplyKeys(line, keys); });
  for (std::wstring* url : {&s.PUBLISHERURL, &s.SUPPORTURL}) {
    std::wstring upper = ToUpper(*url);
    if (upper.find(ToUpper(kPublisherUrlPlaceholder)) != std::wstring::npos ||
        upper.find(ToUpper(kSupportUrlPlaceholder)) != std::wstring::npos)
      url->clear();
  }
}

}  // namespace

// Thrown by FindSections to the notice window rather than a message box.
const wchar_t kMissingSectionsMessage[] =
    L"Setup Error: The Setup definition file is missing the <PROGRAMINFO> and/or <INSTALL> sections.  Setup aborted.";
const wchar_t kMissingNameMessage[] =
    L"Tovakset.dat error: You are missing the required NAME statement in the <PROGRAMINFO> section.";
const wchar_t kMissingValuesMessage[] =
    L"Setup Error: The Setup definition file is missing some of the values it needs. Setup aborted.";

// Removes blanks and the listed punctuation and keeps every other character, so "My App 2.0!"
// gives "MyApp20" and the uninstaller is named "Uninstall-MyApp20.exe".
std::wstring MakeProgramId(const std::wstring& name) {
  static const std::wstring kDropped = L" .<>{}[]()!@#$%^&*;:,?/\\'+~`\"";
  std::wstring id;
  for (wchar_t c : name)
    if (kDropped.find(c) == std::wstring::npos) id += c;
  return id;
}

// Every range is cleared first so no earlier file's lines survive. Each trimmed, uppercased line
// is then tested for every start and end tag as a substring, and the last matching line wins.
// Ranges hold 1-based line numbers. Only PROGRAMINFO and INSTALL are required.
void FindSections(InstallerState& s, const std::vector<std::wstring>& lines) {
  struct Tag {
    SectionRange& range;
    const wchar_t* start;
    const wchar_t* end;
  };
  Tag tags[] = {{s.PublisherInfo, L"<PUBLISHERINFO>", L"</PUBLISHERINFO>"},
                {s.ProgramInfo, L"<PROGRAMINFO>", L"</PROGRAMINFO>"},
                {s.Gui, L"<GUI>", L"</GUI>"},
                {s.UpgradeFiles, L"<UPGRADEFILES>", L"</UPGRADEFILES>"},
                {s.Install, L"<INSTALL>", L"</INSTALL>"},
                {s.Links, L"<LINKS>", L"</LINKS>"},
                {s.Registry, L"<REGISTRY>", L"</REGISTRY>"},
                {s.UninstallFiles, L"<UNINSTALLFILES>", L"</UNINSTALLFILES>"},
                {s.UninstallRegistry, L"<UNINSTALLREGISTRY>", L"</UNINSTALLREGISTRY>"},
                {s.Disclaimer, L"<DISCLAIMER>", L"</DISCLAIMER>"},
                {s.Miscellaneous, L"<MISCELLANEOUS>", L"</MISCELLANEOUS>"},
                {s.RunPrograms, L"<RUNPROGRAMS>", L"</RUNPROGRAMS>"},
                {s.UninstallRunPrograms, L"<UNINSTALLRUNPROGRAMS>", L"</UNINSTALLRUNPROGRAMS>"},
                {s.Prerequisites, L"<PREREQUISITES>", L"</PREREQUISITES>"},
                {s.MsgOnStartupBlock, L"MSGONSTARTUP:", L"/ENDMSGONSTARTUP"},
                {s.MsgOnFolderChangeBlock, L"MSGONFOLDERCHANGE:", L"/ENDMSGONFOLDERCHANGE"},
                {s.MsgOnSuccessEndBlock, L"MSGONSUCCESSEND:", L"/ENDMSGONSUCCESSEND"}};
  for (auto& t : tags) t.range = SectionRange();
  for (std::size_t n = 0; n < lines.size(); ++n) {
    std::wstring upper = ToUpper(TrimBlanks(lines[n]));
    for (auto& t : tags) {
      if (upper.find(t.start) != std::wstring::npos) t.range.start = static_cast<int>(n + 1);
      if (upper.find(t.end) != std::wstring::npos) t.range.end = static_cast<int>(n + 1);
    }
  }
  if (!s.ProgramInfo.found() || !s.Install.found()) throw DefinitionProblem(kMissingSectionsMessage, false);
}

}  // namespace tovak

namespace tovak {

// Pass 0 returns after MISCELLANEOUS with no warnings. Pass 1 returns the no-uninstaller warning
// when it applies.
std::vector<std::wstring> ReadSettings(int pass, InstallerState& s, std::vector<std::wstring>& lines,
                                       const SettingsContext& context) {
  std::vector<std::wstring> warnings;
  SetDefaults(pass, s);
  ReadProgramInfo(s, lines);
  s.uiMode = UiModeFromSwitches(s.SwitchText);
  // The upgrade-folder lines are blanked in PREREQUISITES and GUI before those sections are read,
  // so their keys never see them.
  if (s.UpgradeNotFound) {
    BlankUpgradeFolderLines(s.Prerequisites, lines);
    BlankUpgradeFolderLines(s.Gui, lines);
  }
  ReadPrerequisites(s, lines, context);
  ReadGui(pass, s, lines, context);
  ReadMessageBlock(s.MsgOnStartupBlock, L"MSGONSTARTUP:", lines, s.MSGONSTARTUP);
  ReadMessageBlock(s.MsgOnFolderChangeBlock, L"MSGONFOLDERCHANGE:", lines, s.MSGONFOLDERCHANGE);
  ReadMessageBlock(s.MsgOnSuccessEndBlock, L"MSGONSUCCESSEND:", lines, s.MSGONSUCCESSEND);
  // A random source given by the caller is used, and otherwise a clock-seeded one.
  const std::function<double()> randomFraction =
      context.randomFraction ? context.randomFraction : ClockSeededFraction();
  if (pass == 0) {
    ReadMiscellaneous(0, s, lines, randomFraction);
    return warnings;
  }
  // NAME is required only on pass 1, and a blank value counts as missing.
  if (TrimBlanks(s.NAME).empty()) throw DefinitionProblem(kMissingNameMessage, false);
  s.ProgramId = MakeProgramId(s.NAME);
  // Only UNINSTALLSUPPORT 1 names an uninstaller, and any other value leaves the name empty.
  s.UninstallerName = s.UNINSTALLSUPPORT == 1 ? L"Uninstall-" + s.ProgramId + L".exe" : std::wstring();
  if (s.UNINSTALLSUPPORT != 1 && s.TYPE != ProgramType::Patch) warnings.push_back(kNoUninstallerWarning);
  try {
    ReadMiscellaneous(1, s, lines, randomFraction);
  } catch (DefinitionProblem& p) {
    // The warning comes before the error on screen, so it must not be lost with the throw.
    p.warningsBefore = warnings;
    throw;
  }
  ReadDisclaimer(s, lines);
  ReadRunPrograms(s, lines);
  ReadPublisherInfo(s, lines);
  return warnings;
}

}  // namespace tovak
