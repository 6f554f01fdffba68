// The control ids of the wizard's window: the window gives them, and the
// end-to-end tests find, read and press its controls by them.
#pragma once

namespace tovak::setup {

enum WizardControlId : int {
  kWizardTitleId = 1001,
  kWizardInstructionsId,
  kWizardFolderId,
  kWizardChangeId,
  kWizardMoreInstructionsId,
  kWizardInfoTextId,
  kWizardAgreeId,
  kWizardDisagreeId,
  kWizardProgramsId,
  kWizardStartMenuId,
  kWizardDesktopId,
  kWizardAllUsersId,
  kWizardCurrentUserId,
  kWizardRestartTitleId,
  kWizardRebootId,
  kWizardOpenProgramId,
  kWizardReadmeId,
  kWizardCancelId,
  kWizardBackId,
  kWizardNextId,
  kWizardOkId,
  kWizardProgressId,
  kWizardPercentId,
};

// The create-folder question's controls.
constexpr int kCreateFolderTextId = 1101;
constexpr int kCreateFolderYesId = 1102;
constexpr int kCreateFolderNoId = 1103;
constexpr int kCreateFolderPictureId = 1104;

}  // namespace tovak::setup
