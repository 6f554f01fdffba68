#include "engine/definition/definition_loader.h"

#include "core/command_line.h"
#include "core/definition_settings.h"
#include "core/paths.h"
#include "resource_ids.h"
#include "services/file_swap.h"

namespace tovak {
namespace {

std::string ReadWholeFile(UnicodeFile& files, const std::wstring& path) {
  SlotGuard slot(files);
  files.OpenForBinaryInput(path, slot.Number());
  return files.OpenFileSize(slot.Number()) > 0 ? files.ReadBytes(slot.Number(), 0) : std::string();
}

}  // namespace

const wchar_t kDefinitionMissingMessage[] =
    L"Setup Error! Did you extract your files?  This setup program could not access one or more of the files it "
    L"needed.  If you received this program as a .ZIP file, make sure you EXTRACT all of the files to the same folder "
    L"before running Setup.";

DefinitionLines LoadDefinitionFile(UnicodeFile& files, platform::System& system, const DefinitionLoadInput& input) {
  auto missing = [&](std::vector<std::wstring> before = {}) {
    files.CloseFile(UnicodeFile::kAllSlots);
    DefinitionProblem problem(kDefinitionMissingMessage, false, 1);
    problem.warningsBefore = std::move(before);
    return problem;
  };
  std::wstring here = EnsureTrailingBackslash(system.CurrentDirectory());
  std::string resource;
  DefinitionCopyFacts facts;
  facts.hasFile = files.FileExists(here + L"Tovakset.dat");
  facts.hasResource = system.ReadOwnResource(kRcDataResourceType, kDefinitionResourceId, resource);
  facts.builderPresent = input.builderPresent;
  // The flag file prefers a file beside Setup over the copy it carries; a
  // single Setup.exe downloaded into a folder of strangers' files honours it
  // only on the package builder's own machine, so nobody can slip it a
  // definition file of theirs.
  facts.flagFile = (!facts.hasResource || input.builderPresent) && files.FileExists(here + L"bp-tovaksetflag.dat");
  facts.preferFile = HasSwitch(input.switchText, L"/PS");
  DefinitionCopy copy = ChooseDefinitionCopy(facts);
  if (copy == DefinitionCopy::Missing) throw missing();
  if (copy == DefinitionCopy::NothingRead)
    throw missing({L"ERROR: Error 53 encountered in DecByteArrayBinary module. This software may not function correctly."});
  DefinitionLines result;
  try {
    std::string bytes = copy == DefinitionCopy::Resource ? resource
                                                         : ReadWholeFile(files, input.sourceFolder + L"\\Tovakset.dat");
    int encoding = kCpAnsi;
    std::wstring text = files.BytesToText(DecByteArrayBinary(bytes, false), kCpDefault, encoding);
    files.SetDefaultCodePage(encoding);
    result = ReadDefinitionText(text, encoding, input.windowsMatches);
    result.fromResource = copy == DefinitionCopy::Resource;
    if (HasSwitch(input.switchText, L"/DATDIAG"))
      WriteLinesFile(files, here + L"Tovakset-noenc.dat", result.allLines, encoding);
    if (HasSwitch(input.switchText, L"/DATDIAG2"))
      WriteLinesFile(files, here + L"Tovakset-noenc-afterprocessing.dat", result.lines, encoding);
  } catch (const NumberedError&) {
    throw missing();
  }
  return result;
}

}  // namespace tovak
