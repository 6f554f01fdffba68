// A desktop user for the engine's tests: it answers what the test sets and
// counts what it was asked to do.
#pragma once

#include <string>
#include <vector>

#include "services/desktop_user.h"

namespace tovak {

struct FakeDesktopUser : DesktopUser {
  bool answers = true;  // Query can ask
  DesktopUserInfo info;
  std::wstring current = L"PC\\admin";
  bool usable = false;     // PrepareActingAs
  bool reachable = true;   // Begin
  platform::SysError revertError = platform::kOk;  // End fails with it
  int prepared = 0, begun = 0, ended = 0;
  std::vector<std::wstring> started;  // program|arguments|folder, "|wait" when waited for

  bool Query(DesktopUserInfo& out) override {
    out = info;
    return answers;
  }
  std::wstring CurrentUserName() override { return current; }
  bool PrepareActingAs() override {
    ++prepared;
    return usable;
  }
  bool Begin() override {
    ++begun;
    return reachable;
  }
  bool End() override {
    ++ended;
    return revertError == platform::kOk;
  }
  platform::SysError LastError() override { return revertError; }
  platform::SysError StartProgram(const std::wstring& program, const std::wstring& arguments,
                                  const std::wstring& folder, bool wait) override {
    started.push_back(program + L"|" + arguments + L"|" + folder + (wait ? L"|wait" : L""));
    return platform::kOk;
  }
};

}  // namespace tovak
