// The uninstaller's own windows: the question, Notice2, the replaced system
// files, the remaining files with their "are you sure", and the completion,
// in the language and look of the run, their texts from the string table.
#pragma once

#include <memory>

#include "engine/uninstall/uninstaller_state.h"
#include "platform/win32/win32_api.h"
#include "ui/form_layout.h"

namespace tovak::uninstaller {

class UninstallerWindows32 final : public UninstallerWindows {
 public:
  UninstallerWindows32();
  ~UninstallerWindows32() override;

  void PrepareWindows() override;
  std::wstring Text(int languageBase, int n) override;
  int UseLook(const UninstallerLook& look) override;
  void ShowNotice(const std::wstring& caption, const std::wstring& text) override;
  bool AskQuestion(const QuestionTexts& texts) override;
  void ShowHelp(const std::wstring& caption, const std::wstring& text) override;
  bool ConfirmWarning(const std::wstring& caption, const std::wstring& text) override;
  void ProcessMessages() override;
  bool AskRestoreSystemFiles(int languageBase) override;
  bool AskRemoveRemainingFiles(int languageBase, const std::wstring& program,
                               const std::vector<std::wstring>& entries) override;
  bool ShowComplete(int languageBase, const std::wstring& program, int restartState) override;
  bool AskCloseApplications(int languageBase, const std::vector<std::wstring>& names) override;

 private:
  bool ConfirmRemoval(int languageBase);
  void CloseWaitWindow();

  UninstallerLook look_;
  std::unique_ptr<ui::OwnedFont> regular_, bold_;
  HWND wait_ = nullptr;  // "Please wait..." while the uninstall runs after Yes
};

}  // namespace tovak::uninstaller
