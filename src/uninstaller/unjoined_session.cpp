#include "uninstaller/unjoined_session.h"

namespace tovak::uninstaller {

DefinitionLoad UnjoinedSession::Load(const std::wstring& definitionPath, UninstallDefinitionFacts& facts) {
  facts = UninstallDefinitionFacts();
  return files_.FileExists(definitionPath) ? DefinitionLoad::Loaded : DefinitionLoad::SectionsMissing;
}

bool UnjoinedSession::Run(UninstallerState&) { return true; }

}  // namespace tovak::uninstaller
