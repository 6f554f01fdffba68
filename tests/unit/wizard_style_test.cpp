/*
 * Checks how the GUI type text and the Windows version settle a wizard style and look, when that
 * choice falls back at load, and what each choice means for pictures, button kind, captions, the
 * agreement rule and picture resampling. A WizardChoice pairs a style with a look; kW4 to kW6 all
 * use style Wizard3 and differ only in look.
 */
#include "core/wizard_style.h"

#include <gtest/gtest.h>

#include "core/language_text.h"

namespace tovak {
namespace {

constexpr WizardChoice kW1{WizardStyle::Wizard1, WizardLook::Plain};
constexpr WizardChoice kW2{WizardStyle::Wizard2, WizardLook::Plain};
constexpr WizardChoice kW3{WizardStyle::Wizard3, WizardLook::Plain};
constexpr WizardChoice kW4{WizardStyle::Wizard3, WizardLook::Wizard4};
constexpr WizardChoice kW5{WizardStyle::Wizard3, WizardLook::Wizard5};
constexpr WizardChoice kW6{WizardStyle::Wizard3, WizardLook::Wizard6};

void ExpectChoice(WizardChoice actual, WizardChoice expected, const std::wstring& what) {
  EXPECT_EQ(actual.style, expected.style) << what;
  EXPECT_EQ(actual.look, expected.look) << what;
}

// The text is trimmed and compared without regard to case, and unknown text gives Unknown. AUTO or
// an empty text gives kW3 on 5.x, kW6 on 6.0 and 10.0, and kW4 on 6.1 and 6.3; WIZARD4 to WIZARD6
// named outright are kept even on 5.1.
TEST(WizardStyle, GuiTypeAndWindowsVersionDecideTheStyle) {
  struct Case {
    const wchar_t* guiType;
    unsigned major, minor;
    WizardChoice expected;
  };
  const Case cases[] = {
      {L"WIZARD", 10, 0, kW1},
      {L" wizard1 ", 10, 0, kW1},
      {L"WIZARD2", 10, 0, kW2},
      {L"WIZARD3", 10, 0, kW3},
      {L"WIZARD4", 5, 1, kW4},
      {L"WIZARD5", 5, 1, kW5},
      {L"WIZARD6", 5, 1, kW6},
      {L"CLASSIC", 10, 0, {WizardStyle::Classic, WizardLook::Plain}},
      {L"FANCY", 10, 0, {WizardStyle::Unknown, WizardLook::Plain}},
      {L"AUTO", 10, 0, kW6},  // Windows 10
      {L"AUTO", 6, 1, kW4},   // Windows 7
      {L"AUTO", 6, 0, kW6},   // Vista
      {L"AUTO", 5, 1, kW3},   // XP
      {L"", 5, 0, kW3},       // absent: automatic
      {L"", 6, 3, kW4},
  };
  for (const Case& c : cases)
    ExpectChoice(ResolveWizardStyle(c.guiType, c.major, c.minor), c.expected,
                 std::wstring(c.guiType) + L" on " + std::to_wstring(c.major) + L"." + std::to_wstring(c.minor));
}

// The fallback compares major and minor: 4.0 and 4.3 lose Wizard3 together with its look, while
// 4.10 keeps it. A failed second button set (true) forces kW1 even on 10.0, and kW2 is kept on
// 4.0.
TEST(WizardStyle, Wizard3FallsBackToWizard1OnOldWindowsOrWithoutItsButtons) {
  ExpectChoice(WizardStyleAtLoad(kW3, 4, 0, false), kW1, L"NT 4.0");
  ExpectChoice(WizardStyleAtLoad(kW6, 4, 3, false), kW1, L"4.3 drops the look too");
  ExpectChoice(WizardStyleAtLoad(kW4, 10, 0, true), kW1, L"second button set failed");
  ExpectChoice(WizardStyleAtLoad(kW4, 4, 10, false), kW4, L"4.10 keeps it");
  ExpectChoice(WizardStyleAtLoad(kW2, 4, 0, false), kW2, L"only WIZARD3 falls back");
  ExpectChoice(WizardStyleAtLoad(kW3, 5, 1, false), kW3, L"XP keeps it");
}

// Without package pictures, kW1, kW3 and kW4 use the MODERN05 bitmap with MODERNSMALL25. kW2, kW5
// and kW6 use the JPEG WIZARD2IMAGE with MODERNSMALL16. In these cases the small picture is a
// bitmap resource.
TEST(WizardStyle, PicturesByStyleAndThePackagesOwn) {
  struct Case {
    WizardChoice choice;
    PictureSource leftSource;
    const wchar_t* left;
    const wchar_t* small;
  };
  const Case cases[] = {
      {kW1, PictureSource::BitmapResource, L"MODERN05", L"MODERNSMALL25"},
      {kW2, PictureSource::JpegResource, L"WIZARD2IMAGE", L"MODERNSMALL16"},
      {kW3, PictureSource::BitmapResource, L"MODERN05", L"MODERNSMALL25"},
      {kW4, PictureSource::BitmapResource, L"MODERN05", L"MODERNSMALL25"},
      {kW5, PictureSource::JpegResource, L"WIZARD2IMAGE", L"MODERNSMALL16"},
      {kW6, PictureSource::JpegResource, L"WIZARD2IMAGE", L"MODERNSMALL16"},
  };
  for (const Case& c : cases) {
    WizardPictures pictures = WizardPicturesFor(c.choice, L"", L"");
    EXPECT_EQ(pictures.left.source, c.leftSource) << c.left;
    EXPECT_EQ(pictures.left.name, c.left);
    EXPECT_EQ(pictures.small.source, PictureSource::BitmapResource);
    EXPECT_EQ(pictures.small.name, c.small);
  }
  // A package path replaces only its own picture, which is then read as a file; the other picture
  // keeps the style's resource.
  WizardPictures own = WizardPicturesFor(kW6, L"C:\\Pkg\\LEFT.BMP", L"");
  EXPECT_EQ(own.left.source, PictureSource::File);
  EXPECT_EQ(own.left.name, L"C:\\Pkg\\LEFT.BMP");
  EXPECT_EQ(own.small.name, L"MODERNSMALL16");
  own = WizardPicturesFor(kW1, L"", L"C:\\Pkg\\SMALL.BMP");
  EXPECT_EQ(own.left.name, L"MODERN05");
  EXPECT_EQ(own.small.source, PictureSource::File);
  EXPECT_EQ(own.small.name, L"C:\\Pkg\\SMALL.BMP");
}

// kW1 uses the standard picture buttons and kW2 themed ones. kW3 and kW5 use the second set with
// pictures, kW4 and kW6 the second set with text.
TEST(WizardStyle, ButtonsAndTheirCaptions) {
  EXPECT_EQ(WizardButtonsFor(kW1), WizardButtons::StandardPictures);
  EXPECT_EQ(WizardButtonsFor(kW2), WizardButtons::Themed);
  EXPECT_EQ(WizardButtonsFor(kW3), WizardButtons::SecondSetPictures);
  EXPECT_EQ(WizardButtonsFor(kW5), WizardButtons::SecondSetPictures);
  EXPECT_EQ(WizardButtonsFor(kW4), WizardButtons::SecondSetText);
  EXPECT_EQ(WizardButtonsFor(kW6), WizardButtons::SecondSetText);

  // Text buttons add arrows to Back and Next and picture buttons do not. Other languages take the
  // Next word from LanguageText entry 61 and add the same arrow.
  WizardButtonCaptions text = WizardButtonCaptionsFor(kW6, kLanguageEnglish);
  EXPECT_EQ(text.cancel, L"Cancel");
  EXPECT_EQ(text.back, L"< Back");
  EXPECT_EQ(text.next, L"Next >");
  EXPECT_EQ(text.ok, L"OK");
  WizardButtonCaptions pictures = WizardButtonCaptionsFor(kW5, kLanguageEnglish);
  EXPECT_EQ(pictures.back, L"Back");
  EXPECT_EQ(pictures.next, L"Next");
  const int german = 400;
  EXPECT_EQ(WizardButtonCaptionsFor(kW4, german).next, LanguageText(german, 61) + L" >");
}

// Of the choices checked, only kW1 leaves Next enabled before agreement.
TEST(WizardStyle, OnlyWizard1KeepsNextEnabledBeforeAgreement) {
  EXPECT_FALSE(NextDisabledUntilAgreement(kW1));
  EXPECT_TRUE(NextDisabledUntilAgreement(kW2));
  EXPECT_TRUE(NextDisabledUntilAgreement(kW3));
  EXPECT_TRUE(NextDisabledUntilAgreement(kW6));
}

// Resampling happens at scale 2 or 3 on major 5 or later, for the JPEG left picture (kW2, kW5,
// kW6) or for a package's own picture with kW3. The kW3 and kW4 bitmaps stay as they are, and kW1
// is not resampled even with its own picture.
TEST(WizardStyle, LeftPictureResampledForTheLargerLayout) {
  struct Case {
    WizardChoice choice;
    int scale;
    bool ownLeftPicture;
    unsigned major;
    bool resampled;
  };
  const Case cases[] = {
      {kW2, 2, false, 6, true},  {kW2, 3, false, 5, true},  {kW2, 0, false, 6, false},
      {kW2, 2, false, 4, false},  // Windows 9x and NT 4 cannot
      {kW3, 2, false, 6, false},
      {kW3, 2, true, 6, true},    {kW4, 3, false, 6, false}, {kW5, 2, false, 6, true},
      {kW6, 3, false, 10, true},  {kW1, 2, true, 6, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResampleLeftPicture(c.choice, c.scale, c.ownLeftPicture, c.major), c.resampled)
        << static_cast<int>(c.choice.style) << "/" << static_cast<int>(c.choice.look) << " scale " << c.scale
        << " own " << c.ownLeftPicture << " major " << c.major;
}

}  // namespace
}  // namespace tovak
