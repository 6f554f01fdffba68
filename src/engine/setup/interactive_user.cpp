#include "engine/setup/interactive_user.h"

namespace tovak {

InteractiveUser LookUpInteractiveUser(InstallerState&, platform::Machine&, Services&) { return InteractiveUser(); }
std::wstring ProcessUserName(platform::Machine&, Services&) { return std::wstring(); }

}  // namespace tovak
