// The failure of a definition file's reading, thrown by every section reader
// and caught by Setup's start-up and the package builder.
#pragma once

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace tovak {

// A definition file Setup cannot install from: the message, the exit code,
// and whether it is a message box (with its caption) rather than the notice window.
class DefinitionProblem : public std::exception {
 public:
  DefinitionProblem(std::wstring message, bool errorBox, int exitCode = 2, std::wstring caption = L"Error")
      : message_(std::move(message)), caption_(std::move(caption)), errorBox_(errorBox), exitCode_(exitCode) {}
  const std::wstring& message() const { return message_; }
  const std::wstring& caption() const { return caption_; }  // may be empty: a box without a caption
  bool errorBox() const { return errorBox_; }
  int exitCode() const { return exitCode_; }
  const char* what() const noexcept override { return "definition file problem"; }

  // The 1-based number, in the lines the reader was given, of the line the
  // problem stands on; 0 when it belongs to no one line (a missing section).
  // Setup does not show it; the package builder names it.
  int line() const { return line_; }
  void SetLineIfUnknown(int line) {
    if (line_ == 0) line_ = line;
  }

  // Warnings of the same read that Setup shows before this problem.
  std::vector<std::wstring> warningsBefore;

 private:
  std::wstring message_;
  std::wstring caption_;
  bool errorBox_;
  int exitCode_;
  int line_ = 0;
};

}  // namespace tovak
