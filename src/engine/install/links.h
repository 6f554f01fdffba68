// Where the shortcuts of the package go. A link's location names a folder
// either by a keyword (the user's or all users' desktop, Start menu,
// Programs or Startup folder, followed by an optional subfolder) or as a
// folder path. Start-up may move every link to the current user's or to the
// all users' locations (a per-user install, "/CURRENTUSER", "/ALLUSERS"), and
// the install windows offer that choice when the package asks for it.
#pragma once

#include <string>

#include "core/installer_state.h"
#include "platform/system.h"

namespace tovak {

// The install window's check box that may keep links out of a location.
enum class LinkOption { Never, Desktop, StartMenu, Programs };

struct LinkKeyword {
  const wchar_t* keyword;  // as the definition writes it, in upper case: "DESKTOPALL"
  const wchar_t* logName;  // "DesktopALL"
  bool allUsers;
  int csidl;              // the shell folder
  int userCsidl;          // all users' keywords: the user's folder to use when the shell has none; else -1
  const wchar_t* legacy;  // below the Windows folder, when no shell folder is found: "\Desktop"
  LinkOption option;
};

// The first keyword of the table that `location` holds (compared in upper
// case), with what follows it as `subfolder`; null when it holds none.
const LinkKeyword* FindLinkKeyword(const std::wstring& location, std::wstring* subfolder = nullptr);

enum class LinkScopeDirection { ToCurrentUser = 1, ToAllUsers = 2 };

// Texts of the two packages that cannot offer the link-location choice.
extern const wchar_t kMixedLinkScopes[];
extern const wchar_t kNoLinkScopeKeyword[];

// With SHOWLINKCHANGEOPTION the links must use keywords, and of one kind:
// otherwise this raises the FatalCondition of exit code 2. Sets LinkScope to
// "USER" when a link uses a current-user keyword, else "ALL".
void CheckLinkScope(InstallerState& state);

// Moves every link between the all users' and the current user's locations:
// the keywords and the shell folders of both kinds (desktop, Start menu,
// Programs, Startup, Favorites, documents, templates, application data). A
// folder pair the shell cannot give both halves of is left alone.
void SwitchLinkScope(InstallerState& state, platform::System& system, LinkScopeDirection direction);

}  // namespace tovak
