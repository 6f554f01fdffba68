// The one error type of the programs: a number from a small, well-known set,
// the operation that raised it and a description. Callers log number and
// description; phases catch it and go on where they are meant to.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace tovak {

constexpr int32_t kErrFileNotFound = 53;
constexpr int32_t kErrDeviceIo = 57;
constexpr int32_t kErrFileExists = 58;
constexpr int32_t kErrPermissionDenied = 70;
constexpr int32_t kErrPathFileAccess = 75;
constexpr int32_t kErrOperation = -2147220991;  // 0x80040201

class NumberedError : public std::exception {
 public:
  NumberedError(int32_t number, std::wstring source, std::wstring description);

  int32_t number() const { return number_; }
  const std::wstring& source() const { return source_; }
  const std::wstring& description() const { return description_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  int32_t number_;
  std::wstring source_;
  std::wstring description_;
  std::string what_;
};

// The standard description of one of the well-known numbers ("File not found" ...).
std::wstring StandardDescription(int32_t number);

// An error with one of the well-known numbers and its standard description.
NumberedError MakeError(int32_t number, const std::wstring& source);

// Which system error codes an operation maps to "permission denied" besides
// the common ones; folder creation and removal also take 267 as "not found".
enum class ErrorMapping { Standard, Folder, Move, ShellMove, StreamCopy };

// The number a system error code maps to under a mapping, or kErrOperation.
int32_t MapSystemError(uint32_t systemError, ErrorMapping mapping);

// The error raised for a failed system call: a well-known number with its
// standard description, or kErrOperation whose description is the operation's
// text followed by the system error number ("OpenForInput error 1117").
NumberedError SystemCallError(uint32_t systemError, ErrorMapping mapping, const std::wstring& source,
                              const std::wstring& operationText);

}  // namespace tovak
