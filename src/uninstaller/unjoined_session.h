// The uninstall as the program has it until the uninstall sequence is joined
// to start-up: the definition file is only found, and the uninstall itself
// always fails (the error notice in interactive mode, exit code 2 in auto
// mode), so that nothing ever reports a program removed that is still there.
#pragma once

#include "engine/uninstaller_state.h"
#include "services/unicode_file.h"

namespace tovak::uninstaller {

class UnjoinedSession final : public UninstallSession {
 public:
  explicit UnjoinedSession(UnicodeFile& files) : files_(files) {}
  // A file that is not there has none of the sections.
  DefinitionLoad Load(const std::wstring& definitionPath, UninstallDefinitionFacts& facts) override;
  bool Run(UninstallerState& state) override;

 private:
  UnicodeFile& files_;
};

}  // namespace tovak::uninstaller
