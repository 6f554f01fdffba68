/*
 * Composes the texts of the folder, information, progress and finish screens from the language's
 * text table, NAME and VERSION. English literals and the Russian word order are the exceptions.
 * WizardCaptionsFor fills every folder-screen caption and only then calls ApplyUpgradeMode, whose
 * instructions, Change visibility and folder label overwrite the defaults. ComposeFinishTitle
 * takes any success text, and FinishTitleFor feeds it text 31.
 */
#include "core/wizard_texts.h"

#include "core/language_text.h"
#include "core/text_helpers.h"

namespace tovak {
namespace {

bool IsEnglish(int languageBase) { return languageBase == kLanguageEnglish || languageBase == 0; }

// An upgrade is a patch whose original type was not a patch.
bool IsUpgrade(const InstallerState& s) {
  return s.TYPE == ProgramType::Patch && s.OriginalType != ProgramType::Patch;
}

// Only the English title includes VERSION. Russian puts text 3 first, and the other languages put
// NAME first.
std::wstring MainTitle(int base, const std::wstring& name, const std::wstring& version) {
  if (IsEnglish(base)) return L"Welcome to the install wizard for " + name + version;
  if (base == kLanguageRussian) return LanguageText(base, 3) + L" " + name;
  return name + L" " + LanguageText(base, 3);
}

void ApplyUpgradeMode(const InstallerState& s, WizardCaptions& c) {
  // A folder mode outside 1 to 3 leaves the normal captions.
  if (!IsUpgrade(s) || s.UPGRADEFOLDERMODE < 1 || s.UPGRADEFOLDERMODE > 3) return;
  c.mainInstructions = UpgradeInstructions(s.Language, s.UPGRADEFOLDERMODE, s.OldName);
  // Mode 1 keeps Change; modes 2 and 3 hide it. Only mode 3 shows the old folder.
  c.changeHidden = s.UPGRADEFOLDERMODE == 2 || s.UPGRADEFOLDERMODE == 3;
  if (s.UPGRADEFOLDERMODE == 3) c.folderLabel = s.OldVersionFolder;
}

}  // namespace

WizardCaptions WizardCaptionsFor(const InstallerState& s, WizardStyle style) {
  const int base = s.Language;
  const bool english = IsEnglish(base);
  const std::wstring nameVersion = s.NAME + s.VERSION;
  WizardCaptions c;
  c.window = nameVersion + (english ? L" Install" : L" " + LanguageText(base, 2));
  c.mainTitle = MainTitle(base, s.NAME, s.VERSION);
  // Compares language bases numerically. Example: "MyApplication Suite Professional" with " 2.0"
  // makes 36 characters and qualifies.
  c.mainTitleAt12Points = base <= kLanguagePortuguese && nameVersion.size() > 30;
  c.mainInstructions = english
                           ? L"The wizard will install " + nameVersion + L" on your computer in the following folder:"
                           : LanguageText(base, 42);
  // Only English WIZARD3, with any of its looks, gets the literal that names Next.
  c.moreInstructions = english && style == WizardStyle::Wizard3
                           ? L"When you are ready to install, click the 'Next' button."
                           : LanguageText(base, 43);
  c.changeLink = LanguageText(base, 44);
  c.programs = LanguageText(base, 12);
  c.startMenu = LanguageText(base, 13);
  c.desktop = LanguageText(base, 14);
  c.currentUser = LanguageText(base, 81);
  c.allUsers = LanguageText(base, 82);
  c.agree = LanguageText(base, 45);
  c.disagree = LanguageText(base, 46);
  c.restart = LanguageText(base, 47);
  c.reboot = LanguageText(base, 41);
  c.readme = LanguageText(base, 63);
  ApplyUpgradeMode(s, c);
  return c;
}

std::wstring UpgradeInstructions(int languageBase, long long folderMode, const std::wstring& oldName) {
  // Modes 1 and 2 share one sentence, made of text 48, the old name and text 49. Mode 3 uses an
  // English literal, or text 48, the name, a period and text 50.
  if (folderMode != 3) return LanguageText(languageBase, 48) + L" " + oldName + L" " + LanguageText(languageBase, 49);
  if (IsEnglish(languageBase))
    return L"This wizard found " + oldName + L" on your computer in the following folder. It will be upgraded.";
  return LanguageText(languageBase, 48) + L" " + oldName + L". " + LanguageText(languageBase, 50);
}

std::wstring InformationTitle(int languageBase, const std::wstring& name, const std::wstring& version) {
  return name + version + L" " + LanguageText(languageBase, 25);
}

std::wstring ProgressTitle(int languageBase, const std::wstring& name) {
  // Text 21 starts with the end of a sentence (".  Please wait..."), which
  // the line break replaces.
  std::wstring wait = LanguageText(languageBase, 21);
  // A text of two characters or fewer leaves the second line empty.
  wait = wait.size() > 2 ? TrimBlanks(wait.substr(2)) : std::wstring();
  return LanguageText(languageBase, 20) + L" " + name + L"\r\n" + wait;
}

FinishTitle ComposeFinishTitle(int languageBase, const std::wstring& nameVersion, const std::wstring& successText) {
  FinishTitle title{nameVersion + L" " + successText, false};
  if (languageBase != kLanguageRussian) return title;
  // The Russian text names the program in its middle, where "..." stands.
  std::size_t dots = successText.find(L"...");
  if (dots == std::wstring::npos) {
    title.russianSplitMissing = true;
    return title;
  }
  // The character just before "..." is dropped with it. Example: "A ... B" with "X 1" gives "A X 1
  // B".
  std::wstring before = successText.substr(0, dots == 0 ? 0 : dots - 1);
  std::wstring after = successText.substr(dots + 3);
  if (StartsWith(after, L" ")) after.erase(0, 1);
  title.text = before + L" " + nameVersion + L" " + after;
  return title;
}

FinishTitle FinishTitleFor(int languageBase, const std::wstring& name, const std::wstring& version) {
  return ComposeFinishTitle(languageBase, name + version, LanguageText(languageBase, 31));
}

std::wstring OpenProgramCaption(int languageBase, const std::wstring& name) {
  // Other languages use text 32 as it is, without the program's name.
  if (IsEnglish(languageBase)) return L"Open the " + name + L" program when you click OK";
  return LanguageText(languageBase, 32);
}

}  // namespace tovak
