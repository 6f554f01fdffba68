// The files a package carries: those its INSTALL items name, found in the
// definition file's folder the way Setup will look for them beside Setup.exe.
//
//   a plain source       "bin\app.exe"           that file
//   a wildcard source    "bin\*.dll", "*.*"      the matching files of the folder
//   with "<RECURSIVE>"   "data\*.*<RECURSIVE>"   ... and of every folder below it
// Names are matched without regard to case, as on Windows. The package's own
// files at the top ("Tovakset.dat", "bp-tovaksetflag.dat", "Setup.exe") and
// the paths in `leaveOut` (the definition file, the output folder) are never
// carried: the definition travels inside Setup.exe. An entry whose real place
// (symbolic links followed) is not below the package folder is a problem.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "pack/definition_check.h"

namespace tovak::pack {

struct PackageFilePlan {
  std::vector<std::filesystem::path> files;        // relative to the package folder, names as on disk
  std::vector<std::filesystem::path> folders;      // the subfolders recursive items walk, empty ones included
  std::vector<DefinitionCheckProblem> problems;    // sources that name nothing or lead outside
  std::vector<DefinitionCheckProblem> notes;       // files named but left out on purpose
};

// `lines` are the definition's lines with every condition holding (an item of
// any Windows version must travel). A definition without a complete INSTALL
// section plans nothing; the check reports that.
PackageFilePlan PlanPackageFiles(const std::filesystem::path& packageFolder, const NumberedLines& lines,
                                 const std::vector<std::filesystem::path>& leaveOut);

// Paths and text: a path is UTF-8 on Linux and UTF-16 on Windows, text is std::wstring.
std::filesystem::path PathFromText(const std::wstring& text);
std::wstring TextFromPath(const std::filesystem::path& path);

}  // namespace tovak::pack
