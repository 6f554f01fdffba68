/*
 * Writes an UninstallDefinition out as the lines of the uninstall definition file and reads such
 * lines back. Writing runs Header, ProgramInfo, Miscellaneous and UninstallFiles, then the
 * remaining sections, and each step appends to one output vector in file order. Reading goes
 * through Reader. Reader keeps a trimmed and an upper-cased copy of every line, at the same index
 * as the caller's raw line, finds each section by its tags and hands the lines between them to one
 * parser per section. Two definitions are equal when every field listed in Fields is equal.
 */
#include "core/uninstall_definition.h"

#include <algorithm>
#include <cwchar>
#include <tuple>

#include "core/text_case.h"
#include "core/text_helpers.h"
#include "core/version_spec.h"

namespace tovak {

const wchar_t kBuilderVersion[] = L"1.0";
const wchar_t kBuilderWebAddress[] = L"www.tovaksetup.example";
// Written as a line of its own in UNINSTALLFILES and compared as a whole line on reading. Every
// entry after it is taken as a created folder.
const wchar_t kCreatedFoldersFlag[] = L"--SETUPCREATEDFOLDERSFLAG--";

namespace {

// The width of the header's rule and of each boxed line, the closing "*" included.
constexpr std::size_t kBoxWidth = 64;
constexpr std::size_t npos = std::wstring::npos;

// A box line: the text, blanks up to column 63 and "*" in column 64; a text
// that reaches column 63 gets one blank and the "*".
std::wstring BoxLine(const std::wstring& text) {
  if (text.size() >= kBoxWidth - 1) return text + L" *";
  // Example: "*UNINSTALL DEFINITION FILE" has 26 characters, so it gets 63 - 26 = 37 blanks and
  // the "*", 64 in all.
  return text + std::wstring(kBoxWidth - 1 - text.size(), L' ') + L"*";
}

std::wstring NameAndVersion(const UninstallDefinition& d) {
  // With no version the name stands alone, with no trailing blank. The header and the end line
  // both use this text.
  return d.VERSION.empty() ? d.NAME : d.NAME + L" " + d.VERSION;
}

// Booleans go out as "1" or "0". The reader turns them back into a bool through a nonzero leading
// number.
std::wstring Flag(const wchar_t* key, bool on) { return std::wstring(key) + (on ? L"1" : L"0"); }

// The reader takes the two identification lines only from lines above "<PROGRAMINFO>", so they
// must stay before ProgramInfo's output. An empty value leaves its line out.
void Header(const UninstallDefinition& d, std::vector<std::wstring>& out) {
  const std::wstring rule(kBoxWidth, L'*');
  out.push_back(rule);
  out.push_back(BoxLine(L"*UNINSTALL DEFINITION FILE"));
  out.push_back(BoxLine(L"*For " + NameAndVersion(d)));
  out.push_back(std::wstring(L"*(Created with Tovak Setup ") + kBuilderVersion + L" - " + kBuilderWebAddress + L")" +
                L"               *");
  out.push_back(rule);
  out.push_back(L"");
  if (!d.UninstallerFileName.empty()) out.push_back(L"CORRESPONDING_UNINSTALLER_FILENAME:" + d.UninstallerFileName);
  if (!d.UninstallerFullPath.empty()) out.push_back(L"CORRESPONDING_UNINSTALLER_FULLPATH:" + d.UninstallerFullPath);
  out.push_back(L"");
}

// Every key is written except OLDREMOVEDSAMEFOLDER, which appears only when set, and ADMREQTHREAD,
// which is never written. MANUALUNINSTALLSUPPORT goes out as YES or NO, and the reader restores
// true only for YES.
void ProgramInfo(const UninstallDefinition& d, std::vector<std::wstring>& out) {
  out.push_back(L"<PROGRAMINFO>");
  out.push_back(L"NAME:" + d.NAME);
  out.push_back(L"VERSION:" + d.VERSION);
  out.push_back(L"TYPE:" + d.TYPE);
  out.push_back(std::wstring(L"MANUALUNINSTALLSUPPORT:") + (d.MANUALUNINSTALLSUPPORT ? L"YES" : L"NO"));
  out.push_back(Flag(L"REMPROGFOLDER:", d.REMPROGFOLDER));
  if (d.OLDREMOVEDSAMEFOLDER) out.push_back(L"OLDREMOVEDSAMEFOLDER:1");
  out.push_back(Flag(L"ADMINREQ:", d.ADMINREQ));
  out.push_back(L"USEDINSTALLMODE:" + std::to_wstring(d.USEDINSTALLMODE));
  out.push_back(L"INSTALLED_UNDER_USER:" + d.INSTALLED_UNDER_USER);
  out.push_back(L"LOGGEDON_USER_ACCOUNT:" + d.LOGGEDON_USER_ACCOUNT);
  out.push_back(L"64BITMODE:" + std::to_wstring(d.Mode64Bit));
  out.push_back(L"INSTALLEDPATH:" + d.INSTALLEDPATH);
  out.push_back(L"</PROGRAMINFO>");
  out.push_back(L"");
}

// LANGUAGE, PROCESSCLOSEMODE, REQUIRESELEVATEDADMIN and UNINSTALLSHELLREFRESH are always written.
// The other lines appear only when non-empty, nonzero or set. Those fields default to empty, zero
// or false, so leaving a line out reads back as the same value.
void Miscellaneous(const UninstallDefinition& d, std::vector<std::wstring>& out) {
  auto optional = [&](const wchar_t* key, const std::wstring& value) {
    if (!value.empty()) out.push_back(key + value);
  };
  auto number = [&](const wchar_t* key, long long value) {
    if (value != 0) out.push_back(key + std::to_wstring(value));
  };
  out.push_back(L"<MISCELLANEOUS>");
  out.push_back(L"LANGUAGE:" + std::to_wstring(d.LANGUAGE));
  out.push_back(L"PROCESSCLOSEMODE:" + std::to_wstring(d.PROCESSCLOSEMODE));
  optional(L"PATCHESINCLUDED:", d.PATCHESINCLUDED);
  optional(L"UNINSTDIAG:", d.UNINSTDIAG);
  number(L"OVFOLDERNUM:", d.OVFOLDERNUM);
  number(L"SFBFOLDERNUM:", d.SFBFOLDERNUM);
  optional(L"ADDEDAUTORUNUNINSTALLTO:", d.ADDEDAUTORUNUNINSTALLTO);
  if (d.AUTOKEEPEXTRAFILES) out.push_back(L"AUTOKEEPEXTRAFILES:1");
  optional(L"MAINPROG:", d.MAINPROG);
  out.push_back(Flag(L"REQUIRESELEVATEDADMIN:", d.REQUIRESELEVATEDADMIN));
  out.push_back(L"UNINSTALLSHELLREFRESH:" + std::to_wstring(d.UNINSTALLSHELLREFRESH));
  if (d.NOVIRTUALSTOREPROCESS) out.push_back(L"NOVIRTUALSTOREPROCESS:1");
  optional(L"OPENURLUNINSTALL:", d.OPENURLUNINSTALL);
  for (const std::wstring& line : d.ModifyRights) out.push_back(L"MODIFYRIGHTS:" + line);
  // Each task block opens with a blank line and its action upper-cased, and its lines are written
  // exactly as stored. The reader keeps the action in the case it finds, so a lower-case action
  // comes back upper-cased.
  for (const UninstallTaskItem& task : d.Tasks) {
    out.push_back(L"");
    out.push_back(L"TASKSCHEDULERITEM:" + ToUpper(task.action));
    out.insert(out.end(), task.lines.begin(), task.lines.end());
    out.push_back(L"/TASKSCHEDULERITEM");
  }
  for (const std::wstring& line : d.AclCustomLines) out.push_back(L"ACLCUSTOMLINE:" + line);
  out.push_back(L"</MISCELLANEOUS>");
  out.push_back(L"");
}

// Writes the opening tag, the lines, the closing tag and a blank separator. A section with no
// lines still gets its two tags.
void Section(const wchar_t* tag, const std::vector<std::wstring>& lines, std::vector<std::wstring>& out) {
  out.push_back(std::wstring(L"<") + tag + L">");
  out.insert(out.end(), lines.begin(), lines.end());
  out.push_back(std::wstring(L"</") + tag + L">");
  out.push_back(L"");
}

// Entries come first, then the "KEEP:" lines, then the flag followed by the created folders, but
// only when there are folders. The reader accepts "KEEP:" lines anywhere in the section.
void UninstallFiles(const UninstallDefinition& d, std::vector<std::wstring>& out) {
  std::vector<std::wstring> lines = d.FileEntries;
  for (const std::wstring& keep : d.KeepList) lines.push_back(L"KEEP:" + keep);
  if (!d.CreatedFolders.empty()) {
    lines.push_back(kCreatedFoldersFlag);
    lines.insert(lines.end(), d.CreatedFolders.begin(), d.CreatedFolders.end());
  }
  Section(L"UNINSTALLFILES", lines, out);
}

// ---- reading ----

struct Bounds {
  // Indices of the opening and closing tag lines; -1 while a tag is not found.
  int start = -1, end = -1;
  bool found() const { return start >= 0 && end > start; }
};

// The last line holding each tag, anywhere in the trimmed, upper-cased line.
Bounds FindSection(const std::vector<std::wstring>& upper, const wchar_t* tag) {
  Bounds b;
  const std::wstring open = std::wstring(L"<") + tag + L">", close = std::wstring(L"</") + tag + L">";
  // A line holding the closing tag is not tested for the opening one. Each later match overwrites
  // the earlier one, so when a tag repeats, its last line wins.
  for (int i = 0; i < static_cast<int>(upper.size()); ++i) {
    if (upper[i].find(close) != npos) b.end = i;
    else if (upper[i].find(open) != npos) b.start = i;
  }
  return b;
}

// The key found earliest in the line, and its value (the trimmed line in its
// own case after the key).
struct KeyValue {
  // Points at one of the literals passed to FindKey, or null when none matched. Is compares the
  // text, not the pointer.
  const wchar_t* key = nullptr;
  std::wstring value;
};
KeyValue FindKey(const std::wstring& trimmed, const std::wstring& upper, std::initializer_list<const wchar_t*> keys) {
  KeyValue found;
  // Only a strictly smaller position replaces the best match, so on a tie the key listed first
  // wins. Example: "INSTALLEDPATH:C:\NAME:X" holds "INSTALLEDPATH:" at 0 and "NAME:" at 17. The
  // key is therefore INSTALLEDPATH:, and the value is the rest of the line in its own case.
  std::size_t best = npos;
  for (const wchar_t* key : keys) {
    std::size_t at = upper.find(key);
    if (at < best) {
      best = at;
      found.key = key;
      // The value is cut from the trimmed line at the offset found in the upper-cased one. The two
      // only line up while upper-casing keeps each line's length.
      found.value = TrimBlanks(trimmed.substr(at + std::wcslen(key)));
    }
  }
  return found;
}

bool Is(const KeyValue& kv, const wchar_t* key) { return kv.key && std::wcscmp(kv.key, key) == 0; }

class Reader {
 public:
  // trimmed_ and upper_ run index-parallel to raw_. raw_ is a reference, so the caller's vector
  // must outlive the Reader.
  explicit Reader(const std::vector<std::wstring>& lines) : raw_(lines) {
    for (const std::wstring& line : lines) {
      trimmed_.push_back(TrimBlanks(line));
      upper_.push_back(ToUpper(trimmed_.back()));
    }
  }

  UninstallDefinitionRead Read() {
    UninstallDefinitionRead r;
    Bounds info = FindSection(upper_, L"PROGRAMINFO");
    // Only a missing or unclosed PROGRAMINFO stops reading. A missing later section leaves its
    // fields at their defaults.
    if (!info.found()) {
      r.result = UninstallDefinitionLoad::MissingProgramInfo;
      return r;
    }
    Identification(info.start, r.definition);
    ProgramInfo(info, r.definition);
    Miscellaneous(FindSection(upper_, L"MISCELLANEOUS"), r);
    Files(FindSection(upper_, L"UNINSTALLFILES"), r);
    r.definition.RegistryLines = Content(FindSection(upper_, L"REGISTRY"));
    r.definition.RunPrograms = Content(FindSection(upper_, L"RUNPROGRAMS"));
    r.definition.RemoveProgramFolders = Content(FindSection(upper_, L"REMOVEPROGRAMFOLDERS"));
    // Checked after everything else is read, so the definition is filled even on this result. The
    // created-folders flag counts as an entry here.
    if (r.FileEntries.empty()) r.result = UninstallDefinitionLoad::NoFileEntry;
    return r;
  }

 private:
  void Identification(int before, UninstallDefinition& d) {
    // Scans only the lines above PROGRAMINFO's opening line. A later matching line overwrites an
    // earlier one.
    for (int i = 0; i < before; ++i) {
      KeyValue kv = FindKey(trimmed_[i], upper_[i],
                            {L"CORRESPONDING_UNINSTALLER_FILENAME:", L"CORRESPONDING_UNINSTALLER_FULLPATH:"});
      if (Is(kv, L"CORRESPONDING_UNINSTALLER_FILENAME:")) d.UninstallerFileName = kv.value;
      if (Is(kv, L"CORRESPONDING_UNINSTALLER_FULLPATH:")) d.UninstallerFullPath = kv.value;
    }
  }

  void ProgramInfo(Bounds b, UninstallDefinition& d) {
    // Scans only the lines strictly between the tags. Unknown lines are skipped, and a key that is
    // absent keeps its struct default, such as TYPE "Application".
    for (int i = b.start + 1; i < b.end; ++i) {
      KeyValue kv = FindKey(trimmed_[i], upper_[i],
                            {L"NAME:", L"VERSION:", L"TYPE:", L"MANUALUNINSTALLSUPPORT:", L"REMPROGFOLDER:",
                             L"OLDREMOVEDSAMEFOLDER:", L"ADMINREQ:", L"USEDINSTALLMODE:", L"INSTALLED_UNDER_USER:",
                             L"LOGGEDON_USER_ACCOUNT:", L"64BITMODE:", L"INSTALLEDPATH:", L"ADMREQTHREAD:"});
      if (!kv.key) continue;
      // Computed for every key but used only by the numeric and flag keys. Any nonzero leading
      // number sets a flag.
      const long long n = LeadingNumber(kv.value);
      if (Is(kv, L"NAME:")) d.NAME = kv.value;
      else if (Is(kv, L"VERSION:")) d.VERSION = kv.value;
      else if (Is(kv, L"TYPE:")) d.TYPE = kv.value;
      else if (Is(kv, L"MANUALUNINSTALLSUPPORT:")) d.MANUALUNINSTALLSUPPORT = EqualsNoCase(kv.value, L"YES");
      else if (Is(kv, L"REMPROGFOLDER:")) d.REMPROGFOLDER = n != 0;
      else if (Is(kv, L"OLDREMOVEDSAMEFOLDER:")) d.OLDREMOVEDSAMEFOLDER = n != 0;
      else if (Is(kv, L"ADMINREQ:")) d.ADMINREQ = n != 0;
      else if (Is(kv, L"USEDINSTALLMODE:")) d.USEDINSTALLMODE = n;
      else if (Is(kv, L"INSTALLED_UNDER_USER:")) d.INSTALLED_UNDER_USER = kv.value;
      else if (Is(kv, L"LOGGEDON_USER_ACCOUNT:")) d.LOGGEDON_USER_ACCOUNT = kv.value;
      else if (Is(kv, L"64BITMODE:")) d.Mode64Bit = n;
      else if (Is(kv, L"INSTALLEDPATH:")) d.INSTALLEDPATH = kv.value;
      else if (Is(kv, L"ADMREQTHREAD:")) d.ADMREQTHREAD = n != 0;
    }
  }

  void Miscellaneous(Bounds b, UninstallDefinitionRead& r) {
    if (!b.found()) return;
    UninstallDefinition& d = r.definition;
    for (int i = b.start + 1; i < b.end; ++i) {
      KeyValue kv = FindKey(trimmed_[i], upper_[i],
                            {L"LANGUAGE:", L"PROCESSCLOSEMODE:", L"PATCHESINCLUDED:", L"UNINSTDIAG:", L"OVFOLDERNUM:",
                             L"SFBFOLDERNUM:", L"ADDEDAUTORUNUNINSTALLTO:", L"AUTOKEEPEXTRAFILES:", L"MAINPROG:",
                             L"REQUIRESELEVATEDADMIN:", L"UNINSTALLSHELLREFRESH:", L"NOVIRTUALSTOREPROCESS:",
                             L"OPENURLUNINSTALL:", L"MODIFYRIGHTS:", L"ACLCUSTOMLINE:", L"TASKSCHEDULERITEM:"});
      if (!kv.key) continue;
      const long long n = LeadingNumber(kv.value);
      if (Is(kv, L"TASKSCHEDULERITEM:")) {
        // TaskBlock returns the index of the block's closing line, so the loop's ++i resumes on
        // the line after it.
        i = TaskBlock(i, b.end, kv.value, r);
        continue;
      }
      if (Is(kv, L"MODIFYRIGHTS:") || Is(kv, L"ACLCUSTOMLINE:")) {
        // MiscItemLines gets the whole trimmed line, while the definition keeps only the text
        // after the key.
        r.MiscItemLines.push_back(trimmed_[i]);
        (Is(kv, L"MODIFYRIGHTS:") ? d.ModifyRights : d.AclCustomLines).push_back(kv.value);
      } else if (Is(kv, L"LANGUAGE:")) d.LANGUAGE = n;
      else if (Is(kv, L"PROCESSCLOSEMODE:")) d.PROCESSCLOSEMODE = n;
      else if (Is(kv, L"PATCHESINCLUDED:")) d.PATCHESINCLUDED = kv.value;
      else if (Is(kv, L"UNINSTDIAG:")) d.UNINSTDIAG = kv.value;
      else if (Is(kv, L"OVFOLDERNUM:")) d.OVFOLDERNUM = n;
      else if (Is(kv, L"SFBFOLDERNUM:")) d.SFBFOLDERNUM = n;
      else if (Is(kv, L"ADDEDAUTORUNUNINSTALLTO:")) d.ADDEDAUTORUNUNINSTALLTO = kv.value;
      else if (Is(kv, L"AUTOKEEPEXTRAFILES:")) d.AUTOKEEPEXTRAFILES = n != 0;
      else if (Is(kv, L"MAINPROG:")) d.MAINPROG = kv.value;
      else if (Is(kv, L"REQUIRESELEVATEDADMIN:")) d.REQUIRESELEVATEDADMIN = n != 0;
      else if (Is(kv, L"UNINSTALLSHELLREFRESH:")) d.UNINSTALLSHELLREFRESH = n;
      else if (Is(kv, L"NOVIRTUALSTOREPROCESS:")) d.NOVIRTUALSTOREPROCESS = n != 0;
      else if (Is(kv, L"OPENURLUNINSTALL:")) d.OPENURLUNINSTALL = kv.value;
    }
  }

  // A task block from its "TASKSCHEDULERITEM:" line to "/TASKSCHEDULERITEM";
  // returns the index of its last line.
  int TaskBlock(int first, int end, const std::wstring& action, UninstallDefinitionRead& r) {
    UninstallTaskItem task{action, {}};
    r.MiscItemLines.push_back(trimmed_[first]);
    int i = first + 1;
    // The closing line must read exactly "/TASKSCHEDULERITEM" after trimming and upper-casing; any
    // other line is a task line. Without such a line the block runs to the section's end, and end
    // is returned.
    for (; i < end && upper_[i] != L"/TASKSCHEDULERITEM"; ++i) {
      // The raw line is stored, so indentation survives a write and read round trip. MiscItemLines
      // takes the trimmed form.
      task.lines.push_back(raw_[i]);
      r.MiscItemLines.push_back(trimmed_[i]);
    }
    // The closing line is recorded only when it was found inside the section.
    if (i < end) r.MiscItemLines.push_back(trimmed_[i]);
    r.definition.Tasks.push_back(task);
    return i;
  }

  void Files(Bounds b, UninstallDefinitionRead& r) {
    if (!b.found()) return;
    UninstallDefinition& d = r.definition;
    bool folders = false;
    for (int i = b.start + 1; i < b.end; ++i) {
      // The test runs on the raw line, so "KEEP:" counts only in upper case and at the first
      // column. 5 is the length of "KEEP:".
      if (StartsWith(raw_[i], L"KEEP:")) {
        d.KeepList.push_back(TrimBlanks(raw_[i].substr(5)));
        continue;
      }
      const std::wstring& entry = trimmed_[i];
      if (entry.empty()) continue;
      // Example: "C:\App\Data\" enters the read result as "C:\App\Data\*.*" but stays
      // "C:\App\Data\" in the definition.
      r.FileEntries.push_back(!entry.empty() && entry.back() == L'\\' ? entry + L"*.*" : entry);
      // The flag line itself is not stored in the definition. It only switches the following
      // entries to CreatedFolders.
      if (entry == kCreatedFoldersFlag) folders = true;
      else (folders ? d.CreatedFolders : d.FileEntries).push_back(entry);
    }
  }

  std::vector<std::wstring> Content(Bounds b) const {
    std::vector<std::wstring> lines;
    if (!b.found()) return lines;
    // Gives the trimmed lines between the tags with blank lines dropped; an empty list when the
    // section is missing.
    for (int i = b.start + 1; i < b.end; ++i)
      if (!trimmed_[i].empty()) lines.push_back(trimmed_[i]);
    return lines;
  }

  const std::vector<std::wstring>& raw_;
  std::vector<std::wstring> trimmed_, upper_;
};

}  // namespace

namespace {
auto Fields(const UninstallDefinition& d) {
  // std::tie binds references and operator== compares the tuples element by element. A field added
  // to UninstallDefinition must also be added here, or equality ignores it.
  return std::tie(d.UninstallerFileName, d.UninstallerFullPath, d.NAME, d.VERSION, d.TYPE, d.MANUALUNINSTALLSUPPORT,
                  d.REMPROGFOLDER, d.OLDREMOVEDSAMEFOLDER, d.ADMINREQ, d.ADMREQTHREAD, d.USEDINSTALLMODE, d.INSTALLED_UNDER_USER,
                  d.LOGGEDON_USER_ACCOUNT, d.Mode64Bit, d.INSTALLEDPATH, d.LANGUAGE, d.PROCESSCLOSEMODE,
                  d.PATCHESINCLUDED, d.UNINSTDIAG, d.OVFOLDERNUM, d.SFBFOLDERNUM, d.ADDEDAUTORUNUNINSTALLTO,
                  d.AUTOKEEPEXTRAFILES, d.MAINPROG, d.REQUIRESELEVATEDADMIN, d.UNINSTALLSHELLREFRESH,
                  d.NOVIRTUALSTOREPROCESS, d.OPENURLUNINSTALL, d.ModifyRights, d.Tasks, d.AclCustomLines,
                  d.FileEntries, d.CreatedFolders, d.KeepList, d.RegistryLines, d.RunPrograms,
                  d.RemoveProgramFolders);
}
}  // namespace

bool UninstallDefinition::operator==(const UninstallDefinition& o) const { return Fields(*this) == Fields(o); }

std::vector<std::wstring> UninstallDefinitionLines(const UninstallDefinition& d) {
  std::vector<std::wstring> out;
  // REGISTRY is always written, even when empty. RUNPROGRAMS and REMOVEPROGRAMFOLDERS are written
  // only when they have lines.
  Header(d, out);
  ProgramInfo(d, out);
  Miscellaneous(d, out);
  UninstallFiles(d, out);
  Section(L"REGISTRY", d.RegistryLines, out);
  if (!d.RunPrograms.empty()) Section(L"RUNPROGRAMS", d.RunPrograms, out);
  if (!d.RemoveProgramFolders.empty()) Section(L"REMOVEPROGRAMFOLDERS", d.RemoveProgramFolders, out);
  out.push_back(L"*****END OF UNINSTALL DEFINITION FILE FOR " + NameAndVersion(d) + L"*****");
  return out;
}

UninstallDefinitionRead ReadUninstallDefinition(const std::vector<std::wstring>& lines) {
  // The temporary Reader lives until Read returns, which keeps its reference to lines valid.
  return Reader(lines).Read();
}

}  // namespace tovak
