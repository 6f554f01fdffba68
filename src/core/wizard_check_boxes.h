// The check boxes of the wizard's folder screen: which of the five show and
// where they stand (the window's SetCheckBoxes), in twips.
#pragma once

#include <string>

#include "core/installer_state.h"

namespace tovak {

// The box that lets an administrator keep the links for all users or for
// himself only: which one shows follows the kind of link locations.
enum class LinkLocationBox { None, AllUsers, CurrentUser };

// SHOWLINKCHANGEOPTION, the install scope and the kind of link locations the
// package uses ("ALL" or "USER", empty when it has no links).
LinkLocationBox LinkLocationBoxFor(bool showLinkChangeOption, InstallScope scope, const std::wstring& linkScope);

struct CheckBoxRequest {
  bool programs = true, startMenu = false, desktop = true;  // the *CHECKVISIBLE settings
  LinkLocationBox linkBox = LinkLocationBox::None;
  int scale = 0;
  int languageBase = 100;
};

struct CheckBoxPlace {
  bool visible = false;
  int top = 0;     // meaningful when visible
  int height = 0;  // 0: as designed
};

struct CheckBoxLayout {
  CheckBoxPlace programs, startMenu, desktop, allUsers, currentUser;
};

CheckBoxLayout CheckBoxLayoutFor(const CheckBoxRequest& request);

}  // namespace tovak
