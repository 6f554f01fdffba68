// The in-memory machine's locale: Windows-1252 as the ANSI code page (every
// other code page is unknown), and a language, decimal separator and date and
// time that the tests may change; United States English by default.
#pragma once

#include <string>

#include "platform/environment.h"

namespace tovak::platform {

class MemoryEnvironment final : public Environment {
 public:
  // --- setting up ---
  void SetLanguageId(int id) { languageId_ = id; }
  void SetDecimalSeparator(const std::wstring& separator) { decimalSeparator_ = separator; }
  void SetNowText(const std::wstring& text) { now_ = text; }
  void SetLocalNow(const LocalTime& now) { localNow_ = now; }

  // --- Environment ---
  bool AnsiToWide(int codePage, const std::string& bytes, std::wstring& text) override;
  bool WideToAnsi(int codePage, const std::wstring& text, std::string& bytes, bool& lossless) override;
  int SystemLanguageId() override { return languageId_; }
  std::wstring DecimalSeparator() override { return decimalSeparator_; }
  std::wstring NowText() override { return now_; }
  LocalTime LocalNow() override { return localNow_; }

 private:
  int languageId_ = 0x409;  // English (United States)
  std::wstring decimalSeparator_ = L".";
  std::wstring now_ = L"3/14/2024 9:26:53 AM";
  LocalTime localNow_{2024, 3, 14, 9, 26, 53};
};

}  // namespace tovak::platform
