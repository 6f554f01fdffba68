// The uninstaller's windows as plain message boxes, until its own forms
// (the question window, Notice2) are built.
#pragma once

#include "engine/uninstaller_state.h"

namespace tovak::uninstaller {

class MessageBoxWindows final : public UninstallerWindows {
 public:
  void PrepareWindows() override;
  void ShowNotice(const std::wstring& caption, const std::wstring& text) override;
  bool AskQuestion(const QuestionTexts& texts) override;
  void ShowHelp(const std::wstring& caption, const std::wstring& text) override;
  bool ConfirmWarning(const std::wstring& caption, const std::wstring& text) override;
  void ProcessMessages() override;
  bool AskRestoreSystemFiles(int languageBase) override;
  bool AskRemoveRemainingFiles(int languageBase, const std::vector<std::wstring>& entries) override;
  void ShowComplete(int languageBase, const std::wstring& program, int restartState) override;
};

}  // namespace tovak::uninstaller
