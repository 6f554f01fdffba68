/*
 * Maps a GUITYPE value and the Windows version to a style and look. From that pair it then derives
 * the pictures, the kind of buttons and their captions, whether Next is disabled, and whether the
 * left picture is resampled. ResolveWizardStyle reads the value, and WizardStyleAtLoad may then
 * turn WIZARD3 into WIZARD1. The remaining functions take the choice that results.
 */
#include "core/wizard_style.h"

#include "core/language_text.h"
#include "core/text_case.h"
#include "core/text_helpers.h"

namespace tovak {
namespace {

struct NamedStyle {
  const wchar_t* value;
  WizardChoice choice;
};

// Matched exactly after upper-casing. "WIZARD" and "WIZARD1" give the same choice.
constexpr NamedStyle kNamedStyles[] = {
    {L"WIZARD", {WizardStyle::Wizard1, WizardLook::Plain}},
    {L"WIZARD1", {WizardStyle::Wizard1, WizardLook::Plain}},
    {L"WIZARD2", {WizardStyle::Wizard2, WizardLook::Plain}},
    {L"WIZARD3", {WizardStyle::Wizard3, WizardLook::Plain}},
    {L"WIZARD4", {WizardStyle::Wizard3, WizardLook::Wizard4}},
    {L"WIZARD5", {WizardStyle::Wizard3, WizardLook::Wizard5}},
    {L"WIZARD6", {WizardStyle::Wizard3, WizardLook::Wizard6}},
    {L"CLASSIC", {WizardStyle::Classic, WizardLook::Plain}},
};

// Windows 5 and below get plain WIZARD3. Later versions get the WIZARD4 look when the minor
// version is nonzero, else the WIZARD6 look. Example: 6.1 gives WIZARD4 and 10.0 gives WIZARD6.
WizardChoice AutomaticStyle(unsigned major, unsigned minor) {
  if (major <= 5) return {WizardStyle::Wizard3, WizardLook::Plain};
  return {WizardStyle::Wizard3, minor != 0 ? WizardLook::Wizard4 : WizardLook::Wizard6};
}

// WIZARD2 and the WIZARD5 and WIZARD6 looks share the themed pictures.
bool UsesWizard2Pictures(WizardChoice choice) {
  return choice.style == WizardStyle::Wizard2 || choice.look == WizardLook::Wizard5 ||
         choice.look == WizardLook::Wizard6;
}

bool IsWizard3(WizardChoice choice) { return choice.style == WizardStyle::Wizard3; }

}  // namespace

WizardChoice ResolveWizardStyle(const std::wstring& guiType, unsigned major, unsigned minor) {
  // " auto " means automatic too. A name not in the table gives Unknown.
  std::wstring value = ToUpper(TrimBlanks(guiType));
  if (value.empty() || value == L"AUTO") return AutomaticStyle(major, minor);
  for (const NamedStyle& named : kNamedStyles)
    if (value == named.value) return named.choice;
  return {WizardStyle::Unknown, WizardLook::Plain};
}

WizardChoice WizardStyleAtLoad(WizardChoice choice, unsigned major, unsigned minor, bool secondSetFailed) {
  // Every WIZARD3 look falls back, and the fallback drops the look as well.
  bool oldWindows = major == 4 && (minor == 0 || minor == 3);
  if (IsWizard3(choice) && (oldWindows || secondSetFailed)) return {WizardStyle::Wizard1, WizardLook::Plain};
  return choice;
}

WizardPictures WizardPicturesFor(WizardChoice choice, const std::wstring& leftImageFile,
                                 const std::wstring& smallImageFile) {
  WizardPictures pictures;
  // The resources are chosen first; each given file then replaces its own picture independently of
  // the other.
  if (UsesWizard2Pictures(choice)) {
    pictures.left = {PictureSource::JpegResource, L"WIZARD2IMAGE"};
    pictures.small = {PictureSource::BitmapResource, L"MODERNSMALL16"};
  } else {
    pictures.left = {PictureSource::BitmapResource, L"MODERN05"};
    pictures.small = {PictureSource::BitmapResource, L"MODERNSMALL25"};
  }
  if (!leftImageFile.empty()) pictures.left = {PictureSource::File, leftImageFile};
  if (!smallImageFile.empty()) pictures.small = {PictureSource::File, smallImageFile};
  return pictures;
}

WizardButtons WizardButtonsFor(WizardChoice choice) {
  if (choice.style == WizardStyle::Wizard2) return WizardButtons::Themed;
  // WIZARD1, Classic and Unknown all get the standard buttons with pictures.
  if (!IsWizard3(choice)) return WizardButtons::StandardPictures;
  bool textOnly = choice.look == WizardLook::Wizard4 || choice.look == WizardLook::Wizard6;
  return textOnly ? WizardButtons::SecondSetText : WizardButtons::SecondSetPictures;
}

WizardButtonCaptions WizardButtonCaptionsFor(WizardChoice choice, int languageBase) {
  // The text numbers follow the fields' order: cancel, back, next, ok.
  WizardButtonCaptions captions{LanguageText(languageBase, 11), LanguageText(languageBase, 62),
                                LanguageText(languageBase, 61), LanguageText(languageBase, 33)};
  if (WizardButtonsFor(choice) == WizardButtons::SecondSetText) {
    captions.back = L"< " + captions.back;
    captions.next += L" >";
  }
  return captions;
}

bool NextDisabledUntilAgreement(WizardChoice choice) {
  return choice.style == WizardStyle::Wizard2 || IsWizard3(choice);
}

bool ResampleLeftPicture(WizardChoice choice, int scale, bool leftImageGiven, unsigned major) {
  // Scales 0 and 1, and Windows 4 and below, never resample. Past those checks WIZARD2 always
  // does, and WIZARD1 and Classic never do.
  if (scale != 2 && scale != 3) return false;
  if (major <= 4) return false;
  if (choice.style == WizardStyle::Wizard2) return true;
  return IsWizard3(choice) && (leftImageGiven || UsesWizard2Pictures(choice));
}

}  // namespace tovak
