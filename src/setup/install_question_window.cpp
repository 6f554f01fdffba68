#include "setup/install_question_window.h"

#include "ui/form.h"
#include "ui/form_layout.h"

namespace tovak::setup {

// Label at (960, 120) twips, 6300 wide for texts over 40 characters, as tall
// as its wrapped text; No at 1680 and Yes at 3960 (1575 x 495) 200 twips
// below it; the window 200 twips wider than the label.
bool AskInstallQuestion(const CloseProgramsQuestion& question, int picture) {
  ui::OwnedFont labelFont{L"Arial", 12, false};
  ui::OwnedFont buttonFont{L"Arial", 14.25, true};
  const int labelWidth = question.text.size() > 40 ? 6300 : 5000;
  const int labelHeight = ui::WrappedHeightTwips(question.text, labelFont.Get(), labelWidth);
  const int buttonTop = 120 + labelHeight + 200;
  ui::FormSpec form;
  form.caption = question.caption;
  form.clientWidth = 960 + labelWidth + 200;
  form.clientHeight = buttonTop + 495 + 300;
  ui::FormControl pictureBox{kQuestionPictureId, ui::kPngPicture, 0, 120, 120, 720, 720, L"", nullptr};
  pictureBox.picture = picture;
  form.controls = {
      pictureBox,
      {kQuestionTextId, L"STATIC", SS_LEFT | SS_NOPREFIX, 960, 120, labelWidth, labelHeight, question.text,
       labelFont.Get()},
      {kQuestionNoId, L"BUTTON", WS_TABSTOP, 1680, buttonTop, 1575, 495, question.no, buttonFont.Get()},
      {kQuestionYesId, L"BUTTON", WS_TABSTOP, 3960, buttonTop, 1575, 495, question.yes, buttonFont.Get()},
  };
  form.defaultButton = kQuestionYesId;
  form.closeAnswer = kQuestionNoId;
  return ui::ShowForm(form) == kQuestionYesId;
}

}  // namespace tovak::setup
