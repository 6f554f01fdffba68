#include "core/macros.h"

#include <cwchar>
#include <functional>

#include "core/text_case.h"
#include "core/text_helpers.h"

namespace tovak {

const wchar_t kFolderNotFound[] = L"<FOLDERNOTFOUND>";

namespace {

constexpr std::size_t kNone = std::wstring::npos;

// A macro that a step's scan found: where it begins and ends (one past its
// last character) in the line, and the text that takes its place.
struct Found {
  std::size_t start = 0, end = 0;
  std::wstring value;
};
// Finds the first macro of a step at or after a position; false when there is none.
using Finder = std::function<bool(std::size_t from, Found& found)>;

// The line with every macro the finder finds replaced, from left to right.
// Each search starts behind the previous macro, and a macro ends behind the
// position its search began at, so the scan moves forward at every macro and
// ends at the end of the line whatever the values hold.
std::wstring RewriteForward(const std::wstring& line, const Finder& next) {
  std::wstring out;
  std::size_t copied = 0;
  Found found;
  while (copied < line.size() && next(copied, found) && found.start >= copied && found.end > found.start) {
    out.append(line, copied, found.start - copied);
    out += found.value;
    copied = found.end;
  }
  if (copied < line.size()) out.append(line, copied, kNone);
  return out;
}

std::wstring Digits(int value, int width) {
  wchar_t text[16];
  std::swprintf(text, 16, L"%0*d", width, value);
  return text;
}

std::wstring DateText(const MacroFacts& f, bool standard) {
  if (standard) return Digits(f.year, 4) + L"-" + Digits(f.month, 2) + L"-" + Digits(f.day, 2);
  return Digits(f.month, 2) + L"-" + Digits(f.day, 2) + L"-" + Digits(f.year, 4);
}

std::wstring TimeText(const MacroFacts& f, const wchar_t* separator) {
  return Digits(f.hour, 2) + separator + Digits(f.minute, 2) + separator + Digits(f.second, 2);
}

// "<ROOTDRIVE>": the Windows drive, with its root backslash when nothing but blanks follows the macro.
std::wstring ExpandRootDrive(const std::wstring& line, const MacroFacts& facts) {
  static const std::wstring kMacro = L"<ROOTDRIVE>";
  const std::wstring drive = facts.windowsFolder.substr(0, 1) + L":";
  const std::wstring upper = ToUpper(line);
  return RewriteForward(line, [&](std::size_t from, Found& found) {
    found.start = upper.find(kMacro, from);
    if (found.start == kNone) return false;
    found.end = found.start + kMacro.size();
    found.value = TrimBlanks(line.substr(found.end)).empty() ? drive + L"\\" : drive;
    return true;
  });
}

std::wstring ExpandSimpleMacros(const std::wstring& line, bool exempt, const MacroFacts& facts, bool& used) {
  std::wstring text = line;
  for (const wchar_t* machineWide : {L"<WINDOWSFOLDER>", L"<SYSTEMFOLDER>"}) {
    if (!exempt && Contains(ToUpper(text), machineWide)) used = true;
  }
  const std::pair<const wchar_t*, std::wstring> simple[] = {
      {L"<WINDOWSFOLDER>", facts.windowsFolder},
      {L"<SYSTEMFOLDER>", facts.systemFolder},
      {L"<FUNCTION:DATE>", DateText(facts, false)},
      {L"<FUNCTION:DATESTD>", DateText(facts, true)},
      {L"<FUNCTION:TIME>", TimeText(facts, L":")},
      {L"<FUNCTION:TIMESTD>", TimeText(facts, L":")},
      {L"<FUNCTION:TIMESTD2>", TimeText(facts, L".")},
      {L"<CURRENTUSER>", facts.currentUser},
  };
  for (const auto& [macro, value] : simple) text = ReplaceMacro(text, macro, value);
  return ExpandRootDrive(text, facts);
}

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// The all-users folders a per-user install's shortcuts take from the user instead.
int UsersOwnFolder(int csidl) {
  static const std::pair<int, int> kOwn[] = {{0x19, 0x00}, {0x16, 0x0B}, {0x17, 0x02}, {0x18, 0x07},
                                             {0x1F, 0x06}, {0x2E, 0x05}, {0x2D, 0x15}, {0x23, 0x1A}};
  for (const auto& [allUsers, own] : kOwn) {
    if (csidl == allUsers) return own;
  }
  return csidl;
}

// "<&H" hex-digits ">" from `at` in the upper-cased line: its number (-1 when
// too large for a folder number) and its end; false when the text there is
// not such a macro.
bool ReadFolderNumber(const std::wstring& upper, std::size_t at, int& number, std::size_t& end) {
  constexpr long kLargest = 0xFFFF;
  long value = 0;
  std::size_t i = at + 3;
  for (; i < upper.size() && HexDigit(upper[i]) >= 0; ++i) {
    if (value <= kLargest) value = value * 16 + HexDigit(upper[i]);
  }
  if (i == at + 3 || i >= upper.size() || upper[i] != L'>') return false;
  number = value > kLargest ? -1 : static_cast<int>(value);
  end = i + 1;
  return true;
}

std::wstring ExpandFolderNumbers(const std::wstring& line, bool exempt, const MacroFacts& facts, MacroValues& values,
                                 bool& used) {
  const std::wstring upper = ToUpper(line);
  const bool userShortcut = facts.perUserInstall && Contains(upper, L"<LOCATION>");
  return RewriteForward(line, [&](std::size_t from, Found& found) {
    for (std::size_t at = upper.find(L"<&H", from); at != kNone; at = upper.find(L"<&H", at + 3)) {
      if (upper.compare(at, 4, L"<&H%") == 0) return false;  // the numbers after it stay as they are
      int number = 0;
      if (!ReadFolderNumber(upper, at, number, found.end)) continue;
      FolderMacroValue value = values.FolderNumber(userShortcut ? UsersOwnFolder(number) : number);
      if (value.unwritableForUser && !exempt) used = true;
      found.start = at;
      found.value = value.text;
      return true;
    }
    return false;
  });
}

// "PATH\KEY\NAME" after the root name (HKEY_LOCAL_MACHINE when none is named).
void SplitRegistryPath(const std::wstring& path, MacroRoot& root, std::wstring& key, std::wstring& name) {
  static const std::pair<const wchar_t*, MacroRoot> kRoots[] = {{L"HKEY_LOCAL_MACHINE", MacroRoot::LocalMachine},
                                                                {L"HKEY_CURRENT_USER", MacroRoot::CurrentUser},
                                                                {L"HKEY_CLASSES_ROOT", MacroRoot::ClassesRoot},
                                                                {L"HKEY_USERS", MacroRoot::Users}};
  const std::wstring upper = ToUpper(path);
  root = MacroRoot::LocalMachine;
  std::wstring rest = path;
  for (const auto& [rootName, rootValue] : kRoots) {
    std::size_t at = upper.find(rootName);
    if (at == kNone) continue;
    root = rootValue;
    std::size_t after = at + std::wcslen(rootName) + 1;  // and its separator
    rest = after < path.size() ? path.substr(after) : std::wstring();
    break;
  }
  rest = TrimBlanks(rest);
  std::size_t slash = rest.rfind(L'\\');
  key = slash == kNone ? rest : rest.substr(0, slash);
  name = slash == kNone ? std::wstring() : rest.substr(slash + 1);
}

// "%SystemRoot%\x" becomes "<%SystemRoot%>\x" for the variable step.
std::wstring WithVariableMacro(const std::wstring& text) {
  std::size_t first = text.find(L'%');
  std::size_t second = first == kNone ? kNone : text.find(L'%', first + 1);
  if (second == kNone) return text;
  return text.substr(0, first) + L"<%" + text.substr(first + 1, second - first - 1) + L"%>" + text.substr(second + 1);
}

std::wstring RegistryMacroValue(const std::wstring& body, MacroValues& values) {
  std::size_t bar = body.find(L'|');
  MacroRoot root;
  std::wstring key, name, text;
  SplitRegistryPath(body.substr(0, bar), root, key, name);
  if (values.RegistryText(root, key, name, text) && !TrimBlanks(text).empty()) return WithVariableMacro(text);
  return bar != kNone ? body.substr(bar + 1) : kFolderNotFound;
}

std::wstring ExpandRegistryMacros(const std::wstring& line, MacroValues& values) {
  static const std::wstring kOpener = L"<REGVAL:";
  const std::wstring upper = ToUpper(line);
  return RewriteForward(line, [&](std::size_t from, Found& found) {
    found.start = upper.find(kOpener, from);
    if (found.start == kNone) return false;
    std::size_t close = line.find(L'>', found.start + kOpener.size());
    if (close == kNone) return false;  // no opener after this one has its end either
    found.end = close + 1;
    found.value = RegistryMacroValue(line.substr(found.start + kOpener.size(), close - found.start - kOpener.size()),
                                     values);
    return true;
  });
}

std::wstring VariableValue(const std::wstring& name, const MacroFacts& facts, MacroValues& values) {
  std::wstring value = values.Environment(name);
  if (TrimBlanks(value).empty() && facts.beforeVista && ToUpper(name) == L"PUBLIC")
    value = values.Environment(L"ALLUSERSPROFILE");
  return TrimBlanks(value).empty() ? kFolderNotFound : value;
}

std::wstring ExpandVariables(const std::wstring& line, const MacroFacts& facts, MacroValues& values) {
  const std::wstring upper = ToUpper(line);
  return RewriteForward(line, [&](std::size_t from, Found& found) {
    std::size_t plain = upper.find(L"<%", from), numbered = upper.find(L"<&H%", from);
    found.start = plain < numbered ? plain : numbered;
    if (found.start == kNone) return false;
    std::size_t nameStart = found.start + (plain < numbered ? 2 : 4);
    std::size_t close = upper.find(L"%>", nameStart);
    if (close == kNone) return false;  // no opener after this one has its end either
    found.end = close + 2;
    found.value = VariableValue(line.substr(nameStart, close - nameStart), facts, values);
    return true;
  });
}

}  // namespace

std::wstring ReplaceMacro(const std::wstring& text, const std::wstring& macro, const std::wstring& value) {
  const std::wstring upper = ToUpper(text);
  const std::wstring upperMacro = ToUpper(macro);
  if (upperMacro.empty() || upper.find(upperMacro) == kNone) return text;
  return RewriteForward(text, [&](std::size_t from, Found& found) {
    found.start = upper.find(upperMacro, from);
    if (found.start == kNone) return false;
    found.end = found.start + upperMacro.size();
    found.value = value;
    return true;
  });
}

std::wstring ExpandMacroLine(const std::wstring& line, bool exempt, const MacroFacts& facts, MacroValues& values,
                             bool& systemFolderMacroUsed) {
  std::wstring text = ExpandSimpleMacros(line, exempt, facts, systemFolderMacroUsed);
  text = ExpandFolderNumbers(text, exempt, facts, values, systemFolderMacroUsed);
  text = ExpandRegistryMacros(text, values);
  return ExpandVariables(text, facts, values);
}

void ExpandMacroLines(std::vector<std::wstring>& lines, const MacroFacts& facts, MacroValues& values,
                      bool& systemFolderMacroUsed) {
  bool inPrerequisites = false, inMiscellaneous = false;
  for (std::wstring& line : lines) {
    const std::wstring upper = ToUpper(line);
    if (Contains(upper, L"<PREREQUISITES>")) inPrerequisites = true;
    if (Contains(upper, L"</PREREQUISITES>")) inPrerequisites = false;
    if (Contains(upper, L"<MISCELLANEOUS>")) inMiscellaneous = true;
    if (Contains(upper, L"</MISCELLANEOUS>")) inMiscellaneous = false;
    if (line.find(L'<') == kNone) continue;  // every macro begins with one
    line = ExpandMacroLine(line, inPrerequisites || inMiscellaneous, facts, values, systemFolderMacroUsed);
  }
}

namespace {

void ReplaceInRecords(InstallerState& s, const std::wstring& macro, const std::wstring& value) {
  auto replace = [&](std::wstring& text) { text = ReplaceMacro(text, macro, value); };
  for (InstallFileItem& item : s.InstallFileItems) replace(item.TargetPath);
  for (UpgradeFileItem& item : s.UpgradeFileItems) {
    replace(item.SourcePath);
    replace(item.TargetPath);
  }
  for (LinkItem& link : s.LinkItems) {
    replace(link.Target);
    replace(link.Location);  // a shortcut placed in the program folder
    replace(link.Arguments);
    replace(link.IconFile);
  }
  for (RunProgramItem& program : s.RunProgramItems) replace(program.command);
  for (std::wstring& line : s.UninstallRunLines) replace(line);
  for (RegistryStatement& statement : s.DeleteValueStatements) replace(statement.ValueName);
  for (RegistryStatement& statement : s.SetValueStatements) {
    replace(statement.ValueName);
    replace(statement.Data);
    if (statement.Condition) replace(*statement.Condition);
    replace(statement.UsingFile);
  }
  for (std::wstring& path : s.KeepFileList) replace(path);
  for (std::wstring& line : s.UninstallFileLines) replace(line);
  for (std::wstring& line : s.UninstallRegistryStatements) replace(line);
  for (TaskItem& task : s.TaskItems) replace(task.text);
  for (AclItem& acl : s.AclItems) replace(acl.object);
  replace(s.OPENPROGRAM);
  replace(s.OPENREADME);
  replace(s.ARPICON);
}

}  // namespace

void ReplaceProgramPathMacros(InstallerState& state, bool windows64) {
  ReplaceInRecords(state, L"<PROGRAMFOLDER>", state.InstallFolder);
  if (!state.OldVersionFolder.empty()) ReplaceInRecords(state, L"<UPGRADEFOLDER>", state.OldVersionFolder);
  if (!state.AccessFolder.empty()) ReplaceInRecords(state, L"<ACCESSFOLDER>", state.AccessFolder);
  // The uninstaller reads these markers to find the system folder of the right width.
  for (std::wstring& line : state.UninstallFileLines) {
    line = ReplaceMacro(line, L"<SYSTEMFOLDER64BIT>", L"<64BIT>" + state.SystemFolder);
    line = ReplaceMacro(line, L"<SYSTEMFOLDER32BIT>", L"<32BIT>" + state.SystemFolder);
  }
  // A 32-bit program reaches the 64-bit system folder through "Sysnative"
  // unless the permission tool runs as a 64-bit program.
  const bool sysnative = windows64 && !state.ACLFORCE64USE && !(state.INSTALLAS64BIT && state.PROCESSREGISTRYAS64BIT);
  const std::wstring system64 = sysnative ? state.WindowsFolder + L"\\Sysnative" : state.SystemFolder;
  const std::wstring system32 = windows64 ? state.SystemFolder32 : state.SystemFolder;
  for (AclItem& acl : state.AclItems) {
    acl.object = ReplaceMacro(acl.object, L"<SYSTEMFOLDER64BIT>", system64);
    acl.object = ReplaceMacro(acl.object, L"<SYSTEMFOLDER32BIT>", system32);
  }
}

}  // namespace tovak
