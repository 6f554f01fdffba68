// The install's link phase: the shortcuts of <LINKS>, shell links (".lnk") to
// installed programs and Internet shortcuts (".url") to web addresses, in the
// folders their locations name (links.h), each step logged. A link that
// fails is logged and counted and the phase goes on; the user hears of the
// failures once, at the end. Only an unexpected error stops the remaining
// links. The install goes on in every case.
//
// Every link file the phase handles is recorded for the uninstaller, except
// one that was there before and is not this program's: a shortcut of the
// user's or of another program that happens to have the same name.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/installer_state.h"
#include "engine/setup/setup_exit.h"
#include "platform/machine.h"
#include "services/desktop_user.h"
#include "services/services.h"

namespace tovak {

struct LinkPhaseResult {
  std::vector<std::wstring> RecordedFiles;  // for the uninstaller, in the order of the links
  std::vector<std::wstring> CreatedFiles;   // written by this run: what a rollback removes
};

struct LinkPhaseParts {
  // Creates the missing levels of a folder and records each for the
  // uninstaller (the file phase's folder creation); raises on failure.
  std::function<void(const std::wstring&)> createFolder;
  // Whose shell folders the keywords mean when ImpersonateUser is set; null: the running account's.
  DesktopUser* desktopUser = nullptr;
};

// The phase between " - BEGIN Processing Links" and " - END Processing Links".
LinkPhaseResult CreateLinks(InstallerState& state, platform::Machine& machine, Services& services,
                            SetupNotices& notices, const LinkPhaseParts& parts);

// An Internet shortcut: "[InternetShortcut]", "URL=", then "IconIndex=" and
// "IconFile=" when given, each line ended by CR LF, in the program's default
// code page with its byte-order mark (UTF-8 where that code page cannot hold
// the text). Raises the file layer's errors.
void WriteInternetShortcut(UnicodeFile& files, const std::wstring& path, const std::wstring& address,
                           const std::wstring& iconFile, const std::wstring& iconIndex);

}  // namespace tovak
