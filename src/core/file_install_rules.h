// The decisions of the file phase that need no machine: how two file
// versions compare, what happens to a file that already exists, whether a
// component is registered, and which folder a path lies in.
//
//   version = part ["." part ["." part ["." part]]] ...   (later parts ignored)
//   part    = blanks digits blanks                         (an empty part reads as 0)
#pragma once

#include <cstdint>
#include <string>

namespace tovak {

// The values keep the order the log and the callers know: -1 equal, 1 newer, 0 older.
enum class VersionOrder { Older = 0, Newer = 1, Equal = -1 };

struct VersionComparison {
  VersionOrder order = VersionOrder::Equal;
  // The four parts of each side padded to a common width and joined, as the
  // log shows them (" - Source version compare: " ...); leading zeros dropped.
  std::wstring sourceNumber, targetNumber;
};

// Compares the source's version with the target's part by part, so that
// versions of any size compare correctly.
VersionComparison CompareVersions(const std::wstring& source, const std::wstring& target);

// "major.minor.build.revision" of a version resource's file version.
std::wstring VersionText(const uint16_t parts[4]);

// What the file phase does with a plain (not component) file.
enum class PlainFileAction { Copy, Overwrite, Keep };
PlainFileAction DecidePlainFile(bool targetExists, int overwriteMode, bool patchInstall);

// Whether an existing component (DLL or OCX) is replaced: only by a newer version.
bool ReplacesComponent(VersionOrder order);

// Whether a component is to be registered: in the program folder only when
// asked for (register modes 2, 3, 4), elsewhere unless refused (mode 1).
bool WantsRegistration(bool inProgramFolder, int registerMode);

// A target ending in ".DLL" or ".OCX", in any case.
bool IsComponentPath(const std::wstring& path);

// Whether `path` is `folder` or lies below it (case-insensitive).
bool IsInFolder(const std::wstring& path, const std::wstring& folder);


}  // namespace tovak
