// Which wizard a run shows and how it looks: the style named by GUITYPE and
// the Windows version, its pictures, its buttons and their captions.
#pragma once

#include <string>

namespace tovak {

enum class WizardStyle { Wizard1, Wizard2, Wizard3, Classic, Unknown };
// The looks of WIZARD3 that GUITYPE names as WIZARD4, WIZARD5 and WIZARD6.
enum class WizardLook { Plain, Wizard4, Wizard5, Wizard6 };

struct WizardChoice {
  WizardStyle style = WizardStyle::Wizard3;
  WizardLook look = WizardLook::Plain;
};

// The style of a GUITYPE value (any case, blanks around allowed): "WIZARD" is
// WIZARD1, WIZARD4 to 6 are looks of WIZARD3, and "AUTO" or an empty value
// follows the Windows version. A stored GUITYPE and WizardLook pair reads
// back through `WizardLook.empty() ? GUITYPE : WizardLook`.
WizardChoice ResolveWizardStyle(const std::wstring& guiType, unsigned major, unsigned minor);

// The style the window settles on when it loads: WIZARD3 falls back to a
// plain WIZARD1 on Windows 4.0 and 4.3, and whenever its second button set
// could not be set up.
WizardChoice WizardStyleAtLoad(WizardChoice choice, unsigned major, unsigned minor, bool secondSetFailed);

enum class PictureSource { BitmapResource, JpegResource, File };

struct WizardPicture {
  PictureSource source = PictureSource::BitmapResource;
  std::wstring name;  // the resource name, or the file's path
};

struct WizardPictures {
  WizardPicture left, small;
};

// The left and small pictures; WIZARDLEFTIMAGE and WIZARDSMALLIMAGE (full
// paths, empty when unset) replace them in every style.
WizardPictures WizardPicturesFor(WizardChoice choice, const std::wstring& leftImageFile,
                                 const std::wstring& smallImageFile);

enum class WizardButtons {
  StandardPictures,   // WIZARD1: the standard buttons with pictures
  Themed,             // WIZARD2: the standard buttons drawn by the window
  SecondSetPictures,  // WIZARD3 and its WIZARD5 look
  SecondSetText,      // the WIZARD4 and WIZARD6 looks: text only
};
WizardButtons WizardButtonsFor(WizardChoice choice);

struct WizardButtonCaptions {
  std::wstring cancel, back, next, ok;
};
// Texts 11, 62, 61 and 33; text-only buttons read "< Back" and "Next >".
WizardButtonCaptions WizardButtonCaptionsFor(WizardChoice choice, int languageBase);

// Whether Next is disabled (not only locked) until the information text is
// agreed to; WIZARD1 keeps it enabled and ignores it instead.
bool NextDisabledUntilAgreement(WizardChoice choice);

// Whether the left picture is resampled to the larger layout: at scales 2
// and 3 from Windows 5 on, for WIZARD2, and for WIZARD3 with its own left
// picture or the WIZARD5 or WIZARD6 look.
bool ResampleLeftPicture(WizardChoice choice, int scale, bool leftImageGiven, unsigned major);

}  // namespace tovak
