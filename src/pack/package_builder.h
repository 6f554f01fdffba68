// The package builder: a plain definition file and the files it names become
// a distribution folder holding Setup.exe, with the definition scrambled and
// embedded as RCDATA 17, and the package files at their relative paths.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tovak::pack {

constexpr int kPackOk = 0;
constexpr int kPackUsageOrFileError = 1;  // bad command line, unreadable input, unusable Setup.exe, write failure
constexpr int kPackDefinitionProblem = 2;  // Setup would not read the definition, or an item names no file

struct PackRequest {
  std::filesystem::path definition;  // the plain definition file; its folder holds the package files
  std::filesystem::path output;      // the distribution folder, made when missing
  std::filesystem::path stub;        // the Setup.exe to pack into
};

// What the build says: lines for standard output and for standard error, and the exit code.
struct PackReport {
  int exitCode = kPackOk;
  std::vector<std::wstring> out;
  std::vector<std::wstring> errors;
};

// Checks the definition and writes nothing when it has problems; each is
// reported as "<file>:<line>: <message>", or "<file>: <message>" when it
// belongs to no one line.
PackReport BuildPackage(const PackRequest& request);

}  // namespace tovak::pack
