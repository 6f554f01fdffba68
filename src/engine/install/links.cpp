/*
 * Maps link locations to the keyword table, checks that a package offering the location choice
 * uses keywords of one scope, and rewrites locations between scopes. kKeywords is read both by
 * FindLinkKeyword and by ScopeRules. ScopeRules adds the shell folder pairs as text, so
 * SwitchLinkScope rewrites full paths as well as keywords.
 */
#include "engine/install/links.h"

#include <cwchar>
#include <vector>

#include "core/paths.h"
#include "core/text_case.h"
#include "core/text_helpers.h"
#include "engine/setup/setup_exit.h"

namespace tovak {

// The fatal texts CheckLinkScope raises: the first when both scopes appear, the second when no
// keyword appears.
const wchar_t kMixedLinkScopes[] =
    L"ERROR: You currently have specified both ALL and USER shortcut/link locations. This is not recommended - you "
    L"should pick one or the other. Normally Setup will allow a mixture (though not recommended) but because you "
    L"have specified the SHOWLINKCHANGEOPTION:1 setting, you cannot continue. Setup will now end.";
const wchar_t kNoLinkScopeKeyword[] =
    L"ERROR: You specified to use the SHOWLINKCHANGEOPTION:1, but in order for this to work, you must have at "
    L"least 1 shortcut/link location that uses one of the built-in keywords (DesktopALL, DesktopUser, ProgramsALL, "
    L"etc.) Setup will now end.";

namespace {

// FindLinkKeyword returns the first entry found anywhere in a location, and no keyword here
// contains another, so the order only decides when a location holds two keywords.
const LinkKeyword kKeywords[] = {
    {L"DESKTOPUSER", L"DesktopUser", false, 0x00, -1, L"\\Desktop", LinkOption::Desktop},
    {L"DESKTOPALL", L"DesktopALL", true, 0x19, 0x00, L"\\Desktop", LinkOption::Desktop},
    {L"STARTMENUUSER", L"StartMenuUser", false, 0x0B, -1, L"\\Start Menu", LinkOption::StartMenu},
    {L"STARTMENUALL", L"StartMenuALL", true, 0x16, 0x0B, L"\\Start Menu", LinkOption::StartMenu},
    {L"PROGRAMSUSER", L"ProgramsUser", false, 0x02, -1, L"\\Start Menu\\Programs", LinkOption::Programs},
    {L"PROGRAMSALL", L"ProgramsALL", true, 0x17, 0x02, L"\\Start Menu\\Programs", LinkOption::Programs},
    {L"STARTUPUSER", L"StartupUser", false, 0x07, -1, L"\\Start Menu\\Programs\\Startup", LinkOption::Never},
    {L"STARTUPALL", L"StartupALL", true, 0x18, 0x07, L"\\Start Menu\\Programs\\Startup", LinkOption::Never},
};

// The shell folders of the scope switch: all users' and the user's.
constexpr int kFolderPairs[][2] = {{0x19, 0x00}, {0x16, 0x0B}, {0x17, 0x02}, {0x18, 0x07},
                                   {0x1F, 0x06}, {0x2E, 0x05}, {0x2D, 0x15}, {0x23, 0x1A}};

struct ScopeRule {
  std::wstring allUsers, currentUser;
};

std::vector<ScopeRule> ScopeRules(platform::System& system) {
  std::vector<ScopeRule> rules;
  // Each user keyword gives a rule to its ALL twin by dropping its last four characters:
  // "DESKTOPUSER" becomes "DESKTOP" plus "ALL".
  for (const LinkKeyword& k : kKeywords)
    if (!k.allUsers) rules.push_back({std::wstring(k.keyword, std::wcslen(k.keyword) - 4) + L"ALL", k.keyword});
  for (const auto& pair : kFolderPairs) {
    const std::wstring all = StripTrailingBackslash(system.SpecialFolder(pair[0]));
    const std::wstring user = StripTrailingBackslash(system.SpecialFolder(pair[1]));
    // A pair is used only when the shell returns both folders; trailing backslashes are removed so
    // the rest of a location survives the replacement.
    if (!all.empty() && !user.empty()) rules.push_back({all, user});
  }
  return rules;
}

}  // namespace

const LinkKeyword* FindLinkKeyword(const std::wstring& location, std::wstring* subfolder) {
  // The search runs on the upper-case copy, but the subfolder is cut from the original text at the
  // same index, so it keeps its case; this depends on ToUpper keeping the length.
  const std::wstring upper = ToUpper(location);
  for (const LinkKeyword& k : kKeywords) {
    const std::size_t at = upper.find(k.keyword);
    if (at == std::wstring::npos) continue;
    if (subfolder) *subfolder = location.substr(at + std::wcslen(k.keyword));
    return &k;
  }
  return nullptr;
}

void CheckLinkScope(InstallerState& state) {
  bool all = false, user = false;
  for (const LinkItem& link : state.LinkItems) {
    // Only keyword locations set a flag; plain paths leave both unchanged.
    if (const LinkKeyword* keyword = FindLinkKeyword(link.Location)) (keyword->allUsers ? all : user) = true;
  }
  // all == user holds both when both kinds appear and when neither does; all then picks which text
  // to raise.
  if (state.SHOWLINKCHANGEOPTION && (all == user)) {
    FatalCondition fatal;
    fatal.text = all ? kMixedLinkScopes : kNoLinkScopeKeyword;
    fatal.exitCode = exit_code::kDefinitionError;
    throw fatal;
  }
  // Without SHOWLINKCHANGEOPTION a mixture passes, and any user keyword makes the scope "USER"; no
  // keyword at all gives "ALL".
  state.LinkScope = user ? L"USER" : L"ALL";
}

void SwitchLinkScope(InstallerState& state, platform::System& system, LinkScopeDirection direction) {
  const bool toUser = direction == LinkScopeDirection::ToCurrentUser;
  const std::vector<ScopeRule> rules = ScopeRules(system);
  for (LinkItem& link : state.LinkItems) {
    // Every rule is tried on the location as already rewritten. A match may start anywhere, and
    // the text before it is dropped: "x DesktopALL\\Tools" moved to the user becomes
    // "DESKTOPUSER\\Tools".
    for (const ScopeRule& rule : rules) {
      const std::wstring from = ToUpper(toUser ? rule.allUsers : rule.currentUser);
      const std::wstring location = TrimBlanks(link.Location);
      const std::size_t at = ToUpper(location).find(from);
      if (at == std::wstring::npos) continue;
      link.Location = (toUser ? rule.currentUser : rule.allUsers) + location.substr(at + from.size());
    }
  }
}

}  // namespace tovak
