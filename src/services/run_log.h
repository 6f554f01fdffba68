// The lines of a run's log, as every phase and service writes them.
#pragma once

#include <string>

namespace tovak {

// The lines of a run's log. A line is the text that follows the date and time,
// which the log adds. A run without a log drops its lines.
class RunLog {
 public:
  virtual ~RunLog() = default;
  virtual void Line(const std::wstring& text) = 0;
};

class NoRunLog final : public RunLog {
 public:
  void Line(const std::wstring&) override {}
};

}  // namespace tovak
