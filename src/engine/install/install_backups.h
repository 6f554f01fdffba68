// The copies an install keeps of the files it replaces, below the program
// folder, so that a cancelled or failed install can put them back and the
// uninstaller can restore them later.
//
// Two kinds, each in its own tree: overwrite backups (files replaced because
// their item allows overwriting, or by a patch) in
// "<program folder>\OverwriteFileBackups\<n>", and backups of older
// components and system files replaced by newer ones in
// "<program folder>\SystemFileBackups\<n>". Each install takes the next free
// number n of a kind on its first backup of that kind; earlier installs'
// folders stay as they are. Each numbered folder holds the copies and the
// index "ovindex.dat" (the program's default code page with its byte-order
// mark, CR LF line ends; UTF-8 with its mark when a path needs characters
// the default code page lacks), one line per copy in the order made:
//
//   index-line  = backup-name "<TO>" original-path [ "<64BIT>" ]
//   backup-name = file-name [ number ]      ; x.dll, x.dll1, x.dll2 ...
//
// "<64BIT>" marks system-file backups of 64-bit files only. A name stays
// taken in its folder while an index line names it, even when the copy itself
// is gone, so an index line never comes to describe a different file.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/installer_state.h"
#include "engine/backup_index.h"
#include "engine/install/install_files.h"
#include "services/services.h"
#include "services/unicode_file.h"

namespace tovak {

class InstallBackups : public FileBackups {
 public:
  // `log` is the installation log.
  InstallBackups(const InstallerState& state, UnicodeFile& files, RunLog& log);
  ~InstallBackups() override;
  InstallBackups(const InstallBackups&) = delete;
  InstallBackups& operator=(const InstallBackups&) = delete;

  // Copies `path` into this run's folder of its kind and indexes it. Returns
  // the full path of the copy, which exists with the size of `path`; raises
  // the file layer's NumberedError (the original untouched) otherwise.
  std::wstring BackupOverwrittenFile(const std::wstring& path) override;
  std::wstring BackupSystemFile(const std::wstring& path, bool is64Bit) override;
  // Puts `backup` (as BackupSystemFile returned it) back over `path`. The copy
  // and its index line go only once the file is back; when the restore fails
  // both stay and the log says where the copy is. Never raises.
  bool RestoreSystemFile(const std::wstring& path, const std::wstring& backup) override;
  // Closes both indexes; after a normal end of the file phase they are made
  // read-only and their folders hidden (errors ignored). May be called again.
  void CloseIndexes(bool phaseEndedNormally) override;

  // For the rollback of an install: puts every overwritten file of this run
  // back from its copy, then removes the index and the run's folder. A file
  // that cannot be put back keeps its copy and index line, and the log says
  // where it is. Never raises.
  void RestoreOverwrittenFiles();
  // For the rollback: removes this run's system-file folder when it is empty
  // (system-file backups are not copied back). Never raises.
  void RemoveEmptySystemBackupFolders();

  // For the uninstall definition file ("OVFOLDERNUM:", "SFBFOLDERNUM:").
  int OverwriteBackupNumber() const { return overwrite_.number; }
  int SystemBackupNumber() const { return system_.number; }
  int SystemBackupCount() const { return system_.count; }
  bool OverwriteBackupsMade() const { return overwrite_.number > 0; }
  bool SystemBackupsMade() const { return system_.count > 0; }
  // The index files of this run's backup folders.
  std::vector<std::wstring> IndexFiles() const;

 private:
  using IndexLine = BackupIndexLine;
  // One kind of backup: its folder tree, this run's number and its open index.
  struct Kind {
    explicit Kind(const wchar_t* name) : folderName(name) {}
    const wchar_t* folderName;  // "OverwriteFileBackups" or "SystemFileBackups"
    int number = 0;
    int count = 0;              // copies made and not restored in this run
    SlotGuard slot;             // the open index; none when closed
    int codePage = kCpDefault;  // the index's encoding: the program's default, or UTF-8 for names it cannot hold
    std::vector<IndexLine> lines;
  };

  std::wstring Backup(Kind& kind, const std::wstring& path, bool is64Bit);
  std::wstring Parent(const Kind& kind) const;
  std::wstring Folder(const Kind& kind) const;
  std::wstring IndexPath(const Kind& kind) const { return Folder(kind) + L"\\ovindex.dat"; }
  void ChooseFolder(Kind& kind);
  void OpenIndex(Kind& kind);
  void ReadIndex(Kind& kind);
  std::wstring ChooseName(const Kind& kind, const std::wstring& fileName);
  bool NameTaken(const Kind& kind, const std::wstring& name);
  void CopyVerified(const std::wstring& source, const std::wstring& target);
  void WriteIndexLine(Kind& kind, const IndexLine& line);
  void RewriteIndex(Kind& kind);
  void CloseIndex(Kind& kind);
  void KeepAttributes(const std::wstring& from, const std::wstring& to);
  bool PutBack(const std::wstring& backup, const std::wstring& path);
  void ForgetLine(Kind& kind, const std::wstring& name);
  void RemoveRunFolder(Kind& kind, bool removeIndex);
  void Log(const std::wstring& text) { log_.Line(text); }

  const InstallerState& state_;
  UnicodeFile& files_;
  RunLog& log_;
  Kind overwrite_{L"OverwriteFileBackups"};
  Kind system_{L"SystemFileBackups"};
};

}  // namespace tovak
