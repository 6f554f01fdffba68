// The windows of Setup's fatal conditions, recorded instead of shown.
#pragma once

#include <string>
#include <vector>

#include "engine/setup/setup_exit.h"

namespace tovak {

struct RecordedNotices : SetupNotices {
  std::vector<std::wstring> shown;
  void ShowNotice(const std::wstring& text) override { shown.push_back(L"notice: " + text); }
  void ShowMessageBox(const std::wstring& text, const std::wstring& caption) override {
    shown.push_back(L"box " + caption + L": " + text);
  }
  void ShowInformationBox(const std::wstring& text, const std::wstring& caption) override {
    shown.push_back(L"info " + caption + L": " + text);
  }
  void ShowInstallMessage(const std::wstring& caption, const std::wstring& text) override {
    shown.push_back(L"progress " + caption + L": " + text);
  }
  void CloseInstallMessage() override { shown.push_back(L"progress closed"); }
  bool closeProgramsAnswer = true;
  bool AskClosePrograms(const CloseProgramsQuestion& question) override {
    shown.push_back(L"question " + question.caption + L": " + question.text);
    return closeProgramsAnswer;
  }
  void ProcessMessages() override {}
};

}  // namespace tovak
