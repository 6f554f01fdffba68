// The user's locale behind Environment: the code-page conversions, the
// system's language, the locale's number and date formats, the local time.
#pragma once

#include "platform/environment.h"

namespace tovak::platform {

class Win32Environment final : public Environment {
 public:
  bool AnsiToWide(int codePage, const std::string& bytes, std::wstring& text) override;
  bool WideToAnsi(int codePage, const std::wstring& text, std::string& bytes, bool& lossless) override;
  int SystemLanguageId() override;
  std::wstring DecimalSeparator() override;
  std::wstring NowText() override;
  LocalTime LocalNow() override;
};

}  // namespace tovak::platform
