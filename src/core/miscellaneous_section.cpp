#include "core/miscellaneous_section.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>

#include "core/definition_problem.h"
#include "core/setting_lines.h"
#include "core/setting_values.h"
#include "core/text_case.h"
#include "core/text_helpers.h"

namespace tovak {
namespace {

const wchar_t kAclWithoutUninstaller[] =
    L"TOVAKSET.DAT ERROR: You must enable Uninstall Support in order to use ACLITEM (Security Permissions).";
const wchar_t kRightsWithoutType[] = L"Tovakset.dat ERROR: You are missing a <TYPE> setting in a MODIFYRIGHTS statement.";
const wchar_t kRightsWithoutRight[] =
    L"Tovakset.dat ERROR: You are missing a <RIGHT> setting in a MODIFYRIGHTS statement, or the <RIGHT> setting is "
    L"incorrectly before the <TYPE> setting.";
const wchar_t kRightsBadType[] = L"Tovakset.dat ERROR: A <RIGHT> setting in a MODIFYRIGHTS statement contains an invalid value.";
const wchar_t kTaskWithoutEnd[] =
    L"TOVAKSET.DAT ERROR: You are missing a closing /TASKSCHEDULERITEM line in the <MISCELLANEOUS> section.";
const wchar_t kAclWithoutEnd[] = L"TOVAKSET.DAT ERROR: You are missing a closing /ACLITEM line in the <MISCELLANEOUS> section.";

constexpr std::size_t kTaskLineLimit = 80;
constexpr std::size_t kAclLineLimit = 15;

// The MODIFYRIGHTS boxes carry no caption, unlike the other errors of the section.
[[noreturn]] void RightsProblem(const wchar_t* message) { throw DefinitionProblem(message, true, 2, L""); }

// OPENPROGRAM and OPENREADME: "<UNCHECKED>" ends the name and clears the check box.
void ReadOpenTarget(const std::wstring& value, std::wstring& target, bool& checked) {
  std::size_t tag = ToUpper(value).find(L"<UNCHECKED>");
  if (tag != std::wstring::npos) checked = false;
  target = TrimBlanks(value.substr(0, tag));
}

std::vector<Key> BothPassKeys(InstallerState& s) {
  return {{L"FONTNONADMIN:", false, FlagInto(s.FONTNONADMIN)},
          {L"NABYPASSCHECKS:", false, FlagInto(s.NABYPASSCHECKS)}};
}

std::vector<Key> FirstPassKeys(InstallerState& s) {
  std::vector<Key> keys = {{L"AUDIOLOOP:", false, FlagInto(s.AUDIOLOOP)},
                           {L"AUDIOPLAY:", false, FlagInto(s.AUDIOPLAY)},
                           {L"OSDIAG:", false, TextInto(s.OSDIAG)}};
  for (auto& k : BothPassKeys(s)) keys.push_back(k);
  return keys;
}

std::vector<Key> FullPassKeys(InstallerState& s, const std::function<double()>& randomFraction) {
  std::vector<Key> keys = {
      {L"OPENPROGRAM:", false, [&](const std::wstring& v) { ReadOpenTarget(v, s.OPENPROGRAM, s.OpenProgramChecked); }},
      {L"OPENREADME:", false, [&](const std::wstring& v) { ReadOpenTarget(v, s.OPENREADME, s.OpenReadmeChecked); }},
      {L"OPENURLINSTALL:", false, [&](const std::wstring& v) { s.OPENURLINSTALL = UrlForThisInstall(v, randomFraction); }},
      {L"OPENURLUNINSTALL:", false, TextInto(s.OPENURLUNINSTALL)},
      {L"SETINSTALLEDPATCH:", false, TextInto(s.SETINSTALLEDPATCH)},
      {L"SETINSTALLEDPATCHIFEXIST:", false, TextInto(s.SETINSTALLEDPATCHIFEXIST)},
      {L"KEEPLOGFILE:", false, FlagInto(s.KEEPLOGFILE)},
      {L"SHOWSUCCESSFUL:", false, FlagInto(s.SHOWSUCCESSFUL)},
      {L"LINKUACADMIN:", false, FlagInto(s.LINKUACADMIN)},
      {L"NANOUPGRADEADMIN:", false, FlagInto(s.NANOUPGRADEADMIN)},
      {L"ALWAYSREGISTER:", false, [&](const std::wstring& v) {
         long long mode = ValueInteger(v);
         if (mode == 0 || mode == 1) s.ALWAYSREGISTER = mode == 1;
       }},
      {L"ACCESSTL:", false, TextInto(s.ACCESSTL)},
      {L"NOWRITETOVAKFILES:", false, FlagInto(s.NOWRITETOVAKFILES)},
      {L"AUTOKEEPEXTRAFILES:", false, NumberInto(s.AUTOKEEPEXTRAFILES)},
      {L"ALLOWINSTALLFILEMOVES:", false, NumberInto(s.ALLOWINSTALLFILEMOVES)},
      {L"INSTDIAG:", false, [&](const std::wstring& v) { s.INSTDIAG = ToUpper(v); }},
      {L"UNINSTDIAG:", false, TextInto(s.UNINSTDIAG)},
      {L"REBOOT:", false, NumberInto(s.REBOOT)},
      {L"FORCESHELLUPDATE:", false, FlagInto(s.FORCESHELLUPDATE)},
      {L"ARPICON:", false, TextInto(s.ARPICON)},
      {L"UPDATECLOSEPROCESS:", false, TextInto(s.UPDATECLOSEPROCESS)},
      {L"PROCESSCLOSEALL:", false, FlagInto(s.PROCESSCLOSEALL)},
      {L"PROCESSCLOSEMODE:", false, NumberInto(s.PROCESSCLOSEMODE)},
      {L"UNINSTALLSHELLREFRESH:", false, NumberInto(s.UNINSTALLSHELLREFRESH)},
      {L"NOVIRTUALSTOREPROCESS:", false, FlagInto(s.NOVIRTUALSTOREPROCESS)},
      {L"NOSYSTEMRESTORE:", false, FlagInto(s.NOSYSTEMRESTORE)},
      {L"INSTALLIU:", false, FlagInto(s.INSTALLIU)},
      {L"INSTALLINTERMEDIARY:", false, FlagInto(s.INSTALLINTERMEDIARY)},
      {L"ACLNOAUTORESTORE:", false, FlagInto(s.ACLNOAUTORESTORE)},
      {L"ACLSHOWERROR:", false, FlagInto(s.ACLSHOWERROR)},
      {L"ACLFORCE64USE:", false, FlagInto(s.ACLFORCE64USE)},
  };
  for (auto& k : BothPassKeys(s)) keys.push_back(k);
  return keys;
}

void ReadFileAssociation(InstallerState& s, const std::wstring& line) {
  std::wstring value;
  if (!FindKey(line, L"FILETYPEASSOCIATE:", false, value)) return;
  std::wstring upper = ToUpper(value);
  std::size_t with = upper.find(L"<WITH>");
  if (with == std::wstring::npos) return;
  std::size_t icon = upper.find(L"<ICON>", with + 6);
  FileAssociationItem item;
  item.extension = TrimBlanks(value.substr(0, with));
  if (item.extension.find(L'.') == std::wstring::npos) item.extension = L"." + item.extension;
  item.program = TrimBlanks(value.substr(with + 6, icon == std::wstring::npos ? std::wstring::npos : icon - with - 6));
  item.icon = icon == std::wstring::npos ? item.program : TrimBlanks(value.substr(icon + 6));
  s.FileAssociationItems.push_back(item);
}

void ReadModifyRights(InstallerState& s, const std::wstring& line) {
  std::wstring value;
  if (!FindKey(line, L"MODIFYRIGHTS:", false, value)) return;
  std::wstring upper = ToUpper(value);
  std::size_t type = upper.find(L"<TYPE>");
  if (type == std::wstring::npos) RightsProblem(kRightsWithoutType);
  std::size_t right = upper.find(L"<RIGHT>", type + 6);
  if (right == std::wstring::npos) RightsProblem(kRightsWithoutRight);
  std::wstring kind = TrimBlanks(upper.substr(type + 6, right - type - 6));
  if (!Contains(kind, L"ADD") && !Contains(kind, L"REM")) RightsProblem(kRightsBadType);
  std::size_t noUninstall = upper.find(L"<NOUNINSTALL>", right + 7);
  ModifyRightsItem item;
  item.account = TrimBlanks(value.substr(0, type));
  item.add = !Contains(kind, L"REM");
  item.noUninstall = noUninstall != std::wstring::npos;
  item.right = TrimBlanks(value.substr(right + 7, item.noUninstall ? noUninstall - right - 7 : std::wstring::npos));
  s.ModifyRightsItems.push_back(item);
}

// Later tests override earlier ones, so "NON-ADMIN" (which holds "ADMIN") stays 2 and "ADMIN 1" is 1.
int AppliesToFromValue(const std::wstring& upper, int current) {
  int result = current;
  if (Contains(upper, L"ALL") || Contains(upper, L"0")) result = 0;
  if (Contains(upper, L"NONADMIN") || Contains(upper, L"NON-ADMIN") || Contains(upper, L"2")) result = 2;
  if (Contains(upper, L"ADMIN") && result != 2) result = 1;
  if (Contains(upper, L"1")) result = 1;
  return result;
}

int NonAdminWhereFromValue(const std::wstring& upper, int current) {
  int result = current;
  if (Contains(upper, L"NONADMIN") || Contains(upper, L"NON-ADMIN") || Contains(upper, L"2")) result = 2;
  if (StartsWith(TrimBlanks(upper), L"ADMIN") || Contains(upper, L"1")) result = 1;
  return result;
}

std::wstring ItemName(const std::wstring& line, const wchar_t* key) {
  std::wstring value;
  FindKey(line, key, false, value);
  return TrimBlanks(value);
}

// Returns the index of the item's closing line.
std::size_t ReadTaskItem(InstallerState& s, const std::vector<std::wstring>& lines, std::size_t open) {
  std::size_t close = FindClosingLine(lines, open, L"/TASKSCHEDULERITEM", kTaskLineLimit);
  if (close == kNoClosingLine) throw DefinitionProblem(kTaskWithoutEnd, true);
  TaskItem item;
  item.name = ItemName(lines[open], L"TASKSCHEDULERITEM:");
  std::wstring value;
  for (std::size_t n = open + 1; n < close; ++n) {
    item.text += L"\r\n" + TrimBlanks(lines[n]);
    if (FindKey(lines[n], L"APPLIESTO:", false, value)) item.appliesTo = AppliesToFromValue(ToUpper(value), item.appliesTo);
    if (FindKey(lines[n], L"NADOWHERE:", false, value))
      item.nonAdminWhere = NonAdminWhereFromValue(ToUpper(value), item.nonAdminWhere);
  }
  s.TaskItems.push_back(item);
  return close;
}

// Returns the index of the item's closing line.
std::size_t ReadAclItem(InstallerState& s, const std::vector<std::wstring>& lines, std::size_t open) {
  std::size_t close = FindClosingLine(lines, open, L"/ACLITEM", kAclLineLimit);
  if (close == kNoClosingLine) throw DefinitionProblem(kAclWithoutEnd, true);
  AclItem item;
  item.name = ItemName(lines[open], L"ACLITEM:");
  const std::vector<Key> keys = {
      {L"ACLWHEN:", false, TextInto(item.when)},
      {L"ACLAPPLIESTO:", false, TextInto(item.appliesTo)},
      {L"ACLMODE:", false, TextInto(item.mode)},
      {L"ACLPERMISSION:", false, TextInto(item.permission)},
      {L"ACLOBJECT:", false, [&](const std::wstring& v) {
         item.object = (!v.empty() && v.back() == L'\\') ? v.substr(0, v.size() - 1) : v;
       }},
      {L"ACLCUSTOMLINE:", false, TextInto(item.customLine)},
  };
  for (std::size_t n = open + 1; n < close; ++n) ApplyKeys(lines[n], keys);
  s.AclItems.push_back(item);
  return close;
}

void ReadFullPass(InstallerState& s, const std::vector<std::wstring>& lines, const std::function<double()>& randomFraction) {
  s.OPENPROGRAM.clear();
  s.OPENREADME.clear();
  s.INSTALLIU = true;
  s.INSTALLINTERMEDIARY = false;
  s.ACLSHOWERROR = true;
  s.PROCESSCLOSEMODE = 1;
  s.FileAssociationItems.clear();
  s.ModifyRightsItems.clear();
  s.TaskItems.clear();
  s.AclItems.clear();
  const std::vector<Key> keys = FullPassKeys(s, randomFraction);
  const SectionRange& r = s.Miscellaneous;
  if (!r.found()) return;
  for (std::size_t n = static_cast<std::size_t>(r.start); n + 1 < static_cast<std::size_t>(r.end) && n < lines.size(); ++n) {
    try {
      ApplyKeys(lines[n], keys);
      if (ContainsNoCase(lines[n], L"FILETYPEASSOCIATE:")) ReadFileAssociation(s, lines[n]);
      if (ContainsNoCase(lines[n], L"MODIFYRIGHTS:")) ReadModifyRights(s, lines[n]);
      if (ContainsNoCase(lines[n], L"TASKSCHEDULERITEM:"))
        n = ReadTaskItem(s, lines, n);
      else if (ContainsNoCase(lines[n], L"ACLITEM:"))
        n = ReadAclItem(s, lines, n);
    } catch (DefinitionProblem& p) {
      p.SetLineIfUnknown(static_cast<int>(n) + 1);
      throw;
    }
  }
}

}  // namespace

void ReadMiscellaneous(int pass, InstallerState& s, std::vector<std::wstring>& lines,
                       const std::function<double()>& randomFraction) {
  if (s.UpgradeNotFound) BlankUpgradeFolderLines(s.Miscellaneous, lines);
  if (pass == 0) {
    const std::vector<Key> keys = FirstPassKeys(s);
    ForEachLine(s.Miscellaneous, lines, [&](const std::wstring& line) { ApplyKeys(line, keys); });
    return;
  }
  ReadFullPass(s, lines, randomFraction);
  if (!s.AclItems.empty() && s.UninstallerName.empty() && s.TYPE != ProgramType::Patch)
    throw DefinitionProblem(kAclWithoutUninstaller, true);
}

std::function<double()> ClockSeededFraction() {
  return [engine = std::shared_ptr<std::mt19937_64>()]() mutable {
    if (!engine)
      engine = std::make_shared<std::mt19937_64>(
          static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    return static_cast<double>((*engine)() >> 11) * 0x1.0p-53;  // 53 random bits: never 1.0
  };
}

std::wstring UrlForThisInstall(const std::wstring& value, const std::function<double()>& randomFraction) {
  std::size_t tag = ToUpper(value).find(L"<RANDOM>");
  if (tag == std::wstring::npos) return value;
  long long n = ValueInteger(value.substr(tag + 8));
  if (n > 0 && static_cast<long long>(static_cast<double>(n) * randomFraction()) + 1 != 1) return std::wstring();
  return value.substr(0, tag);
}

bool IsBrowserAddress(const std::wstring& address) {
  const std::wstring upper = ToUpper(address);
  const bool web = (StartsWith(upper, L"HTTP://") && upper.size() > 7) || (StartsWith(upper, L"HTTPS://") && upper.size() > 8);
  if (!web) return false;
  for (wchar_t c : address)
    if (c == L'"' || c < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace tovak
