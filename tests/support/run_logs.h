// Run logs for tests: one that keeps its lines, one a test points where it wants.
#pragma once

#include <string>
#include <vector>

#include "services/services.h"

namespace tovak {

// A run's log that a test points where it wants: nowhere until it does.
class ForwardedRunLog final : public RunLog {
 public:
  RunLog* target = nullptr;
  void Line(const std::wstring& text) override {
    if (target) target->Line(text);
  }
};

// Keeps every line of a run's log for a test to read.
class LinesRunLog final : public RunLog {
 public:
  explicit LinesRunLog(std::vector<std::wstring>& lines) : lines_(lines) {}
  void Line(const std::wstring& text) override { lines_.push_back(text); }

 private:
  std::vector<std::wstring>& lines_;
};

}  // namespace tovak
