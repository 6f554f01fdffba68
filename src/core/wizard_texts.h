// The texts of the wizard's screens, composed from the run's language, the
// program's NAME and VERSION (VERSION holds its leading blank, so the two are
// joined directly) and the upgrade state. English windows use their own
// literals where they differ from the text table; Russian puts the program
// name after the word for "Setup".
#pragma once

#include <optional>
#include <string>

#include "core/installer_state.h"
#include "core/wizard_style.h"

namespace tovak {

// The folder screen's texts, which the window's SetWizardCaptions applies.
struct WizardCaptions {
  std::wstring window;            // the window caption
  std::wstring mainTitle;         // lblMainTitle
  bool mainTitleAt12Points = false;  // a long NAME + VERSION in the languages up to Portuguese
  std::wstring mainInstructions;  // lblMainInstructions
  std::wstring moreInstructions;  // lblMoreInstructions
  std::wstring changeLink;        // lblChangeSelFolder
  bool changeHidden = false;      // upgrade folder modes 2 and 3 keep the folder
  std::optional<std::wstring> folderLabel;  // lblInstallPath, when it shows the old version's folder
  std::wstring programs, startMenu, desktop, currentUser, allUsers;
  std::wstring agree, disagree, restart, reboot, readme;
};

WizardCaptions WizardCaptionsFor(const InstallerState& state, WizardStyle style);

// The instructions of an upgrade by UPGRADEFOLDERMODE (1, 2 or 3), shared by
// the wizard and the classic window.
std::wstring UpgradeInstructions(int languageBase, long long folderMode, const std::wstring& oldName);

// The title of the information screen.
std::wstring InformationTitle(int languageBase, const std::wstring& name, const std::wstring& version);

// The title of the progress screen, on two lines ("Installing MyApp", CR LF, "Please wait...").
std::wstring ProgressTitle(int languageBase, const std::wstring& name);

struct FinishTitle {
  std::wstring text;
  // The Russian success text had no "..." to put the program in: the title
  // is composed as for the other languages, and the window logs this.
  bool russianSplitMissing = false;
};

// The finish screen's title from the language's success text (text 31).
FinishTitle ComposeFinishTitle(int languageBase, const std::wstring& nameVersion, const std::wstring& successText);
FinishTitle FinishTitleFor(int languageBase, const std::wstring& name, const std::wstring& version);

// The caption of the finish screen's open-program box.
std::wstring OpenProgramCaption(int languageBase, const std::wstring& name);

}  // namespace tovak
