// Putting back, at uninstall, what the install replaced: the files it
// overwrote (always), and the system files it replaced by newer ones (when
// the user or the auto mode chooses so). The copies lie below the program
// folder in the numbered folders that the install's backups made, each with
// its index "ovindex.dat".
//
// A copy is deleted only once its file is back; a copy that cannot be put
// back stays where it is (and the log says where), so nothing the user had
// is lost, and its folder and index stay with it. A file in use is replaced
// at the next restart instead. A file is never deleted before its copy is in
// its place: the copy is made beside it and moved over it.
//
// An elevated uninstaller writes wherever an index says, with administrator
// rights: it then takes an index and a copy only when nobody but
// Administrators and SYSTEM can have changed them. Whatever the rights, an
// index name that is not a plain file name is refused.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/component_services.h"
#include "engine/uninstall/uninstall_run_state.h"

namespace tovak {

// "<program folder>\OverwriteFileBackups" or "...\SystemFileBackups", with
// "\<n>" when `number` is not 0.
std::wstring UninstallBackupFolder(const std::wstring& programFolder, const wchar_t* kindFolder, int number);

enum class BackupTrust {
  Any,            // a run with its user's own rights
  ProtectedOnly,  // an elevated run
};

// Copies every overwrite backup of the index back over its file. Returns the
// backup folder when copies had to stay in it, else nothing.
// Fonts put back are installed again through `components`.
std::wstring RestoreOverwriteBackups(UninstallRunState& state, platform::Machine& machine, Services& services,
                                     ComponentServices& components, int folderNumber, BackupTrust trust);

// A system file put back at the next restart: it must be registered after it.
struct RestartRegistration {
  std::wstring path;
  bool is64Bit = false;
};

struct SystemBackupOptions {
  int folderNumber = 0;         // "SFBFOLDERNUM:"
  bool countAsOneFile = false;  // the diagnostic word "SYS": ask even without copies
  // Whether the copies are put back; asked only when there are copies.
  std::function<bool()> chooseRestore;
  BackupTrust trust = BackupTrust::Any;
};

struct SystemBackupResult {
  std::vector<RestartRegistration> atRestart;  // put back at the restart, to be registered after it
  std::wstring keptFolder;                     // the backup folder when copies had to stay in it
};

// The system-file backups: restored one by one (unregistering the newer file,
// registering the restored one) or, when not chosen, deleted.
SystemBackupResult ProcessSystemFileBackups(UninstallRunState& state, platform::Machine& machine, Services& services,
                                            ComponentServices& components, const SystemBackupOptions& options);

}  // namespace tovak
