#include "platform/win32/win32_environment.h"

#include <algorithm>
#include <iterator>

#include "core/paths.h"
#include "platform/win32/win32_api.h"

namespace tovak::platform {

namespace {

// Code pages whose conversions refuse WC_NO_BEST_FIT_CHARS and a "used
// default" pointer (ERROR_INVALID_FLAGS / ERROR_INVALID_PARAMETER): they are
// either complete Unicode forms or stateful encodings.
bool RefusesBestFitControl(int codePage) {
  static const int kCodePages[] = {42, 50220, 50221, 50222, 50225, 50227, 50229, 52936, 54936, 65000, 65001};
  return std::find(std::begin(kCodePages), std::end(kCodePages), codePage) != std::end(kCodePages) ||
         (codePage >= 57002 && codePage <= 57011);
}

}  // namespace

bool Win32Environment::AnsiToWide(int codePage, const std::string& bytes, std::wstring& text) {
  text.clear();
  if (bytes.empty()) return true;  // the call refuses a zero length
  UINT page = static_cast<UINT>(codePage);
  int size = static_cast<int>(bytes.size());
  int length = MultiByteToWideChar(page, 0, bytes.data(), size, nullptr, 0);
  if (length == 0) return false;
  text.resize(static_cast<size_t>(length));
  return MultiByteToWideChar(page, 0, bytes.data(), size, &text[0], length) == length;
}

bool Win32Environment::WideToAnsi(int codePage, const std::wstring& text, std::string& bytes, bool& lossless) {
  bytes.clear();
  lossless = true;
  if (text.empty()) return true;  // the call refuses a zero length
  UINT page = static_cast<UINT>(codePage);
  bool control = !RefusesBestFitControl(codePage);
  DWORD flags = control ? WC_NO_BEST_FIT_CHARS : 0;
  BOOL usedDefault = FALSE;
  BOOL* usedDefaultOut = control ? &usedDefault : nullptr;
  int size = static_cast<int>(text.size());
  int length = WideCharToMultiByte(page, flags, text.data(), size, nullptr, 0, nullptr, usedDefaultOut);
  if (length == 0) return false;
  bytes.resize(static_cast<size_t>(length));
  if (WideCharToMultiByte(page, flags, text.data(), size, &bytes[0], length, nullptr, usedDefaultOut) != length)
    return false;
  lossless = !usedDefault;
  return true;
}

int Win32Environment::SystemLanguageId() { return GetSystemDefaultLangID(); }

LocalTime Win32Environment::LocalNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return LocalTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

namespace {

// A GetDateFormatW / GetTimeFormatW result: the call once for the length, once for the text.
template <typename Format>
std::wstring FormattedNow(Format format) {
  int length = format(nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  length = format(&text[0], length);
  return CutAtNul(text.substr(0, length > 0 ? static_cast<std::size_t>(length) : 0));
}

}  // namespace

std::wstring Win32Environment::NowText() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  std::wstring date = FormattedNow([&now](LPWSTR buffer, int size) {
    return GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, buffer, size);
  });
  std::wstring time = FormattedNow([&now](LPWSTR buffer, int size) {
    return GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &now, nullptr, buffer, size);
  });
  return date + L" " + time;
}

std::wstring Win32Environment::DecimalSeparator() {
  wchar_t separator[8] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) <= 1) return L".";
  return separator;
}

}  // namespace tovak::platform
