// The MISCELLANEOUS section of the definition file: settings for the install
// engine, the end of the install and the uninstaller, and four kinds of items.
//
//   FILETYPEASSOCIATE: ext <WITH> program [<ICON> icon]
//   MODIFYRIGHTS: account <TYPE> ADD|REMOVE <RIGHT> right [<NOUNINSTALL>]
//   TASKSCHEDULERITEM: name ... /TASKSCHEDULERITEM      closing line within 80 lines
//   ACLITEM: name ... /ACLITEM                           closing line within 15 lines
//
// The lines inside a task or ACL item belong to it alone; reading of the
// section goes on after its closing line.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/definition_problem.h"
#include "core/installer_state.h"

namespace tovak {

// Pass 0 reads only AUDIOLOOP, AUDIOPLAY, OSDIAG, FONTNONADMIN and NABYPASSCHECKS;
// pass 1 everything but the first three, which keep their first-pass values.
// `randomFraction` gives a uniform value in [0, 1) for OPENURLINSTALL's "<RANDOM>".
// With UpgradeNotFound, lines naming "<UPGRADEFOLDER>" are emptied in `lines`.
// Throws DefinitionProblem.
void ReadMiscellaneous(int pass, InstallerState& state, std::vector<std::wstring>& lines,
                       const std::function<double()>& randomFraction);

// A generator seeded from the clock on its first use.
std::function<double()> ClockSeededFraction();

// An OPENURLINSTALL or OPENURLUNINSTALL value for this run: "address <RANDOM>
// N" keeps the address in about one run of N (empty otherwise); without the
// tag the whole value is the address.
std::wstring UrlForThisInstall(const std::wstring& value, const std::function<double()>& randomFraction);

// An address only a web browser opens: "http://" or "https://" at its start
// (any case), and no quotation mark or control character that could break
// out of the command line it is handed on.
bool IsBrowserAddress(const std::wstring& address);

}  // namespace tovak
