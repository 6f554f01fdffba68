// The question InstallQuestion: may Setup close the programs that hold the
// files it is about to replace? Modal, sized to its text.
#pragma once

#include "engine/setup/setup_exit.h"

namespace tovak::setup {

// The control ids the window gives its parts (tests find them by these).
constexpr int kQuestionTextId = 101;
constexpr int kQuestionYesId = 102;
constexpr int kQuestionNoId = 103;
constexpr int kQuestionPictureId = 104;

// True when the user chose Yes; No and the close box give false. `picture`:
// the PNG resource shown at the upper left.
bool AskInstallQuestion(const CloseProgramsQuestion& question, int picture);

}  // namespace tovak::setup
