#include "core/uninstaller_text.h"

#include "core/language_text.h"
#include "core/text_case.h"
#include "core/version_spec.h"

namespace tovak {
namespace {

const wchar_t* const kEnglish[kUninstallerTextCount] = {
    L"Uninstall",
    L"Are you sure you want to remove the program from your computer?",
    L"Yes",
    L"No",
    L"Uninstalled",
    L"has been removed from your computer.",
    L"OK",
    L"Notice",
    L"When the program was installed, some of your system files were replaced with newer versions of those files.  "
    L"Usually you do not want to restore these to your previous versions.  Only do this if you have been having "
    L"problems with other programs that worked fine before you installed this program.",
    L"Under most circumstances, It is highly recommended that you DO NOT RESTORE THESE FILES!",
    L"Restore OLD system files",
    L"DO NOT RESTORE OLD SYSTEM FILES!",
    L"The program itself has been removed, but some files still exist in the place where the program was installed.  "
    L"The files are shown below.  If you want to delete these, click the 'Yes' button.  You will permanently lose "
    L"the files.  Do you want to delete them?",
    L"Yes - Remove",
    L"No - Do not remove them",
    L"Are you sure that you want to remove these files?  They cannot be restored once they have been removed.",
    L"Uninstall Error: An error occurred while trying to remove the program from your computer.  The folder where it "
    L"was originally installed may no longer exist.  The program may or may not be completely removed.",
    L"Do NOT delete this program as it is most likely used by one or more programs on your computer for uninstall "
    L"functionality.",
    L"Please wait...",
};

}  // namespace

std::wstring UninstallerText(int languageBase, int n) {
  (void)languageBase;  // the translations are not built in yet: every language reads English
  if (n < 1 || n > kUninstallerTextCount) return std::wstring();
  return kEnglish[n - 1];
}

int UninstallerLanguageBase(const std::wstring& uninstDiag, int language, int systemLangId) {
  if (ToUpper(uninstDiag).find(L"LANG") != std::wstring::npos) return language;
  if (int base = LanguageBaseOfLangId(systemLangId)) return base;
  return language != 0 ? language : kLanguageEnglish;
}

int LocaleValueToLangId(const std::wstring& value) {
  const std::wstring digits = std::to_wstring(LeadingNumber(value));
  int id = 0;
  for (wchar_t c : digits) {
    if (c < L'0' || c > L'9') return 0;
    id = id * 16 + (c - L'0');
  }
  return id;
}

}  // namespace tovak
