/*
 * Each install-sequence step checks whether the package asks for its work and, if so, throws a
 * NumberedError naming what cannot be done; otherwise it returns with no effect. Several steps
 * share a check, so an upgrade, a patch or task items are refused at the first step that tests
 * them.
 */
#include "engine/install/refused_phases.h"

#include "core/numbered_error.h"

namespace tovak {
namespace {

bool IsPatch(const InstallerState& s) { return s.OriginalType == ProgramType::Patch; }
// An upgrade is a patch-typed run whose original type was not a patch; a run whose OriginalType is
// Patch counts as a patch whatever TYPE is.
bool IsUpgrade(const InstallerState& s) { return s.TYPE == ProgramType::Patch && !IsPatch(s); }

// The install cannot do what the package asks: it fails, and is rolled back.
void RefuseWhen(bool asked, const std::wstring& what) {
  if (!asked) return;
  // Thrown with kErrOperation and the source "RunInstall"; the caller sees the refusal only as
  // this exception.
  throw NumberedError(kErrOperation, L"RunInstall",
                      L"This Setup cannot " + what + L" yet: that part of the install engine is not in this build.");
}

}  // namespace

void CompleteUpgradePaths(InstallerState& s) { RefuseWhen(IsUpgrade(s), L"upgrade an older version"); }
void TakePatchUninstallerName(InstallerState& s) { RefuseWhen(IsPatch(s), L"install patches"); }
void PreinstallUpgrade(InstallerState& s) { CompleteUpgradePaths(s); }
void PostcopyUpgrade(InstallerState& s) { CompleteUpgradePaths(s); }
void AddPatchAutoUninstall(InstallerState& s) { TakePatchUninstallerName(s); }
void ProcessModifyRights(InstallerState& s) { RefuseWhen(!s.ModifyRightsItems.empty(), L"change account rights"); }
void AddPatchUninstallLink(InstallerState& s) { TakePatchUninstallerName(s); }
void WriteIntermediary(InstallerState& s) { RefuseWhen(s.INSTALLINTERMEDIARY, L"install the elevation intermediary"); }
void ProcessTaskItems(InstallerState& s) { RefuseWhen(!s.TaskItems.empty(), L"create scheduled tasks"); }
void ProcessAclItems(InstallerState& s) { RefuseWhen(!s.AclItems.empty(), L"change security permissions"); }
// The elevation level of OPENPROGRAM only matters when it is started, which
// comes with the programs run after the install.
void ExamineOpenProgramLevel(InstallerState&) {}
// Task run items are refused by the same test as the task items.
void RunTaskRunItems(InstallerState& s) { ProcessTaskItems(s); }
void RunProgramItems(InstallerState& s) { RefuseWhen(!s.RunProgramItems.empty(), L"run programs after the install"); }
// A patch run is refused first, so one that also sets SETINSTALLEDPATCH fails with the patch
// message.
void RecordPatch(InstallerState& s) {
  TakePatchUninstallerName(s);
  RefuseWhen(!s.SETINSTALLEDPATCH.empty(), L"record installed patches");
}

}  // namespace tovak
