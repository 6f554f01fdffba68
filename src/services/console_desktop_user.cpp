/*
 * Finds the account logged on at the console and acts as that user through the token of that
 * session's explorer. Query asks for the console name, normalizes it, and keeps the user part for
 * loading the profile later. PrepareToken duplicates the token of the first suitable explorer and
 * then tests the user's temporary folder while impersonating. Begin loads the profile,
 * impersonates and switches the current-user hive; End and Release undo these steps in reverse
 * order. Impersonation ties one impersonation to an object's lifetime, so its destructor reverts
 * when End was not called.
 */
#include "services/console_desktop_user.h"

#include <vector>

#include "core/paths.h"
#include "core/text_case.h"

namespace tovak {

namespace {

constexpr int kWritableTestMode = 3;
constexpr platform::SysError kInvalidHandle = 6;  // ERROR_INVALID_HANDLE: no token to act with

// Only the file name of the image is compared, ignoring case, so a folder never decides a match;
// the session is looked up only after the name matches, and a failed lookup leaves the process
// out.
bool InConsoleSession(platform::UserAccounts& accounts, const platform::ProcessEntry& entry, uint32_t console) {
  uint32_t session = 0;
  return EqualsNoCase(SplitFolderAndName(entry.image).name, L"EXPLORER.EXE") &&
         accounts.ProcessSession(entry.id, session) && session == console;
}

}  // namespace

// Example: "A\A\B" gives first 1 and second 3, so a and b are both "A" and the result is "A" +
// "\B" = "A\B"; names with fewer than two backslashes, or with differing first parts, come back
// unchanged.
std::wstring NormalizeConsoleUserName(const std::wstring& name) {
  const std::size_t first = name.find(L'\\');
  if (first == std::wstring::npos) return name;
  const std::size_t second = name.find(L'\\', first + 1);
  if (second == std::wstring::npos) return name;
  const std::wstring a = name.substr(0, first), b = name.substr(first + 1, second - first - 1);
  return EqualsNoCase(a, b) ? a + name.substr(second) : name;
}

// A zero token never reaches Impersonate: the object then holds kInvalidHandle, so Active is false
// and End does nothing.
Impersonation::Impersonation(platform::UserAccounts& accounts, platform::TokenHandle token)
    : accounts_(accounts), error_(token != 0 ? accounts.Impersonate(token) : kInvalidHandle) {}

Impersonation::~Impersonation() { End(); }

// ended_ is set before Revert, so a failed revert is reported once and not tried again by the
// destructor.
platform::SysError Impersonation::End() {
  if (!Active()) return platform::kOk;
  ended_ = true;
  return accounts_.Revert();
}

ConsoleDesktopUser::ConsoleDesktopUser(platform::UserAccounts& accounts, platform::Processes& processes,
                                       UnicodeFile& files, ProgramLauncher& launcher)
    : accounts_(accounts), processes_(processes), files_(files), launcher_(launcher) {}

ConsoleDesktopUser::~ConsoleDesktopUser() { Release(); }

// Returns false only when the name cannot be asked, and then leaves info untouched; an empty name
// returns true with found false.
bool ConsoleDesktopUser::Query(DesktopUserInfo& info) {
  std::wstring raw;
  if (!accounts_.ConsoleUserName(raw)) return false;
  info = DesktopUserInfo();
  info.name = NormalizeConsoleUserName(raw);
  info.found = !info.name.empty();
  if (!info.found) return true;
  const PathParts parts = SplitFolderAndName(info.name);  // domain and user
  userName_ = parts.name;
  uint32_t privilege = 0;
  // A failed privilege lookup gives 2; any privilege other than kUserPrivilegeAdmin counts as 0.
  if (accounts_.UserPrivilege(parts.folder, parts.name, privilege) != platform::kOk) info.adminState = 2;
  else info.adminState = privilege == platform::kUserPrivilegeAdmin ? 1 : 0;
  return true;
}

// The SAM-compatible name is used only when it is not empty; empty comes back only when both
// lookups fail.
std::wstring ConsoleDesktopUser::CurrentUserName() {
  std::wstring name;
  if (accounts_.SamCompatibleName(name) && !name.empty()) return name;
  if (accounts_.TokenUserName(name)) return name;
  return std::wstring();
}

bool ConsoleDesktopUser::PrepareActingAs() {
  // PrepareToken also reports kTokenObtained when no temporary folder is known, so the folder
  // checks are needed here as well.
  return PrepareToken() == kTokenObtained && tempWritable_ && !tempFolder_.empty();
}

// Release runs first, so no earlier token, profile or impersonation survives. Snapshot failure
// gives kNoCandidate. Candidates whose duplication fails are skipped after their error is
// recorded; the first token obtained settles the result, and further explorers are never tried.
TokenPreparation ConsoleDesktopUser::PrepareToken() {
  Release();
  std::vector<platform::ProcessEntry> running;
  if (!processes_.Snapshot(false, running)) return kNoCandidate;
  const uint32_t console = processes_.ConsoleSessionId();
  bool candidate = false;
  for (const platform::ProcessEntry& entry : running) {
    if (!InConsoleSession(accounts_, entry, console)) continue;
    candidate = true;
    platform::TokenHandle token = 0;
    const platform::SysError error = accounts_.DuplicateProcessToken(entry.id, token);
    if (error != platform::kOk || !token) {
      // A success code with a zero token still counts as a failure and is recorded as
      // kInvalidHandle.
      lastError_ = error != platform::kOk ? error : kInvalidHandle;
      continue;
    }
    token_ = token;
    if (TestTempFolder()) return kTokenObtained;
    Release();  // the thread may still act as the user: give the token back rather than act with it
    return kNoTokenObtained;
  }
  return candidate ? kNoTokenObtained : kNoCandidate;
}

// An unknown value stays as "%NAME%" in the expansion.
std::wstring ConsoleDesktopUser::UserValue(const std::wstring& name) {
  const std::wstring reference = L"%" + name + L"%";
  std::wstring value;
  // A reference that comes back unchanged, ignoring case, means the name is unset: "TMP" is
  // expanded as "%TMP%", and an unset TMP yields "" just as a failed expansion does.
  if (!accounts_.ExpandForUser(token_, reference, value) || EqualsNoCase(value, reference)) return std::wstring();
  return value;
}

// TMP is tried before TEMP. An empty folder returns true without impersonating and leaves
// tempWritable_ false. The writing test runs only while the impersonation is active.
bool ConsoleDesktopUser::TestTempFolder() {
  std::wstring folder = UserValue(L"TMP");
  if (folder.empty()) folder = UserValue(L"TEMP");
  tempFolder_ = StripTrailingBackslash(folder);
  if (tempFolder_.empty()) return true;
  Impersonation asUser(accounts_, token_);
  tempWritable_ = asUser.Active() && files_.TestFolderWritable(tempFolder_, kWritableTestMode);
  // The revert is done here because the destructor would drop its error.
  const platform::SysError reverted = asUser.End();
  if (reverted == platform::kOk) return true;
  lastError_ = reverted;
  return false;
}

// A second call while acting returns true and does nothing. A profile is loaded at most once per
// token. The hive switch comes after the impersonation; when either step fails, lastError_ keeps
// the first error.
bool ConsoleDesktopUser::Begin() {
  if (!token_) return false;
  if (acting_) return true;
  // The hive of a user who is logged on is loaded already; a failure here is no reason to stop.
  if (!profile_ && !userName_.empty() && accounts_.LoadProfile(token_, userName_, profile_) != platform::kOk)
    profile_ = 0;
  acting_.emplace(accounts_, token_);
  lastError_ = acting_->Error();
  if (lastError_ == platform::kOk) lastError_ = accounts_.UseImpersonatedUserHive();
  if (lastError_ == platform::kOk) return true;
  // Destroying the Impersonation reverts an impersonation that did start.
  acting_.reset();
  return false;
}

// The hive goes back before the revert, the reverse of Begin. acting_ is cleared even when the
// revert fails, so a later End returns true.
bool ConsoleDesktopUser::End() {
  if (!acting_) return true;
  accounts_.UseOwnHive();
  const platform::SysError reverted = acting_->End();
  acting_.reset();
  if (reverted == platform::kOk) return true;
  lastError_ = reverted;
  return false;
}

platform::SysError ConsoleDesktopUser::StartProgram(const std::wstring& program, const std::wstring& arguments,
                                                    const std::wstring& folder, bool wait) {
  // The program is quoted and the arguments follow after one space, only when given: "C:\a
  // b\x.exe" with "/s" becomes "\"C:\a b\x.exe\" /s". lastExitCode_ changes only when the call
  // waits on a process handle.
  if (!token_) return platform::kErrorAccessDenied;
  const int show = ResolveShow(launcher_.Start(), kShowByProgramKind, program);
  const std::wstring commandLine = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
  platform::ProcessHandle process = 0;
  const platform::SysError error = accounts_.StartWithToken(token_, commandLine, folder, show, process);
  if (error != platform::kOk) return error;
  platform::OwnedProcess started(launcher_.Start(), process);
  if (wait && process) {
    WaitOptions steps;
    steps.noHide = false;  // 1-second steps, nothing of ours to hide
    lastExitCode_ = launcher_.Wait(process, steps).exitCode;
  }
  return platform::kOk;
}

std::wstring ConsoleDesktopUser::ExpandForUser(const std::wstring& text) {
  std::wstring expanded;
  // Without a token, or when the expansion fails, the text comes back unchanged.
  if (!token_ || !accounts_.ExpandForUser(token_, text, expanded)) return text;
  return expanded;
}

// The impersonation ends before the token it uses is closed, and the profile is unloaded with that
// token before it closes. userName_ and lastError_ are kept.
void ConsoleDesktopUser::Release() {
  End();
  if (profile_) accounts_.UnloadProfile(token_, profile_);
  if (token_) accounts_.CloseToken(token_);
  profile_ = token_ = 0;
  tempFolder_.clear();
  tempWritable_ = false;
}

}  // namespace tovak
