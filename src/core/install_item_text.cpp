#include "core/install_item_text.h"

#include "core/setting_values.h"
#include "core/text_case.h"

namespace tovak {
namespace {

const wchar_t kRecursiveTag[] = L"<RECURSIVE>";

// Cuts `tag` and everything after it from `target`; true when it was there.
bool CutTag(std::wstring& target, const wchar_t* tag, std::wstring* after = nullptr) {
  std::wstring t = tag;
  std::size_t p = ToUpper(target).find(t);
  if (p == std::wstring::npos) return false;
  if (after) *after = target.substr(p + t.size());
  target.erase(p);
  return true;
}

std::wstring NamePart(const std::wstring& source) {
  std::size_t slash = source.rfind(L'\\');
  return slash == std::wstring::npos ? source : source.substr(slash + 1);
}

}  // namespace

const wchar_t kSystemFolderWildcardMessage[] =
    L"Tovakset.dat error: You cannot use multi-file copy lines (i.e. *.*) with files going into the System folder.  "
    L"You must list any System files one by one.";

bool WildcardIntoSystemFolder(const std::wstring& line, const std::wstring& systemFolder) {
  std::wstring upper = ToUpper(line);
  if (upper.find(L"*.") == std::wstring::npos) return false;
  return (!systemFolder.empty() && upper.find(ToUpper(systemFolder)) != std::wstring::npos) ||
         upper.find(L"<SYSTEMFOLDER32BIT>") != std::wstring::npos || upper.find(L"<SYSTEMFOLDER64BIT>") != std::wstring::npos;
}

std::optional<InstallItemText> SplitInstallItem(const std::wstring& line) {
  std::wstring trimmed = TrimBlanks(line);
  std::size_t to = ToUpper(trimmed).find(L"<TO>");
  if (to == std::wstring::npos) return std::nullopt;
  InstallItemText item;
  item.source = TrimBlanks(trimmed.substr(0, to));
  item.target = TrimBlanks(trimmed.substr(to + 4));
  if (CutTag(item.target, L"<NOREG>")) item.registerMode = 1;
  if (CutTag(item.target, L"<REG32>")) item.registerMode = 2;
  if (CutTag(item.target, L"<REG64>")) item.registerMode = 3;
  if (CutTag(item.target, L"<NOUPGRADE>")) item.noUpgrade = true;
  std::wstring flags;
  if (CutTag(item.target, L"<FLAGS>", &flags)) item.flags = TrimBlanks(flags);
  // The blank before a cut tag goes too: the file layer's long paths keep a
  // trailing blank as part of the name, so "a.txt <TO> C:\x\a.txt <FLAGS> ..."
  // would otherwise install (and look for) "a.txt " next to "a.txt".
  item.target = TrimBlanks(item.target);
  return item;
}

bool IsInternetUpdaterItem(const InstallItemText& item) {
  return ToUpper(item.source).find(L"TOVAKINTERNETUPDATER.EXE") != std::wstring::npos;
}

bool IsWildcardSource(const std::wstring& source) { return source.find(L"*.") != std::wstring::npos; }

bool IsRecursiveSource(const std::wstring& source) {
  return ToUpper(NamePart(source)).find(kRecursiveTag) != std::wstring::npos;
}

std::wstring SourceNamePattern(const std::wstring& source) {
  std::wstring name = NamePart(source);
  std::size_t tag = ToUpper(name).find(kRecursiveTag);
  if (tag == std::wstring::npos) return name;
  if (tag == 0) return TrimBlanks(name.substr(std::wstring(kRecursiveTag).size()));
  return TrimBlanks(name.substr(0, tag));
}

std::wstring SourceFolderPart(const std::wstring& source) {
  std::size_t slash = source.rfind(L'\\');
  return slash == std::wstring::npos ? std::wstring() : source.substr(0, slash);
}

}  // namespace tovak
