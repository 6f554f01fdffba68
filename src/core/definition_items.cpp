/*
 * Fills the item lists of InstallerState from the numbered section lines: install files, upgrade
 * files, shortcuts, registry statements and the uninstall lines. ReadItems empties every list and
 * reads the sections in a fixed order through ForEachNumberedLine. A line that cannot be read ends
 * the whole read with a thrown DefinitionProblem carrying its line number, while a set-value
 * statement missing a part is only dropped and reported in the returned notices.
 */
#include "core/definition_items.h"

#include "core/definition_settings.h"
#include "core/install_item_text.h"
#include "core/installer_state.h"
#include "core/paths.h"
#include "core/setting_lines.h"
#include "core/setting_values.h"
#include "core/tagged_line.h"
#include "core/text_case.h"
#include "core/text_helpers.h"

namespace tovak {

const wchar_t kRecursiveUninstallMessage[] =
    L"Tovakset.dat error: You cannot use <RECURSIVE> in the <UNINSTALLFILES> section.";
const wchar_t kKeepFileMessage[] =
    L"Tovakset.dat error: You either specified too many KEEP: statements or tried to use a *.something wildcard on a "
    L"KEEP: item in <UNINSTALLFILES>. You are limited to 10 files to not be uninstalled and you cannot use wildcards "
    L"on any such statements.";
const wchar_t kRegistryStatementNotice[] =
    L"Install Error: One of the registry statements does not have a <VALUE> statement or does not have a <TO> "
    L"statement. Both of these are required. If you want to set the value data of a value to nothing, then leave "
    L"the text after the <TO> statement blank. Installation will now continue.";

namespace {

constexpr std::size_t npos = std::wstring::npos;

[[noreturn]] void Fail(const wchar_t* message, int line) {
  DefinitionProblem problem(message, false);
  problem.SetLineIfUnknown(line);
  throw problem;
}

template <class T>
void Append(std::vector<T>& list, T entry, int line) {
  // A full list ends the read with the missing-values message rather than dropping the entry.
  if (list.size() >= kItemListCapacity) Fail(kMissingValuesMessage, line);
  list.push_back(std::move(entry));
}

// The records keep 16-bit numbers: a number beyond them cannot be read.
int SmallInteger(const std::wstring& text, int line) {
  long long value = ValueInteger(text);
  // A value outside the 16-bit range, such as "40000", ends the read.
  if (value < -32768 || value > 32767) Fail(kMissingValuesMessage, line);
  return static_cast<int>(value);
}

// ---- INSTALL ----

struct InstallModes {
  int errorMode = 1;
  int overwriteMode = 0;
};

void ReadInstallModes(const std::wstring& line, int n, InstallModes& modes) {
  std::wstring value;
  if (FindKey(line, L"ERRORGENERATE:", false, value)) modes.errorMode = SmallInteger(value, n);
  if (FindKey(line, L"OVERWRITE:", false, value)) modes.overwriteMode = SmallInteger(value, n);
}

void ApplyFlags(const std::wstring& list, InstallFileItem& item) {
  // Flags are whole, case-insensitive entries of the comma list; unknown ones are ignored and a
  // later register entry replaces an earlier one. Attributes add up from -1 meaning none set:
  // "attribreadonly,attribhidden" gives 1 then 3, and attribnormal sets 0.
  for (const std::wstring& entry : SplitText(list, L',')) {
    auto is = [&entry](const wchar_t* name) { return EqualsNoCase(entry, name); };
    if (is(L"overwrite")) item.OverwriteMode = 1;
    else if (is(L"errorignore")) item.ErrorMode = 0;
    else if (is(L"registernone")) item.RegisterMode = 1;
    else if (is(L"register32")) item.RegisterMode = 2;
    else if (is(L"register64")) item.RegisterMode = 3;
    else if (is(L"register")) item.RegisterMode = 4;
    else if (is(L"noupgrade")) item.NoUpgradeState = 1;
    else if (is(L"attribreadonly")) item.Attributes = item.Attributes == -1 ? 1 : item.Attributes + 1;
    else if (is(L"attribhidden")) item.Attributes = item.Attributes == -1 ? 2 : item.Attributes + 2;
    else if (is(L"attribnormal")) item.Attributes = 0;
  }
}

// The source's name for completing a target: its last component without
// "<RECURSIVE>" and what follows, unless the name begins with the tag.
std::wstring CompletionName(const std::wstring& sourcePath) {
  const std::wstring name = SplitFolderAndName(sourcePath).name;
  std::size_t tag = FindNoCase(name, L"<RECURSIVE>");
  // "*.dll<RECURSIVE>" gives "*.dll"; a name that begins with the tag is kept whole.
  return tag == npos || tag == 0 ? name : name.substr(0, tag);
}

std::wstring CompleteTarget(const std::wstring& target, const std::wstring& sourcePath) {
  std::wstring name = CompletionName(sourcePath);
  std::size_t slash = target.rfind(L'\\');
  // A target with no backslash but with a tag such as "<PROGRAMFOLDER>" is a folder: the source
  // "bin\old.dll" makes it "<PROGRAMFOLDER>\old.dll".
  if (slash == npos && target.find(L'>') != npos) return target + L"\\" + name;
  std::wstring last = slash == npos ? target : target.substr(slash + 1);
  // A wildcard source into a target whose last part has none gets the pattern appended: "*.dll"
  // into "<PROGRAMFOLDER>\bin" gives "<PROGRAMFOLDER>\bin\*.dll"; any other target is kept as
  // written.
  if (IsWildcardSource(name) && !IsWildcardSource(last))
    return target + (!target.empty() && target.back() == L'\\' ? L"" : L"\\") + name;
  return target;
}

InstallFileItem MakeInstallItem(const InstallItemText& text, const InstallModes& modes, const InstallerState& state) {
  InstallFileItem item;
  item.SourcePath = state.SourceFolder + (!text.source.empty() && text.source[0] == L'\\' ? L"" : L"\\") + text.source;
  item.ErrorMode = ContainsNoCase(state.SwitchText, L"/NOERRORFILE") ? 0 : modes.errorMode;
  item.OverwriteMode = modes.overwriteMode;
  item.RegisterMode = text.registerMode;
  item.NoUpgradeState = text.noUpgrade ? 1 : 0;
  item.TargetPath = CompleteTarget(text.target, item.SourcePath);
  // The line's flags come last, so they override the modes of the section and of /NOERRORFILE.
  ApplyFlags(text.flags, item);
  return item;
}

void ReadInstall(InstallerState& state, const std::vector<std::wstring>& lines) {
  // modes lives outside the per-line call, so an ERRORGENERATE: or OVERWRITE: line holds for every
  // item after it until the next such line.
  InstallModes modes;
  bool first = true;
  ForEachNumberedLine(state.Install, lines, [&](int n, const std::wstring& line) {
    ReadInstallModes(line, n, modes);
    std::optional<InstallItemText> text = SplitInstallItem(line);
    if (!text) return;
    if (WildcardIntoSystemFolder(line, state.SystemFolder)) Fail(kSystemFolderWildcardMessage, n);
    // Only before the first item is an empty entry put ahead for a named uninstaller, even when
    // that first item is the updater item skipped below.
    if (first && !state.UninstallerName.empty()) {
      state.InstallFileItems.push_back(InstallFileItem());
      state.UninstallerItemIndex = 1;
    }
    first = false;
    if (IsInternetUpdaterItem(*text)) return;  // Setup places the update module itself
    Append(state.InstallFileItems, MakeInstallItem(*text, modes, state), n);
  });
  // A section with no items, or only the updater item and no uninstaller named, ends the read; the
  // line number is 0 as no single line is at fault.
  if (state.InstallFileItems.empty()) Fail(kMissingValuesMessage, 0);
}

// ---- UPGRADEFILES ----

void AddUpgradeItem(InstallerState& state, const std::wstring& line, int n) {
  if (WildcardIntoSystemFolder(line, state.SystemFolder)) Fail(kSystemFolderWildcardMessage, n);
  TaggedLine t(line);
  std::size_t to = t.Find(L"<TO>");
  UpgradeFileItem item;
  // Both parts are trimmed, so "data.dat <TO> data.dat" names the same file on both sides.
  item.SourcePath = t.Cut(0, to);
  item.TargetPath = t.Cut(EndOf(to, L"<TO>"));
  for (std::wstring* path : {&item.SourcePath, &item.TargetPath})
    if (!path->empty() && (*path)[0] == L'\\') path->erase(0, 1);
  Append(state.UpgradeFileItems, item, n);
}

void ReadUpgradeFiles(InstallerState& state, const std::vector<std::wstring>& lines, UpgradeSection& upgrade) {
  // Only when impersonating a user, with a raw upgrade section and NANOUPGRADEADMIN off, is each
  // line compared with the raw copy taken while the file was read.
  const bool secondAccount = state.ImpersonateUser && upgrade.count > 0 && !state.NANOUPGRADEADMIN;
  ForEachNumberedLine(state.UpgradeFiles, lines, [&](int n, const std::wstring& line) {
    if (!ContainsNoCase(line, L"<TO>")) return;
    AddUpgradeItem(state, line, n);
    if (!secondAccount) return;
    // Entry 1 is the line after the start tag, as is raw entry 1, so the two line up; a line past
    // the 999 stored raw lines has no partner. A differing raw line holding <TO> is added as well,
    // under the same line number.
    std::size_t entry = static_cast<std::size_t>(n - state.UpgradeFiles.start);  // 1-based
    if (entry > upgrade.lines.size()) return;
    const std::wstring& own = upgrade.lines[entry - 1];
    if (TrimBlanks(own) != TrimBlanks(line) && ContainsNoCase(own, L"<TO>")) AddUpgradeItem(state, own, n);
  });
  // The raw copy is freed once used, so a later ReadItems finds no partners.
  upgrade.lines.clear();
  upgrade.lines.shrink_to_fit();
}

// ---- LINKS ----

// The text after `tag` up to the next "<", or to the end of the line, trimmed.
std::wstring UpToNextTag(const TaggedLine& t, std::size_t begin) { return t.Cut(begin, t.upper.find(L'<', begin)); }

void ReadLinkOptions(const TaggedLine& t, LinkItem& link) {
  std::size_t args = t.Find(L"<ARGUMENTS>");
  if (args != npos) {
    std::size_t begin = EndOf(args, L"<ARGUMENTS>");
    // Arguments end at the first of <NOUAC>, <ICON> or <WINDOWSTATE> after them; the icon ends at
    // <WINDOWSTATE>.
    link.Arguments = t.Cut(begin, t.FindFirst({L"<NOUAC>", L"<ICON>", L"<WINDOWSTATE>"}, begin));
  }
  std::size_t icon = t.Find(L"<ICON>");
  if (icon != npos) {
    std::size_t begin = EndOf(icon, L"<ICON>");
    link.IconFile = t.Cut(begin, t.Find(L"<WINDOWSTATE>", begin));
  }
  std::size_t comma = link.IconFile.find(L',');
  // "shell32.dll,3" is split into the file "shell32.dll" and the index "3"; this also applies to
  // the default icon set by ReadLink.
  if (comma != npos) {
    std::size_t lt = link.IconFile.find(L'<', comma + 1);
    link.IconIndex = link.IconFile.substr(comma + 1, lt == npos ? npos : lt - comma - 1);
    link.IconFile.erase(comma);
  }
  std::size_t state = t.Find(L"<WINDOWSTATE>");
  if (state != npos) {
    // Only the first three letters count: "Maximized" gives "3", "Minimized" "7", anything else
    // "5".
    std::wstring word = ToUpper(UpToNextTag(t, EndOf(state, L"<WINDOWSTATE>"))).substr(0, 3);
    if (word == L"MAX") link.WindowState = L"3";
    else if (word == L"MIN") link.WindowState = L"7";
    else link.WindowState = L"5";
  }
}

std::optional<LinkItem> ReadLink(const std::wstring& line) {
  TaggedLine t(line);
  std::size_t location = t.Find(L"<LOCATION>"), name = t.Find(L"<NAME>");
  // Both tags are needed, <LOCATION> first; otherwise the line is no link and is dropped without a
  // problem.
  if (location == npos || name == npos || name < location) return std::nullopt;
  LinkItem link;
  link.Target = t.Cut(0, location);
  link.Location = t.Cut(EndOf(location, L"<LOCATION>"), name);
  link.Name = UpToNextTag(t, EndOf(name, L"<NAME>"));
  if (!StartsWithNoCase(link.Target, L"HTTP") && !StartsWithNoCase(link.Target, L"WWW.")) {
    link.IconFile = link.Target;
    link.IconIndex = L"0";
  }
  link.NoUac = t.Has(L"<NOUAC>");
  ReadLinkOptions(t, link);
  return link;
}

void ReadLinks(InstallerState& state, const std::vector<std::wstring>& lines) {
  ForEachNumberedLine(state.Links, lines, [&](int n, const std::wstring& line) {
    if (TrimBlanks(line).empty()) return;
    if (std::optional<LinkItem> link = ReadLink(line)) Append(state.LinkItems, *link, n);
  });
}

// ---- REGISTRY ----

struct RegistryReading {
  InstallerState& state;
  std::vector<std::wstring>& notices;
  int keeps = 0;
};

// Removes the "[KEEP]", "[64BIT]" and "[32BIT]" prefixes, in that order, from
// the start of the key text.
void TakePrefixes(RegistryStatement& s, RegistryReading& r) {
  auto take = [&s](const wchar_t* prefix) {
    if (!StartsWithNoCase(s.Key, prefix)) return false;
    s.Key = TrimBlanks(s.Key.substr(std::wstring(prefix).size()));
    return true;
  };
  // Prefixes are recognised only in this order: "[64BIT][KEEP]" leaves "[KEEP]" in the key. A
  // [KEEP] past kRegistryKeepLimit is still removed but sets no Keep, and with both view prefixes
  // 32 wins.
  if (take(L"[KEEP]") && ++r.keeps <= kRegistryKeepLimit) s.Keep = true;
  if (take(L"[64BIT]")) s.View = 64;
  if (take(L"[32BIT]")) s.View = 32;
}

std::wstring ValueNameOf(const std::wstring& text) { return EqualsNoCase(text, L"(DEFAULT)") ? std::wstring() : text; }

// The part of a set-value statement from `begin` to `end`; a part that would end before it begins cannot be read.
std::wstring Part(const TaggedLine& t, std::size_t begin, std::size_t end, int n) {
  if (end != npos && end < begin) Fail(kMissingValuesMessage, n);
  return t.Cut(begin, end);
}

// The "<IF>", "<USING>" and "<LINENUM>" parts; `to` is where "<TO>" stands.
void ReadSetValueCondition(const TaggedLine& t, std::size_t to, int n, RegistryStatement& s) {
  std::size_t cond = t.Find(L"<IF>"), use = t.Find(L"<USING>"), lineNum = t.Find(L"<LINENUM>");
  // <IF> counts only after <TO> and runs to <USING> when that follows it; the <USING> file runs to
  // a later <LINENUM>, its line being 1 without one.
  if (cond != npos && to != npos && cond > to)
    s.Condition = t.Cut(EndOf(cond, L"<IF>"), use != npos && use > cond ? use : npos);
  if (use == npos) return;
  bool numbered = lineNum != npos && lineNum > use;
  s.UsingFile = t.Cut(EndOf(use, L"<USING>"), numbered ? lineNum : npos);
  s.UsingLine = numbered ? SmallInteger(t.Cut(EndOf(lineNum, L"<LINENUM>")), n) : 1;
}

// A set-value statement; false when it lacks "<VALUE>" or "<TO>" and is dropped.
bool ReadSetValue(const TaggedLine& t, std::size_t keyword, int n, RegistryStatement& s) {
  std::size_t begin = EndOf(keyword, L"SETKEYVALUE:");
  std::size_t value = t.Find(L"<VALUE>"), to = t.Find(L"<TO>"), type = t.Find(L"<TYPE>"), cond = t.Find(L"<IF>");
  // Example: "SETKEYVALUE: HKCU\Software\X <VALUE> Size <TO> 10 <TYPE> dword" gives key
  // "HKCU\Software\X", value "Size", data "10" and type "DWORD"; the data ends at a <TYPE>, or
  // else an <IF>, that follows <TO>.
  s.Key = Part(t, begin, value != npos ? value : (to != npos ? to : 0), n);
  if (to != npos) {
    if (value != npos) s.ValueName = ValueNameOf(Part(t, EndOf(value, L"<VALUE>"), to, n));
    std::size_t dataEnd = type != npos && type > to ? type : (cond != npos && cond > to ? cond : npos);
    s.Data = t.Cut(EndOf(to, L"<TO>"), dataEnd);
  }
  if (type != npos) {
    if (cond == npos) s.ValueType = ToUpper(t.Cut(EndOf(type, L"<TYPE>")));
    else if (type < cond) s.ValueType = ToUpper(t.Cut(EndOf(type, L"<TYPE>"), cond));
  }
  ReadSetValueCondition(t, to, n, s);
  s.StatementText = t.text;
  return value != npos && to != npos && to > keyword;
}

void ReadRegistryLine(RegistryReading& r, const std::wstring& line, int n) {
  TaggedLine t(line);
  struct Kind {
    const wchar_t* keyword;
    RegistryStatementKind kind;
    std::vector<RegistryStatement>& list;
  };
  const Kind kinds[] = {
      {L"CREATEKEY:", RegistryStatementKind::CreateKey, r.state.CreateKeyStatements},
      {L"DELETEKEY:", RegistryStatementKind::DeleteKey, r.state.DeleteKeyStatements},
      {L"DELETEVALUE:", RegistryStatementKind::DeleteValue, r.state.DeleteValueStatements},
      {L"SETKEYVALUE:", RegistryStatementKind::SetValue, r.state.SetValueStatements},
  };
  // Each keyword found is read, so one line can give statements of several kinds, each in its own
  // list.
  for (const Kind& k : kinds) {
    std::size_t at = t.Find(k.keyword);
    if (at == npos) continue;
    RegistryStatement s;
    s.Kind = k.kind;
    std::size_t begin = EndOf(at, k.keyword);
    if (k.kind == RegistryStatementKind::DeleteValue) {
      std::size_t value = t.Find(L"<VALUE>", begin);
      // A delete-value statement without <VALUE> is dropped with no notice.
      if (value == npos) continue;
      s.Key = t.Cut(begin, value);
      s.ValueName = ValueNameOf(t.Cut(EndOf(value, L"<VALUE>")));
    } else if (k.kind == RegistryStatementKind::SetValue) {
      if (!ReadSetValue(t, at, n, s)) {
        TakePrefixes(s, r);  // its "[KEEP]" still counts
        r.notices.push_back(kRegistryStatementNotice);
        continue;
      }
    } else {
      s.Key = t.Cut(begin);
    }
    // Prefixes are taken from the key as cut, so they must stand right after the keyword.
    TakePrefixes(s, r);
    Append(k.list, s, n);
  }
}

// ---- UNINSTALLFILES and UNINSTALLREGISTRY ----

void ReadUninstallFiles(InstallerState& state, const std::vector<std::wstring>& lines) {
  ForEachNumberedLine(state.UninstallFiles, lines, [&](int n, const std::wstring& line) {
    TaggedLine t(line);
    if (t.text.empty()) return;
    if (t.Has(L"<RECURSIVE")) Fail(kRecursiveUninstallMessage, n);
    if (StartsWith(t.upper, L"KEEP:")) {
      // A KEEP: line holding "*." or past kKeepFileLimit ends the read; accepted ones go only to
      // KeepFileList, not to the uninstall lines.
      if (t.Has(L"*.") || state.KeepFileList.size() >= static_cast<std::size_t>(kKeepFileLimit))
        Fail(kKeepFileMessage, n);
      state.KeepFileList.push_back(t.Cut(EndOf(0, L"KEEP:")));
      return;
    }
    Append(state.UninstallFileLines, t.text, n);
  });
}

void ReadUninstallRegistry(InstallerState& state, const std::vector<std::wstring>& lines) {
  ForEachNumberedLine(state.UninstallRegistry, lines, [&](int n, const std::wstring& line) {
    TaggedLine t(line);
    // Each keyword present adds the text from it to the line's end, so a line with two keywords
    // gives two overlapping entries, in this list's order rather than the line's.
    for (const wchar_t* keyword : {L"DELETEKEY:", L"SETKEYVALUE:", L"DELETEVALUE:", L"CREATEKEY:"}) {
      std::size_t at = t.Find(keyword);
      if (at != npos) Append(state.UninstallRegistryStatements, t.text.substr(at), n);
    }
  });
}

}  // namespace

std::vector<std::wstring> ReadItems(InstallerState& state, std::vector<std::wstring>& lines, UpgradeSection& upgrade) {
  if (state.UpgradeNotFound) {
    // The section lines go through BlankUpgradeFolderLines in place before any reader below sees
    // them.
    for (const SectionRange* r : {&state.Install, &state.UpgradeFiles, &state.Links, &state.Registry,
                                  &state.UninstallFiles, &state.UninstallRegistry})
      BlankUpgradeFolderLines(*r, lines);
  }
  // Every list is emptied first, so a repeated call does not add to the lists of the one before;
  // the index stays 0 unless ReadInstall reserves the uninstaller entry.
  state.InstallFileItems.clear();
  state.UninstallerItemIndex = 0;
  state.UpgradeFileItems.clear();
  state.LinkItems.clear();
  for (auto* list : {&state.CreateKeyStatements, &state.DeleteKeyStatements, &state.DeleteValueStatements,
                     &state.SetValueStatements})
    list->clear();
  for (auto* list : {&state.UninstallFileLines, &state.KeepFileList, &state.UninstallRegistryStatements}) list->clear();
  std::vector<std::wstring> notices;
  ReadInstall(state, lines);
  ReadUpgradeFiles(state, lines, upgrade);
  ReadLinks(state, lines);
  // The registry lines share one RegistryReading, so the [KEEP] count and the notices span the
  // whole section, dropped statements included.
  RegistryReading registry{state, notices};
  ForEachNumberedLine(state.Registry, lines,
                      [&](int n, const std::wstring& line) { ReadRegistryLine(registry, line, n); });
  ReadUninstallFiles(state, lines);
  ReadUninstallRegistry(state, lines);
  return notices;
}

}  // namespace tovak
