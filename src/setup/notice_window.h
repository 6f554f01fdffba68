// The message window Notice1: every message of Setup goes through it. It is
// modal, sizes itself to its text, and may offer to keep the installation log
// and to restart later.
#pragma once

#include <string>

namespace tovak::setup {

// The control ids the window gives its parts (tests find them by these).
constexpr int kNoticeTextId = 101;
constexpr int kNoticeKeepLogId = 102;
constexpr int kNoticeRestartLaterId = 103;

struct NoticeRequest {
  std::wstring text;
  std::wstring caption;            // empty: text 22 of the language ("Notice")
  int language = 0;                // 0 counts as English
  bool offerKeepLog = false;       // the log lies in the install folder and may be kept
  bool offerRestartLater = false;  // a restart is due and may wait
  int picture = 0;                 // the PNG resource shown at the upper left; 0: none
};

struct NoticeAnswer {
  bool removeLog = false;   // the keep-log box was offered and left unchecked
  bool restartNow = false;  // the restart-later box was offered and left unchecked when OK was pressed
};

NoticeAnswer ShowNoticeWindow(const NoticeRequest& request);

}  // namespace tovak::setup
