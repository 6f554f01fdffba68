/*
 * Lays out the folder screen's check boxes: which link-location box shows, and the top and height
 * of each box in twips. These follow from the scale, the language, and how many of Programs, Start
 * Menu and Desktop show.
 */
#include "core/wizard_check_boxes.h"

#include "core/language_text.h"

namespace tovak {
namespace {

bool LongTexts(const CheckBoxRequest& r) {
  // Language base 0 counts as English here too.
  return r.scale == 3 && r.languageBase != kLanguageEnglish && r.languageBase != 0;
}

// The shift of the boxes by how many of Programs, Start Menu and Desktop
// show: a short stack sits lower, a full one at scale 0 higher, clear of the
// buttons.
int CountCorrection(int visibleCount, int scale) {
  switch (visibleCount) {
    case 0: return 360;
    case 1: return 200;
    case 2: return scale == 0 ? 200 : 0;
    default: return scale == 0 ? -140 : 0;
  }
}

}  // namespace

LinkLocationBox LinkLocationBoxFor(bool showLinkChangeOption, InstallScope scope, const std::wstring& linkScope) {
  if (!showLinkChangeOption || scope != InstallScope::PerMachine) return LinkLocationBox::None;
  // Only the exact, case-sensitive texts "ALL" and "USER" count; any other kind, e.g. an empty
  // one, shows no box.
  if (linkScope == L"ALL") return LinkLocationBox::AllUsers;
  if (linkScope == L"USER") return LinkLocationBox::CurrentUser;
  return LinkLocationBox::None;
}

CheckBoxLayout CheckBoxLayoutFor(const CheckBoxRequest& r) {
  CheckBoxLayout layout;
  const bool large = r.scale > 0;
  const bool linkShown = r.linkBox != LinkLocationBox::None;
  const bool longTexts = LongTexts(r);

  layout.allUsers = {r.linkBox == LinkLocationBox::AllUsers, large ? 3280 : 2880, 0};
  layout.currentUser = {r.linkBox == LinkLocationBox::CurrentUser, large ? 3280 : 2880, 0};
  if (longTexts) {
    layout.allUsers.top = layout.currentUser.top = 3480;
    layout.allUsers.height = 560;
    layout.currentUser.height = 590;
  }

  const int stackTops[] = {large ? 3520 : 3120, large ? 4000 : 3600, large ? 4480 : 4080};
  const int linkShift = linkShown ? (longTexts ? 580 : 240) : 0;
  CheckBoxPlace* stack[] = {&layout.programs, &layout.startMenu, &layout.desktop};
  const bool shown[] = {r.programs, r.startMenu, r.desktop};
  int count = 0;
  for (int i = 0; i < 3; ++i) {
    if (!shown[i]) continue;
    stack[i]->visible = true;
    // Shown boxes take the slots in order, leaving no gaps. They are pushed down below the
    // link-location box when one shows.
    stack[i]->top = stackTops[count++] + linkShift;
  }

  // E.g. scale 0, with Programs and Desktop shown and no link box: the tops are 3120 and 3600, and
  // a count of 2 adds 200, giving 3320 and 3800.
  const int shift = CountCorrection(count, r.scale) + (r.scale == 2 ? 300 : 0);
  for (CheckBoxPlace* box : {&layout.programs, &layout.startMenu, &layout.desktop, &layout.allUsers,
                             &layout.currentUser})
    if (box->visible) box->top += shift;
  return layout;
}

}  // namespace tovak
