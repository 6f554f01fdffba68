// Setup's reading of its definition file: which copy (embedded in Setup.exe
// as RCDATA 17, or "Tovakset.dat" in the source folder), unscrambling,
// decoding, the lines kept, and the diagnostic copies "/DATDIAG" and
// "/DATDIAG2" ask for.
#pragma once

#include <functional>
#include <string>

#include "core/definition_file.h"
#include "platform/system.h"
#include "services/unicode_file.h"

namespace tovak {

extern const wchar_t kDefinitionMissingMessage[];  // the notice when no copy can be read (exit code 1)

struct DefinitionLoadInput {
  std::wstring sourceFolder;
  std::wstring switchText;
  bool builderPresent = false;  // the package builder's registry key exists
  std::function<bool(const std::wstring&)> windowsMatches;
};

// Reads the definition file, sets the file layer's default code page to its
// encoding and writes the diagnostic copies. Throws DefinitionProblem (exit
// code 1) when no usable copy can be read.
DefinitionLines LoadDefinitionFile(UnicodeFile& files, platform::System& system, const DefinitionLoadInput& input);

}  // namespace tovak
