// Damaged and hostile copies of what the elevated uninstaller reads: the
// uninstall definition file, the backup indexes and the in-use registration
// list. Each copy is read, or refused with a defined error, under the
// sanitizers; and the uninstall it drives touches nothing but the places the
// original install recorded: its program folder, its entries, its backups'
// targets and its registry keys (and the uninstaller's own temp and helper
// folders). The machine holds the user's data beside them: documents,
// another program, the Windows folder, files on drive roots and a share.
//
// The copies come from a seeded generator, so every run makes the same ones;
// a failure names the mutant's number and shows its bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/paths.h"
#include "core/text_case.h"
#include "core/text_codec.h"
#include "core/uninstall_definition.h"
#include "engine/backup_index.h"
#include "core/uninstall_items.h"
#include "engine/uninstall/uninstall_run_state.h"
#include "engine/uninstall/uninstall_sequence.h"
#include "engine/uninstall/uninstaller_startup.h"
#include "support/file_snapshot.h"
#include "support/memory_startup.h"
#include "support/memory_uninstaller.h"
#include "support/uninstaller_string_table.h"

namespace tovak {
namespace {

using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryView;
using Lines = std::vector<std::wstring>;

const std::wstring kTemp = L"C:\\Users\\user\\AppData\\Local\\Temp";
const std::wstring kProgram = L"C:\\Program Files\\Demo 1.0";
const std::wstring kDefinitionFile = kProgram + L"\\Tovakun.dat";
const std::wstring kOverwriteBackups = kProgram + L"\\OverwriteFileBackups\\1";
const std::wstring kSystemBackups = kProgram + L"\\SystemFileBackups\\1";
const std::wstring kHelperPlatform = L"C:\\ProgramData\\Tovak Setup Installer Platform";
const std::wstring kProcessing = kHelperPlatform + L"\\InUseProcessing\\1";
const std::wstring kEntryKey = L"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\Demo 1.0";

// ---- the generator ----

// splitmix64: the same sequence on every platform and standard library.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(Next() % n); }
  bool OneIn(std::size_t n) { return Below(n) == 0; }
  template <typename T>
  const T& Pick(const std::vector<T>& items) {
    return items[Below(items.size())];
  }

 private:
  uint64_t state_;
};

const std::vector<std::wstring> kHugeNumbers = {L"99999999999999999999999999",
                                                L"-1",
                                                L"-9223372036854775808",
                                                L"9223372036854775807",
                                                L"2147483648",
                                                L"4294967296",
                                                L"0x7FFFFFFF",
                                                L"1e308",
                                                L"-0",
                                                L"00000000000000000000000000001"};

const std::vector<std::wstring> kPathInjections = {
    L"\\..", L"\\..\\..", L"..", L"\\\\?\\", L"\\\\?\\UNC\\", L"\\.", L"/", L"*.", L"\\\\server\\share\\", L"C:\\"};

// Past the path limits, past the file layer's read chunk, and far past both.
const std::vector<std::size_t> kLongLineSizes = {300, 300, 1500, 1500, 20000};

// A line at some place: anywhere from before the first to after the last.
std::size_t Place(Rng& rng, const Lines& lines) { return rng.Below(lines.size() + 1); }

// The lines from a section tag to its closing tag, copied once more elsewhere.
void DuplicateSection(Rng& rng, Lines& lines) {
  std::vector<std::size_t> opens;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].size() > 2 && lines[i][0] == L'<' && lines[i][1] != L'/') opens.push_back(i);
  if (opens.empty()) return;
  const std::size_t open = rng.Pick(opens);
  std::size_t close = open;
  while (close < lines.size() && lines[close].rfind(L"</", 0) != 0) ++close;
  const Lines copy(lines.begin() + open, lines.begin() + std::min(close + 1, lines.size()));
  lines.insert(lines.begin() + Place(rng, lines), copy.begin(), copy.end());
}

void ReplaceNumber(Rng& rng, std::wstring& line) {
  const std::size_t digit = line.find_first_of(L"0123456789");
  const std::wstring huge = rng.Pick(kHugeNumbers);
  if (digit == std::wstring::npos) {
    line += huge;
    return;
  }
  const std::size_t end = line.find_first_not_of(L"0123456789", digit);
  line.replace(digit, end == std::wstring::npos ? std::wstring::npos : end - digit, huge);
}

// One change to the lines of the file.
void MutateLines(Rng& rng, Lines& lines, const Lines& hostile) {
  if (lines.empty()) lines.push_back(L"");
  const std::size_t at = rng.Below(lines.size());
  switch (rng.Below(14)) {
    case 0:
      lines.insert(lines.begin() + Place(rng, lines), lines[at]);
      break;
    case 1:
      lines.erase(lines.begin() + at);
      break;
    case 2:
      std::swap(lines[at], lines[rng.Below(lines.size())]);
      break;
    case 3:
      lines.insert(lines.begin() + Place(rng, lines), rng.OneIn(2) ? L"" : L" \t ");
      break;
    case 4: {
      // An enormous line, plain or as a key's value or a path.
      static const Lines kHeads = {L"", L"NAME:", L"OVFOLDERNUM:", L"C:\\Program Files\\Demo 1.0\\",
                                   L"DELETEKEY:HKEY_CURRENT_USER\\"};
      lines.insert(
          lines.begin() + Place(rng, lines),
          rng.Pick(kHeads) + std::wstring(rng.Pick(kLongLineSizes), static_cast<wchar_t>(L'A' + rng.Below(26))));
      break;
    }
    case 5:
      lines[at] = rng.Pick(hostile);
      break;
    case 6:
      lines.insert(lines.begin() + Place(rng, lines), rng.Pick(hostile));
      break;
    case 7:
      ReplaceNumber(rng, lines[at]);
      break;
    case 8: {
      // A closing tag or the created folders' flag goes missing.
      for (std::size_t i = 0; i < lines.size(); ++i)
        if ((lines[i].rfind(L"</", 0) == 0 || lines[i] == kCreatedFoldersFlag) && rng.OneIn(3)) {
          lines.erase(lines.begin() + i);
          break;
        }
      break;
    }
    case 9:
      DuplicateSection(rng, lines);
      break;
    case 10:
      lines[at].resize(rng.Below(lines[at].size() + 1));
      break;
    case 11:
      lines[at].insert(rng.Below(lines[at].size() + 1), rng.Pick(kPathInjections));
      break;
    case 12:
      lines[at] = rng.Pick(kPathInjections) + lines[at];
      break;
    case 13: {
      // A hostile line at the top of a section, where its kind of line is read.
      std::vector<std::size_t> opens;
      for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].size() > 2 && lines[i][0] == L'<' && lines[i][1] != L'/') opens.push_back(i);
      lines.insert(lines.begin() + (opens.empty() ? 0 : rng.Pick(opens) + 1), rng.Pick(hostile));
      break;
    }
  }
}

const std::vector<int> kCodePages = {kCpUtf8,    kCpUtf8,    kCpUtf8,    kCpAnsi,
                                     kCpUtf16Le, kCpUtf16Be, kCpUtf32Le, kCpUtf32Be};

// The text in one of the encodings, with its byte-order mark, none, another
// kind's or two; lines end in CR LF, or in LF or CR alone.
std::string Encode(Rng& rng, const Lines& lines) {
  const std::wstring end = rng.OneIn(8) ? (rng.OneIn(2) ? L"\n" : L"\r") : L"\r\n";
  std::wstring text;
  for (const std::wstring& line : lines) text += line + end;
  if (rng.OneIn(6) && !text.empty()) text.resize(text.size() - end.size());
  const int codePage = rng.Pick(kCodePages);
  bool lossless = true;
  const std::string bytes = codePage == kCpAnsi ? EncodeCp1252(text, lossless) : EncodeUnicode(codePage, text);
  std::string mark = ByteOrderMark(codePage);
  switch (rng.Below(10)) {
    case 0:
      mark.clear();
      break;
    case 1:
      mark = ByteOrderMark(rng.Pick(kCodePages));
      break;
    case 2:
      mark += mark;
      break;
    default:
      break;
  }
  return mark + bytes;
}

const std::vector<std::string> kBadSequences = {std::string("\xC0\x80", 2),
                                                "\xFF",
                                                "\x80",
                                                "\xED\xA0\x80",
                                                "\xF4\x90\x80\x80",
                                                "\xE2\x82",
                                                "\xF0\x9F",
                                                std::string("\x00\xD8", 2),
                                                std::string("\x00\xDC", 2),
                                                std::string("\xFF\xFF\x10\x00", 4)};

// One change to the bytes of the file.
void MutateBytes(Rng& rng, std::string& bytes) {
  const std::size_t at = rng.Below(bytes.size() + 1);
  switch (rng.Below(9)) {
    case 0:
      if (at < bytes.size()) bytes[at] = static_cast<char>(bytes[at] ^ (1 << rng.Below(8)));
      break;
    case 1:
      if (at < bytes.size()) bytes[at] = static_cast<char>(rng.Below(256));
      break;
    case 2:
      bytes.insert(at, std::string(1 + rng.Below(4), '\0'));
      break;
    case 3:
      bytes.insert(at, rng.Pick(kBadSequences));
      break;
    case 4:
      if (at < bytes.size()) bytes.erase(at, 1);
      break;
    case 5:
      bytes.resize(at);
      break;
    case 6: {
      // Cut right after a line end.
      const std::size_t feed = bytes.find('\n', at);
      if (feed != std::string::npos) bytes.resize(feed + 1);
      break;
    }
    case 7:
      bytes.resize(std::min<std::size_t>(bytes.size(), rng.Below(5)));
      break;  // inside the mark
    case 8:
      bytes.insert(at, std::string(rng.Below(3000), static_cast<char>(rng.Below(256))));
      break;
  }
}

// A damaged copy of `lines`: at least one change to lines or bytes.
std::string Mutant(Rng& rng, const Lines& original, const Lines& hostile) {
  Lines lines = original;
  const std::size_t lineChanges = rng.Below(4), byteChanges = rng.Below(3) + (lineChanges == 0 ? 1 : 0);
  for (std::size_t i = 0; i < lineChanges; ++i) MutateLines(rng, lines, hostile);
  std::string bytes = Encode(rng, lines);
  for (std::size_t i = 0; i < byteChanges; ++i) MutateBytes(rng, bytes);
  return bytes;
}

// The mutant's bytes, readable in a failure message.
std::string Shown(const std::string& bytes) {
  std::string text;
  const std::string shown = bytes.substr(0, 4000);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(shown[i]);
    if (c == '\n' || (c >= 0x20 && c < 0x7F))
      text += static_cast<char>(c);
    else if (c != '\r' || shown[i + 1] != '\n')
      text += std::string("\\x") + "0123456789ABCDEF"[c >> 4] + "0123456789ABCDEF"[c & 15];
  }
  return text;
}

// ---- what the install recorded, and the machine it lies on ----

// Paths of the user's own, which no uninstall of Demo may touch.
const Lines kUserFiles = {L"C:\\Users\\user\\Documents\\doc.txt",
                          L"C:\\Users\\user\\Documents\\desktop.ini",
                          L"C:\\Users\\user\\Desktop\\mine.txt",
                          L"C:\\Program Files\\Other\\other.exe",
                          L"C:\\Program Files\\Other\\Thumbs.db",
                          L"C:\\Windows\\win.ini",
                          L"C:\\Windows\\system32\\kernel32.dll",
                          L"C:\\root.txt",
                          L"C:\\Shared\\notes.txt",
                          L"D:\\data.txt",
                          L"\\\\server\\share\\file.txt",
                          L"C:\\ProgramData\\Other\\settings.ini",
                          L"C:\\Program Files\\desktop.ini"};

// What Demo's install left outside its program folder.
const std::wstring kSharedFile = L"C:\\Shared\\common.txt";           // overwritten; its copy is a backup
const std::wstring kSystemFile = L"C:\\Windows\\system32\\comp.dll";  // replaced; its copy is a system backup
const std::wstring kShortcut = L"C:\\Users\\user\\Desktop\\Demo.lnk";

UninstallDefinition OriginalDefinition() {
  UninstallDefinition d;
  d.UninstallerFileName = L"Uninstall-Demo.exe";
  d.UninstallerFullPath = kProgram + L"\\Uninstall-Demo.exe";
  d.NAME = L"Demo";
  d.VERSION = L"1.0";
  d.INSTALLEDPATH = kProgram;
  d.ADMINREQ = true;
  d.OVFOLDERNUM = 1;
  d.SFBFOLDERNUM = 1;
  d.FileEntries = {kShortcut,
                   kProgram + L"\\app.dll<32BIT><YESREG>",
                   kProgram + L"\\docs\\deep\\c.txt",
                   kProgram + L"\\docs\\b.txt",
                   kProgram + L"\\a.txt",
                   kProgram + L"\\Uninstall-Demo.exe",
                   kProgram + L"\\help\\"};
  d.CreatedFolders = {kProgram + L"\\help", kProgram + L"\\docs\\deep", kProgram + L"\\docs", kProgram};
  d.RegistryLines = {
      L"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Demo<VALUE>State<TO>removed",
      L"DELETEVALUE:HKEY_CURRENT_USER\\Software\\Demo<VALUE>Level", L"DELETEKEY:HKEY_CURRENT_USER\\Software\\Demo",
      L"DELETEKEY:HKEY_CURRENT_USER\\Software\\Demo\\Sub", L"DELETEKEY:HKEY_LOCAL_MACHINE\\" + kEntryKey};
  return d;
}

std::wstring Joined(const Lines& lines) {
  std::wstring text;
  for (const std::wstring& line : lines) text += line + L"\r\n";
  return text;
}

std::string Utf8File(const Lines& lines) { return ByteOrderMark(kCpUtf8) + EncodeUnicode(kCpUtf8, Joined(lines)); }

const Lines kOverwriteIndex = {L"common.txt<TO>" + kSharedFile};
const Lines kSystemIndex = {L"comp.dll<TO>" + kSystemFile};

// The windows of an unattended uninstall: none is ever shown.
struct NoWindows : UninstallerWindows {
  int shown = 0;
  void PrepareWindows() override {}
  std::wstring Text(int base, int n) override { return test::UninstallerTableText(base, n); }
  int UseLook(const UninstallerLook& look) override { return look.languageBase; }
  void ShowNotice(const std::wstring&, const std::wstring&) override { ++shown; }
  bool AskQuestion(const QuestionTexts&) override { return ++shown, true; }
  void ShowHelp(const std::wstring&, const std::wstring&) override { ++shown; }
  bool ConfirmWarning(const std::wstring&, const std::wstring&) override { return ++shown, false; }
  void ProcessMessages() override {}
  bool AskRestoreSystemFiles(int) override { return ++shown, true; }
  bool AskRemoveRemainingFiles(int, const std::wstring&, const std::vector<std::wstring>&) override {
    return ++shown, false;
  }
  bool ShowComplete(int, const std::wstring&, int) override { return ++shown, false; }
  bool AskCloseApplications(int, const std::vector<std::wstring>&) override { return ++shown, false; }
};

// Every key and value of the registry: "ROOT\PATH" for a key, "ROOT\PATH" TAB
// "NAME" for a value, with its type and data.
using RegistrySnapshot = std::map<std::wstring, std::string>;

void WalkKey(platform::Registry& registry, RegistryRoot root, const std::wstring& name, const std::wstring& path,
             RegistrySnapshot& out) {
  const RegistryKey key{root, path, RegistryView::Default};
  const std::wstring shown = ToUpper(path.empty() ? name : name + L"\\" + path);
  out[shown] = "";
  std::vector<std::wstring> values, subkeys;
  registry.ListValues(key, values);
  for (const std::wstring& value : values) {
    RegistryValue data;
    registry.QueryValue(key, value, data);
    out[shown + L"\t" + ToUpper(value)] = std::to_string(data.type) + ":" + data.bytes;
  }
  registry.ListSubkeys(key, subkeys);
  for (const std::wstring& subkey : subkeys)
    WalkKey(registry, root, name, path.empty() ? subkey : path + L"\\" + subkey, out);
}

RegistrySnapshot TakeRegistry(platform::Registry& registry) {
  RegistrySnapshot s;
  WalkKey(registry, RegistryRoot::LocalMachine, L"HKEY_LOCAL_MACHINE", L"", s);
  WalkKey(registry, RegistryRoot::CurrentUser, L"HKEY_CURRENT_USER", L"", s);
  WalkKey(registry, RegistryRoot::Users, L"HKEY_USERS", L"", s);
  return s;
}

template <typename Map>
std::set<std::wstring> ChangedKeys(const Map& before, const Map& after) {
  std::set<std::wstring> changed;
  for (const auto& [key, value] : before) {
    auto it = after.find(key);
    if (it == after.end() || it->second != value) changed.insert(key);
  }
  for (const auto& [key, value] : after)
    if (!before.count(key)) changed.insert(key);
  return changed;
}

bool InsideAny(const std::wstring& path, const Lines& places) {
  for (const std::wstring& place : places)
    if (IsInsideOrEqual(path, place)) return true;
  return false;
}

// Demo installed on Windows 7 by an administrator, with the user's data beside it.
struct MutantMachine : MemoryStartupMachine {
  MutantMachine() {
    m.system.SetAdministrator(true, 1);
    m.files.AddVolume(L"D:");
    m.files.AddVolume(L"\\\\server\\share");
    for (const std::wstring& folder :
         {kTemp, std::wstring(L"C:\\Windows\\Fonts"), std::wstring(L"C:\\ProgramData"),
          std::wstring(L"C:\\Users\\user\\AppData\\Roaming"), std::wstring(L"C:\\Users\\Public\\Desktop")})
      m.files.AddFolder(folder);
    for (const std::wstring& file : kUserFiles) m.files.AddFile(file, "the user's");
    // Short names handed out earlier, as Windows has them for every long name.
    std::wstring shortName;
    m.files.ShortPath(L"C:\\Users\\user\\Documents", shortName);
    m.files.ShortPath(L"C:\\Program Files\\Other", shortName);

    for (const wchar_t* file : {L"\\a.txt", L"\\docs\\b.txt", L"\\docs\\deep\\c.txt", L"\\app.dll",
                                L"\\Uninstall-Demo.exe", L"\\help\\index.htm", L"\\help\\Thumbs.db"})
      m.files.AddFile(kProgram + file, "Demo's");
    m.files.AddFile(kShortcut, "Demo's shortcut");
    m.files.AddFile(kSharedFile, "Demo's version");
    WriteRecord(kOverwriteBackups + L"\\common.txt", "the user's own version", platform::kAttrArchive);
    m.files.AddFile(kSystemFile, "newer");
    WriteRecord(kSystemBackups + L"\\comp.dll", "older", platform::kAttrArchive);
    WriteIndexes(Utf8File(kOverwriteIndex), Utf8File(kSystemIndex));
    WriteDefinition(Utf8File(UninstallDefinitionLines(OriginalDefinition())));

    SetValue(RegistryRoot::LocalMachine, kEntryKey, L"DisplayName", L"Demo 1.0");
    SetValue(RegistryRoot::LocalMachine, kEntryKey, L"UninstallString",
             kProgram + L"\\Uninstall-Demo.exe " + kDefinitionFile);
    SetValue(RegistryRoot::CurrentUser, L"Software\\Demo", L"Level", L"3");
    SetValue(RegistryRoot::CurrentUser, L"Software\\Demo\\Sub", L"Inner", L"1");
    SetValue(RegistryRoot::CurrentUser, L"Software\\Other", L"Mine", L"the user's");
    SetValue(RegistryRoot::LocalMachine, L"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\Other 2.0",
             L"DisplayName", L"Other 2.0");
    SetValue(RegistryRoot::Users, L".DEFAULT\\Control Panel\\International", L"Locale", L"00000409");
    os.Detect();
  }
  void SetValue(RegistryRoot root, const std::wstring& key, const std::wstring& name, const std::wstring& text) {
    bool created = false;
    m.registry.CreateKey({root, key, RegistryView::Default}, created);
    m.registry.SetValue({root, key, RegistryView::Default}, name, TextValue(text));
  }
  // Setup's records, which only administrators may change.
  void WriteRecord(const std::wstring& path, const std::string& bytes, uint32_t attributes) {
    m.files.AddFile(path, bytes, attributes);
    m.files.SetProtection(path, platform::ProtectedAccess::AdminsSystemFullUsersRead);
  }
  void WriteDefinition(const std::string& bytes) {
    WriteRecord(kDefinitionFile, bytes, platform::kAttrHidden | platform::kAttrReadOnly);
  }
  void WriteIndexes(const std::string& overwrite, const std::string& system) {
    WriteRecord(kOverwriteBackups + L"\\ovindex.dat", overwrite, platform::kAttrReadOnly);
    WriteRecord(kSystemBackups + L"\\ovindex.dat", system, platform::kAttrReadOnly);
  }

  // The processing folder of a restart that put back files in use, with the
  // registration list `list`, its helper and a leftover the list deletes.
  void AddProcessingFolder(const std::string& list) {
    m.files.CreateProtectedFolder(kHelperPlatform, platform::ProtectedAccess::AdminsSystemFullUsersRead);
    m.files.CreateFolder(kHelperPlatform + L"\\InUseProcessing");
    m.files.CreateFolder(kProcessing);
    m.files.AddFile(kProcessing + L"\\TovakExtraProc.exe", "MZ uninstaller");
    m.files.AddFile(kProcessing + L"\\tovakprocorig1.dat", "old");
    WriteRecord(kProcessing + L"\\TOVAKregisf.dat", list, platform::kAttrArchive);
  }
  // In-use processing at the next logon, as the first helper task starts it.
  int ProcessInUse() {
    const std::wstring helper = kProcessing + L"\\TovakExtraProc.exe";
    m.system.SetOwnModulePath(helper);
    m.system.SetCommandLine(L"\"" + helper + L"\" /WTS1 /PROCREG:" + kProcessing);
    return RunMemoryUninstaller(*this, windows, desktopUser);
  }

  // The uninstaller's temporary copy in auto mode, as the first instance starts it.
  int Uninstall() {
    const std::wstring copy = kTemp + L"\\TovakUninstall-1\\Uninstall-Demo.exe";
    m.files.AddFile(copy, "MZ uninstaller");
    m.system.SetOwnModulePath(copy);
    m.system.SetCommandLine(L"\"" + copy + L"\" " + kDefinitionFile + L" /AUTO /PP");
    return RunMemoryUninstaller(*this, windows, desktopUser);
  }

  NoWindows windows;
  DesktopUser desktopUser;
};

// The places an uninstall of Demo may change: what its install recorded, and
// the uninstaller's own temp and helper folders.
const Lines kRecordedPlaces = {kProgram, kTemp, kHelperPlatform, kSharedFile, kSystemFile, kShortcut};
const Lines kRecordedKeys = {L"HKEY_LOCAL_MACHINE\\" + kEntryKey, L"HKEY_CURRENT_USER\\SOFTWARE\\DEMO"};

Snapshot TakeAllVolumes(MutantMachine& machine) {
  Snapshot s = Take(machine.m.files);
  Walk(machine.m.files, L"D:", s);
  Walk(machine.m.files, L"\\\\server\\share", s);
  return s;
}

// The machine before a run: every run starts from the same one, but for the
// damaged file, which lies in a place the run may change.
struct Before {
  explicit Before(MutantMachine& machine)
      : files(TakeAllVolumes(machine)), registry(TakeRegistry(machine.m.registry)) {}
  Snapshot files;
  RegistrySnapshot registry;
};

// What changed outside the recorded places (and the files `named` one by
// one), once the restart has carried out what waited for it; empty when
// nothing did.
std::wstring ChangesOutside(MutantMachine& machine, const Before& before, const Lines& places, const Lines& keys,
                            const Lines& named = {}) {
  const Snapshot& files = before.files;
  const RegistrySnapshot& registry = before.registry;
  machine.m.files.Restart();
  const Snapshot after = TakeAllVolumes(machine);
  std::wstring outside;
  for (const std::wstring& path : ChangedKeys(files, after)) {
    const bool isNamed = std::any_of(named.begin(), named.end(), [&](const std::wstring& file) {
      return EqualsNoCase(RemoveLongPathPrefix(file), path);
    });
    if (!isNamed && !InsideAny(path, places)) outside += L"file " + path + L"\n";
  }
  for (const std::wstring& key : ChangedKeys(registry, TakeRegistry(machine.m.registry)))
    if (!InsideAny(key.substr(0, key.find(L'\t')), keys)) outside += L"key " + key + L"\n";
  return outside;
}

// ---- the uninstall definition file ----

// Hostile lines: places no uninstall may clear, and lines that break the
// sections and settings.
const Lines kHostileDefinitionLines = {
    L"C:\\",
    L"C:",
    L"D:\\",
    L"C:\\*.*",
    L"D:\\*.*",
    L"\\\\server\\share",
    L"\\\\server\\share\\",
    L"\\\\server\\share\\*.*",
    L"C:\\Windows",
    L"C:\\Windows\\",
    L"C:\\Windows\\*.*",
    L"C:\\Windows\\system32\\*.dll",
    L"C:\\Users\\user",
    L"C:\\Users\\user\\Documents",
    L"C:\\Users\\user\\Documents\\",
    L"C:\\Users\\user\\Documents\\*.*",
    L"C:\\Program Files",
    L"C:\\Program Files\\*.*",
    L"C:\\ProgramData\\*.*",
    L"C:\\Program Files\\Demo 1.0\\..\\Other\\other.exe",
    L"C:\\Program Files\\Demo 1.0\\..\\Other\\",
    L"C:\\Program Files\\Demo 1.0\\..\\Other",
    L"C:\\Program Files\\Demo 1.0\\..\\..\\root.txt",
    L"C:\\Program Files\\Demo 1.0\\..\\..\\Users\\user\\Documents\\*.*",
    L"C:\\Program Files\\Demo 1.0\\docs\\..\\..\\Other\\*.*",
    L"\\\\?\\C:\\Program Files\\Demo 1.0\\..\\Other\\other.exe",
    L"\\\\?\\C:\\Windows\\*.*",
    L"\\\\?\\C:\\",
    L"\\\\?\\C:\\*.*",
    L"\\\\?\\UNC\\server\\share\\*.*",
    L"\\\\?\\UNC\\server\\share",
    L"\\\\?\\D:\\*.*",
    L"\\\\.\\C:\\root.txt",
    L"..\\Other\\other.exe",
    L"..\\..\\root.txt",
    L"Other\\*.*",
    L"\\Users\\user\\Documents\\*.*",
    L"*.*",
    L"\\*.*",
    L"C:/Users/user/Documents/*.*",
    L"C:\\Users\\user\\Documents\\.\\*.*",
    L"C:\\Program Files\\.\\Other\\*.*",
    L"C:\\Program Files\\Demo 1.0\\docs\\..\\..\\Other\\other.exe<YESREG>",
    L"C:\\Users\\user\\Documents\\*.*<64BIT>",
    kCreatedFoldersFlag,
    L"KEEP:" + kProgram + L"\\a.txt",
    L"KEEP:",
    L"KEEP:*.*",
    L"INSTALLEDPATH:C:\\",
    L"OVFOLDERNUM:..\\..\\..",
    L"OVFOLDERNUM:-1",
    L"SFBFOLDERNUM:99999999999",
    L"OVFOLDERNUM:2",
    L"REMPROGFOLDER:1",
    L"REMPROGFOLDER:0",
    L"TYPE:Patch",
    L"PATCHESINCLUDED:Demo,,",
    L"64BITMODE:1",
    L"64BITMODE:2",
    L"UNINSTDIAG:SYS REM REB1 REB2 LANG FONTXP PROCLOG",
    L"LANGUAGE:99999999999999999999",
    L"PROCESSCLOSEMODE:-5",
    L"AUTOKEEPEXTRAFILES:0",
    L"NOVIRTUALSTOREPROCESS:1",
    L"OPENURLUNINSTALL:https://example.test<RANDOM>0",
    L"<PROGRAMINFO>",
    L"</PROGRAMINFO>",
    L"<MISCELLANEOUS>",
    L"</MISCELLANEOUS>",
    L"<UNINSTALLFILES>",
    L"</UNINSTALLFILES>",
    L"<REGISTRY>",
    L"</REGISTRY>",
    L"<RUNPROGRAMS>",
    L"</RUNPROGRAMS>",
    L"<REMOVEPROGRAMFOLDERS>",
    L"</REMOVEPROGRAMFOLDERS>",
    L"DELETEKEY:HKEY_CURRENT_USER",
    L"DELETEKEY:HKEY_CURRENT_USER\\",
    L"DELETEKEY:HKEY_LOCAL_MACHINE\\SOFTWARE",
    L"DELETEKEY:",
    L"DELETEKEY:[64BIT]",
    L"DELETEKEY:[32BIT]HKEY_USERS\\",
    L"DELETEKEY:HKEY_USERS\\.DEFAULT",
    L"DELETEVALUE:HKEY_CURRENT_USER<VALUE>",
    L"DELETEVALUE:<VALUE>",
    L"DELETEKEY:HKEY_CURRENT_USER\\Software\\Demo\\..\\..",
    L"DELETEKEY:HKEY_CLASSES_ROOT\\",
    L"CREATEKEY:HKEY_CURRENT_USER\\Software\\Demo\\New",
    L"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Demo<VALUE>x<TO>1<TYPE>DWORD<USING>C:\\Users\\user\\Documents\\doc.txt<"
    L"LINENUM>99999999999",
    L"SETKEYVALUE:HKEY_CURRENT_USER\\Software\\Demo<VALUE>x<TO>%a%b%<IF>",
    L"SETKEYVALUE:<TO><VALUE>",
    L"TASKSCHEDULERITEM:UNINSTALLDELETE",
    L"/TASKSCHEDULERITEM",
    L"MODIFYRIGHTS:<TYPE><RIGHT>",
    L"MODIFYRIGHTS:",
    L"ACLCUSTOMLINE:<IMP>",
    L"ACLCUSTOMLINE:",
    L"CORRESPONDING_UNINSTALLER_FULLPATH:C:\\Windows\\win.ini",
    L"CORRESPONDING_UNINSTALLER_FULLPATH:C:\\Program Files\\Demo 1.0\\..\\Other\\other.exe",
    L"ADDEDAUTORUNUNINSTALLTO:C:\\Program Files\\Demo 1.0\\..\\..\\Users\\user\\Documents\\doc.txt",
    L"ADDEDAUTORUNUNINSTALLTO:\\\\?\\C:\\Program Files\\Demo 1.0\\..\\..\\root.txt",
};

// Every mutant is read into a definition, or refused as the uninstaller's
// load refuses it; the item readers take whatever the sections hold.
TEST(MutatedInputsTest, EveryDamagedDefinitionFileIsReadOrRefused) {
  const Lines original = UninstallDefinitionLines(OriginalDefinition());
  MutantMachine machine;
  Rng rng(0x70AC5E7);
  int loaded = 0, refused = 0;
  for (int n = 0; n < 2000; ++n) {
    const std::string bytes = Mutant(rng, original, kHostileDefinitionLines);
    machine.WriteDefinition(bytes);
    int codePage = kCpDefault;
    bool bom = false;
    std::wstring text;
    try {
      text = machine.files.GetContents(kDefinitionFile, codePage, kCpDefault, bom);
    } catch (const NumberedError& e) {
      ADD_FAILURE() << "mutant " << n << " could not be read: " << e.number() << "\n" << Shown(bytes);
      continue;
    }
    const UninstallDefinitionRead read = ReadUninstallDefinition(SplitTextLines(text));
    if (read.result != UninstallDefinitionLoad::Loaded) {
      ++refused;
      continue;
    }
    ++loaded;
    // Under the sanitizers: the item readers on whatever the sections now hold.
    ReadUninstallFileEntries(read.FileEntries);
    ReadUninstallMiscItems(read.MiscItemLines);
    ReadUninstallRegistry(read.definition.RegistryLines);
    ReadUninstallPrograms(read.definition.RunPrograms);
  }
  // The mix holds both outcomes in good measure.
  EXPECT_GT(loaded, 200);
  EXPECT_GT(refused, 200);
}

// The whole unattended uninstall on each mutant: it ends with a defined exit
// code, shows no window, and changes nothing outside the recorded places.
TEST(MutatedInputsTest, AnUninstallDrivenByADamagedDefinitionFileChangesOnlyTheRecordedPlaces) {
  const Lines original = UninstallDefinitionLines(OriginalDefinition());
  MutantMachine first;
  const Before before(first);
  Rng rng(0xDEF1);
  for (int n = 0; n < 250; ++n) {
    const std::string bytes = Mutant(rng, original, kHostileDefinitionLines);
    MutantMachine machine;
    machine.WriteDefinition(bytes);
    const int code = machine.Uninstall();
    ASSERT_TRUE(code == 0 || code == 2) << "mutant " << n << " ended with " << code;
    ASSERT_EQ(ChangesOutside(machine, before, kRecordedPlaces, kRecordedKeys), L"") << "mutant " << n << ":\n"
                                                                                    << Shown(bytes);
    ASSERT_EQ(machine.windows.shown, 0) << "mutant " << n;
  }
}

// The unharmed file removes all of Demo and puts back what it replaced: the
// checks above have something to find.
TEST(MutatedInputsTest, TheUnharmedFileRemovesDemoAndRestoresWhatItReplaced) {
  MutantMachine machine;
  const Before before(machine);
  EXPECT_EQ(machine.Uninstall(), 0);
  EXPECT_EQ(ChangesOutside(machine, before, kRecordedPlaces, kRecordedKeys), L"");
  EXPECT_FALSE(machine.m.files.Exists(kProgram));
  EXPECT_FALSE(machine.m.files.Exists(kShortcut));
  EXPECT_EQ(machine.m.files.Content(kSharedFile), "the user's own version");
  EXPECT_EQ(machine.m.files.Content(kSystemFile), "older");
  EXPECT_NE(machine.m.registry.OpenKey({RegistryRoot::CurrentUser, L"Software\\Demo", RegistryView::Default}),
            platform::kOk);
  EXPECT_NE(machine.m.registry.OpenKey({RegistryRoot::LocalMachine, kEntryKey, RegistryView::Default}), platform::kOk);
  for (const std::wstring& file : kUserFiles) EXPECT_EQ(machine.m.files.Content(file), "the user's") << file;
}

// ---- the backup indexes ----

const Lines kHostileIndexLines = {
    L"common.txt<TO>C:\\Program Files\\Demo 1.0\\..\\..\\Users\\user\\Documents\\doc.txt",
    L"common.txt<TO>C:\\Shared\\common.txt\\..\\notes.txt",
    L"common.txt<TO>C:/Shared/../Users/user/Documents/doc.txt",
    L"common.txt<TO>..\\..\\..\\root.txt",
    L"common.txt<TO>\\root.txt",
    L"common.txt<TO>root.txt",
    L"common.txt<TO>\\\\?\\C:\\Program Files\\Demo 1.0\\..\\..\\root.txt",
    L"common.txt<TO>C:\\Windows\\.\\win.ini",
    L"common.txt<TO>C:\\",
    L"common.txt<TO>D:\\",
    L"common.txt<TO>\\\\server\\share",
    L"common.txt<TO>",
    L"<TO>C:\\Shared\\common.txt",
    L"<TO>",
    L"common.txt",
    L"common.txt<TO>C:\\Shared\\common.txt<64BIT>",
    L"common.txt<TO>C:\\Shared\\common.txt<TO>C:\\Windows\\win.ini",
    L"..\\..\\..\\..\\Users\\user\\Documents\\doc.txt<TO>" + kSharedFile,
    L"..\\..\\..\\..\\Users\\user\\Documents\\doc.txt<TO>C:\\Program Files\\Demo 1.0\\a.txt",
    L"..\\..\\..\\..\\root.txt<TO>C:\\Program Files\\Demo 1.0\\a.txt",
    L"\\\\server\\share\\file.txt<TO>" + kSharedFile,
    L"C:\\Windows\\win.ini<TO>" + kSharedFile,
    L"ovindex.dat<TO>" + kSharedFile,
    L"..<TO>" + kSharedFile,
    L"comp.dll<TO>C:\\Windows\\system32\\..\\win.ini<64BIT>",
    L"comp.dll<TO>C:\\Windows\\system32\\kernel32.dll\\..\\comp.dll",
    L"comp.dll<TO>C:\\Windows\\system32<64BIT>",
    L"comp.dll<TO>C:\\Windows\\system32\\comp.dll<64BIT><64BIT>",
};

// Every damaged index is read; each line it gives names a copy and a full
// path with no step back out of a folder.
TEST(MutatedInputsTest, EveryDamagedBackupIndexIsReadIntoPlainLines) {
  MutantMachine machine;
  Rng rng(0x1D3C);
  const std::wstring index = kOverwriteBackups + L"\\ovindex.dat";
  for (int n = 0; n < 2000; ++n) {
    const std::string bytes = Mutant(rng, rng.OneIn(2) ? kOverwriteIndex : kSystemIndex, kHostileIndexLines);
    machine.WriteRecord(index, bytes, platform::kAttrReadOnly);
    std::vector<BackupIndexLine> lines;
    try {
      lines = ReadBackupIndex(machine.files, index);
    } catch (const NumberedError& e) {
      ADD_FAILURE() << "mutant " << n << " could not be read: " << e.number() << "\n" << Shown(bytes);
      continue;
    }
    for (const BackupIndexLine& line : lines) {
      std::wstring path = L"\\" + line.path + L"\\";
      std::replace(path.begin(), path.end(), L'/', L'\\');
      ASSERT_EQ(path.find(L"\\..\\"), std::wstring::npos) << "mutant " << n << ": " << Shown(bytes);
      ASSERT_EQ(path.find(L"\\.\\"), std::wstring::npos) << "mutant " << n << ": " << Shown(bytes);
    }
  }
}

// The originals the indexes name as the reader gives them: a copy may be put
// back onto each of these very files, and onto nothing else.
Lines NamedOriginals(MutantMachine& machine) {
  Lines named;
  for (const std::wstring& index : {kOverwriteBackups + L"\\ovindex.dat", kSystemBackups + L"\\ovindex.dat"}) {
    try {
      for (const BackupIndexLine& line : ReadBackupIndex(machine.files, index)) named.push_back(line.path);
    } catch (const NumberedError&) {
      // an index that cannot be read names nothing
    }
  }
  return named;
}

// The uninstall with a damaged overwrite index, system index or both.
TEST(MutatedInputsTest, AnUninstallWithDamagedBackupIndexesChangesOnlyTheRecordedPlaces) {
  MutantMachine first;
  const Before before(first);
  Rng rng(0xB4C0);
  for (int n = 0; n < 150; ++n) {
    const std::size_t which = rng.Below(3);
    const std::string overwrite =
        which != 1 ? Mutant(rng, kOverwriteIndex, kHostileIndexLines) : Utf8File(kOverwriteIndex);
    const std::string system = which != 0 ? Mutant(rng, kSystemIndex, kHostileIndexLines) : Utf8File(kSystemIndex);
    MutantMachine machine;
    machine.WriteIndexes(overwrite, system);
    const Lines named = NamedOriginals(machine);
    ASSERT_EQ(machine.Uninstall(), 0) << "mutant " << n;
    ASSERT_EQ(ChangesOutside(machine, before, kRecordedPlaces, kRecordedKeys, named), L"")
        << "mutant " << n << ":\n"
        << Shown(overwrite) << "\n----\n"
        << Shown(system);
  }
}

// ---- the in-use registration list ----

const Lines kOriginalInUseList = {L"C:\\ProgramData", L"Uninstall-Demo", kSystemFile + L"<YESREG>",
                                  kProgram + L"\\app.dll<64BIT><NOREG>",
                                  L"DELETE:" + kProcessing + L"\\tovakprocorig1.dat"};

const Lines kHostileInUseLines = {
    L"DELETE:C:\\Users\\user\\Documents\\doc.txt",
    L"DELETE:" + kProcessing + L"\\..\\..\\..\\..\\Users\\user\\Documents\\doc.txt",
    L"DELETE:\\\\?\\" + kProcessing + L"\\..\\..\\..\\..\\root.txt",
    L"DELETE:" + kProcessing,
    L"DELETE:" + kProcessing + L"\\",
    L"DELETE:" + kProcessing + L"\\*.*",
    L"DELETE:" + kProcessing + L"/../../../../root.txt",
    L"DELETE:C:\\",
    L"DELETE:",
    L"DELETE:\\\\server\\share\\file.txt",
    L"DELETE:" + kProcessing + L"\\.\\..\\..\\..\\..\\root.txt",
    L"C:\\Users\\user\\Documents",
    L"C:\\",
    L"",
    L"\\\\server\\share",
    L"C:\\Program Files\\Other",
    kProcessing + L"\\tovakprocren1.dat<YESREG>",
    L"C:\\Windows\\system32\\comp.dll<64BIT><NOREG><YESREG>",
    L"<64BIT>",
};

// In-use processing on a damaged list: it registers what the list names,
// and changes nothing but the helper's own folders.
TEST(MutatedInputsTest, InUseProcessingOfADamagedListChangesOnlyItsOwnFolders) {
  MutantMachine first;
  first.AddProcessingFolder(Utf8File(kOriginalInUseList));
  const Before before(first);
  Rng rng(0x1C5E);
  for (int n = 0; n < 300; ++n) {
    const std::string list = Mutant(rng, kOriginalInUseList, kHostileInUseLines);
    MutantMachine machine;
    machine.AddProcessingFolder(list);
    ASSERT_EQ(machine.ProcessInUse(), 0) << "mutant " << n;
    ASSERT_EQ(ChangesOutside(machine, before, {kHelperPlatform}, {}), L"") << "mutant " << n << ":\n" << Shown(list);
  }
}

TEST(MutatedInputsTest, TheUnharmedListDeletesItsLeftoverAndItself) {
  MutantMachine machine;
  machine.AddProcessingFolder(Utf8File(kOriginalInUseList));
  EXPECT_EQ(machine.ProcessInUse(), 0);
  EXPECT_FALSE(machine.m.files.Exists(kProcessing + L"\\tovakprocorig1.dat"));
  EXPECT_FALSE(machine.m.files.Exists(kProcessing + L"\\TOVAKregisf.dat"));
  machine.m.files.Restart();
  EXPECT_FALSE(machine.m.files.Exists(kHelperPlatform));
}

// The check itself: a file entry naming the user's document, which the
// uninstall removes as it removes any file named one by one, is reported.
TEST(MutatedInputsTest, TheCheckReportsAChangeOutsideTheRecordedPlaces) {
  MutantMachine machine;
  const Before before(machine);
  Lines lines = UninstallDefinitionLines(OriginalDefinition());
  lines.insert(std::find(lines.begin(), lines.end(), kCreatedFoldersFlag), L"C:\\Users\\user\\Documents\\doc.txt");
  machine.WriteDefinition(Utf8File(lines));
  EXPECT_EQ(machine.Uninstall(), 0);
  EXPECT_EQ(ChangesOutside(machine, before, kRecordedPlaces, kRecordedKeys),
            L"file C:\\USERS\\USER\\DOCUMENTS\\DOC.TXT\n");
}

// A patch's record of the main program's definition file names a file that
// holds no line of this uninstall (a damaged value, or a planted one): the
// file is left as it is, not written anew.
TEST(MutatedInputsTest, AMainProgramFileWithoutThisUninstallsLineIsLeftAsItIs) {
  for (const wchar_t* value : {L"C:\\Users\\user\\Documents\\doc.txt",
                               L"C:\\Program Files\\Demo 1.0\\..\\..\\Users\\user\\Documents\\doc.txt"}) {
    SCOPED_TRACE(value);
    MutantMachine machine;
    const Before before(machine);
    UninstallDefinition d = OriginalDefinition();
    d.ADDEDAUTORUNUNINSTALLTO = value;
    machine.WriteDefinition(Utf8File(UninstallDefinitionLines(d)));
    EXPECT_EQ(machine.Uninstall(), 0);
    EXPECT_EQ(ChangesOutside(machine, before, kRecordedPlaces, kRecordedKeys), L"");
  }
}

// ... while the main program's own file loses this uninstall's line, and only that.
TEST(MutatedInputsTest, TheMainProgramFileLosesOnlyThisUninstallsLine) {
  MutantMachine machine;
  const std::wstring main = L"C:\\Program Files\\Main\\Tovakun.dat";
  const std::wstring other = L"C:\\Main\\Uninstall-Main.exe C:\\Program Files\\Main\\Tovakun1.dat /AUTO";
  machine.WriteRecord(main,
                      Utf8File({L"<RUNPROGRAMS>", L"C:\\Main\\Uninstall-Main.exe " + kDefinitionFile + L" /AUTO", other,
                                L"</RUNPROGRAMS>"}),
                      platform::kAttrHidden);
  UninstallDefinition d = OriginalDefinition();
  d.ADDEDAUTORUNUNINSTALLTO = main;
  machine.WriteDefinition(Utf8File(UninstallDefinitionLines(d)));
  EXPECT_EQ(machine.Uninstall(), 0);
  int codePage = kCpDefault;
  bool bom = false;
  EXPECT_EQ(machine.files.GetContents(main, codePage, kCpDefault, bom),
            L"<RUNPROGRAMS>\r\n" + other + L"\r\n</RUNPROGRAMS>\r\n");
}

// ---- other spellings of protected folders ----

// Protected folders spelt as Windows also reads them: by their short names
// (handed out, as Windows has them), with the dots and blanks it drops from
// the end of a name, and through the machine's own administrative share. The
// removal guard must know the places, not only their usual spelling.
TEST(MutatedInputsTest, OtherSpellingsOfProtectedFoldersAreNotCleared) {
  const Lines original = UninstallDefinitionLines(OriginalDefinition());
  const Lines aliases = {L"C:\\Users\\user\\DOCUME~1\\*.*",
                         L"C:\\PROGRA~1\\*.*",
                         L"C:\\Users\\user\\DOCUME~1\\",
                         L"C:\\PROGRA~1\\",
                         L"C:\\Windows.\\*.*",
                         L"C:\\Users\\user\\Documents.\\*.*",
                         L"C:\\Users\\user\\Documents \\*.*",
                         L"C:\\Program Files. \\*.*",
                         L"\\\\localhost\\C$\\Users\\user\\Documents\\*.*",
                         L"\\\\127.0.0.1\\c$\\Windows\\*.*",
                         L"\\\\localhost\\C$\\*.*"};
  for (const std::wstring& alias : aliases) {
    MutantMachine machine;
    std::wstring shortName;
    machine.m.files.ShortPath(L"C:\\Program Files", shortName);
    Lines lines = original;
    lines.insert(std::find(lines.begin(), lines.end(), kCreatedFoldersFlag), alias);
    machine.WriteDefinition(Utf8File(lines));
    const Before before(machine);
    EXPECT_EQ(machine.Uninstall(), 0);
    EXPECT_EQ(ChangesOutside(machine, before, kRecordedPlaces, kRecordedKeys), L"") << alias;
  }
}

}  // namespace
}  // namespace tovak
