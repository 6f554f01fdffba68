// The user's locale as Windows presents it: the non-Unicode code pages, the
// language, the decimal separator, and the date and time on the calendar.
// The process's own inputs (command line, environment variables) and its
// timer for waits stay with System: they describe the process, not how text,
// numbers and dates are written for this user.
#pragma once

#include <string>

namespace tovak::platform {

struct LocalTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
};

class Environment {
 public:
  virtual ~Environment() = default;

  // The ANSI code page (0) and other non-Unicode code pages. WideToAnsi never
  // maps a character to a look-alike ("best fit"); `lossless` tells whether
  // every character had its own byte sequence.
  virtual bool AnsiToWide(int codePage, const std::string& bytes, std::wstring& text) = 0;
  virtual bool WideToAnsi(int codePage, const std::wstring& text, std::string& bytes, bool& lossless) = 0;

  // GetSystemDefaultLangID; 0 when Windows cannot tell.
  virtual int SystemLanguageId() = 0;
  // The user's decimal separator (GetLocaleInfoW, LOCALE_SDECIMAL); "." when unknown.
  virtual std::wstring DecimalSeparator() = 0;

  // The current date and time in the user's general format: the short date,
  // a blank and the time (GetDateFormatW, GetTimeFormatW).
  virtual std::wstring NowText() = 0;
  // The local date and time (GetLocalTime).
  virtual LocalTime LocalNow() = 0;
};

}  // namespace tovak::platform
