// The installation log: created where the run can write it (beside the
// package, else the install folder, the temp folder, the Windows folder),
// opened with its header, written one line at a time with nothing held back,
// and at the end kept in the program folder, left where it is or deleted.
// Setup keeps its path in InstallerState::LogPath and, on the package
// builder's machine, in the registry value "LastInstallLogPath".
//
// The log is written in the encoding of the definition file (the file layer's
// default code page), with a byte-order mark for the Unicode forms. Where the
// ANSI code page cannot hold the names the log will show, it is written in
// UTF-8 with its mark instead, so that no name turns into question marks.
#pragma once

#include <cstdint>
#include <string>

#include "core/installer_state.h"
#include "core/log_lines.h"
#include "platform/machine.h"
#include "services/services.h"

namespace tovak {

// "Install Log-" + program id + ".txt".
std::wstring LogFileName(const InstallerState& state);

// Sets "LastInstallLogPath" (native registry view) when the package builder's
// key exists on this machine; every error is ignored.
void SetLastInstallLogPath(const InstallerState& state, platform::Machine& machine, const OSInfoReboot& os,
                           const std::wstring& path);

class InstallLog final : public RunLog {
 public:
  InstallLog(InstallerState& state, platform::Machine& machine, UnicodeFile& files, OSInfoReboot& os)
      : state_(state), machine_(machine), files_(files), os_(os) {}
  InstallLog(const InstallLog&) = delete;
  InstallLog& operator=(const InstallLog&) = delete;

  // Creates the log; throws FatalCondition (exit code 6) when no location takes it.
  void CreateLog();
  // Mode 0 for an install or a diagnostic run, -1 for the short failure log.
  void WriteLogHeader(int mode);
  // One line and its CR LF; nothing when no log is open.
  void WriteLogLine(const std::wstring& text);
  // The date and time, then `text`.
  void Line(const std::wstring& text) override;
  void WriteBanner(const std::wstring& title);
  void WriteEvent(const std::wstring& text);       // " - " text
  void WriteTimedEvent(const std::wstring& text);  // date and time, " - ", text
  void WriteCriticalError(int32_t number, const std::wstring& description);
  // Closes the log (the program folder's copy becomes read-only) and deletes
  // Setup's helper files from the temp folder.
  void CloseLog();
  // Closes and deletes the log (cancelled or abandoned install).
  void DeleteLog();
  // The end of a successful install: the log kept in the program folder, left
  // where it is for "/SHOWLOG", or deleted.
  void FinishLog();
  // The short log of an install refused before it starts.
  void WriteFailureLog(const std::wstring& text);
  // A diagnostic run: the log with its header only, closed; its path.
  std::wstring WriteDiagnosticLog();

  bool IsOpen() const { return slot_.Number() != 0; }

 private:
  bool TryCreateAt(const std::wstring& folder, int codePage);
  void RemoveStaleCopies();
  LogHeaderFacts MeasureHeaderFacts();
  DllFact FileFact(const std::wstring& path);
  void Close();

  InstallerState& state_;
  platform::Machine& machine_;
  UnicodeFile& files_;
  OSInfoReboot& os_;
  SlotGuard slot_;  // the open log
};

}  // namespace tovak
