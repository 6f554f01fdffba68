#include "core/install_item_text.h"

#include "core/paths.h"
#include "core/tagged_line.h"
#include "core/text_case.h"
#include "core/text_helpers.h"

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

}  // namespace

const wchar_t kSystemFolderWildcardMessage[] =
    L"Tovakset.dat error: You cannot use multi-file copy lines (i.e. *.*) with files going into the System folder.  "
    L"You must list any System files one by one.";

bool WildcardIntoSystemFolder(const std::wstring& line, const std::wstring& systemFolder) {
  if (!Contains(line, L"*.")) return false;
  return ContainsNoCase(line, systemFolder) || ContainsNoCase(line, L"<SYSTEMFOLDER32BIT>") ||
         ContainsNoCase(line, L"<SYSTEMFOLDER64BIT>");
}

std::optional<InstallItemText> SplitInstallItem(const std::wstring& line) {
  const TaggedLine t(line);
  const std::size_t to = t.Find(L"<TO>");
  if (to == std::wstring::npos) return std::nullopt;
  InstallItemText item;
  item.source = t.Cut(0, to);
  item.target = t.Cut(EndOf(to, L"<TO>"));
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
  return ContainsNoCase(item.source, L"TOVAKINTERNETUPDATER.EXE");
}

bool IsWildcardSource(const std::wstring& source) { return Contains(source, L"*."); }

bool IsRecursiveSource(const std::wstring& source) {
  return ContainsNoCase(SplitFolderAndName(source).name, kRecursiveTag);
}

std::wstring SourceNamePattern(const std::wstring& source) {
  const std::wstring name = SplitFolderAndName(source).name;
  std::size_t tag = ToUpper(name).find(kRecursiveTag);
  if (tag == std::wstring::npos) return name;
  if (tag == 0) return TrimBlanks(name.substr(std::wstring(kRecursiveTag).size()));
  return TrimBlanks(name.substr(0, tag));
}

std::wstring SourceFolderPart(const std::wstring& source) { return SplitFolderAndName(source).folder; }

}  // namespace tovak
