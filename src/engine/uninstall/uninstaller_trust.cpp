#include "engine/uninstall/uninstaller_trust.h"

#include "core/registry_value.h"
#include "core/text_case.h"
#include "core/text_helpers.h"
#include "engine/run_folder.h"

namespace tovak {
namespace {

const wchar_t kEntriesKey[] = L"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\";

bool EntryCommandNames(platform::Registry& registry, const platform::RegistryKey& key, const std::wstring& path) {
  RegistryValue value;
  std::wstring command;
  if (registry.QueryValue(key, L"UninstallString", value) != platform::kOk || !ReadRegistryText(value, command))
    return false;
  return EqualsNoCase(DefinitionOfUninstallCommand(command), path);
}

}  // namespace

std::wstring Unquoted(const std::wstring& path) {
  if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"') return path.substr(1, path.size() - 2);
  return path;
}

// Only the copy acts on the file. Where the system keeps no access lists (a
// volume without them, or a Windows layer that stores none), the folder this
// copy runs from, made protected by the elevated instance that started it,
// reads back as unprotected; there no file can show protection, so the tests
// apply where the system keeps access lists. A copy that runs elevated from a
// folder others can write is untrusted code itself: a test of its file would
// add nothing.
bool TrustChecksApply(const UninstallerState& state, platform::Machine& machine, Services& services) {
  return state.switches.TempCopy && RunsElevated(machine.system, services.os.IsNt()) &&
         machine.files.IsProtectedFolder(state.OwnFolder);
}

std::wstring DefinitionOfUninstallCommand(const std::wstring& command) {
  const std::wstring upper = ToUpper(command);
  for (std::size_t at = upper.find(L".EXE"); at != std::wstring::npos; at = upper.find(L".EXE", at + 1)) {
    std::size_t end = at + 4;
    if (end < command.size() && command[end] == L'"') ++end;
    if (end == command.size()) return std::wstring();
    if (command[end] == L' ') return Unquoted(TrimBlanks(command.substr(end)));
  }
  return std::wstring();
}

bool EntryNamesDefinition(platform::Machine& machine, const std::wstring& program,
                          const std::wstring& definitionPath) {
  using platform::RegistryRoot, platform::RegistryView;
  const std::wstring key = kEntriesKey + program;
  // Setup writes the entry of a 64-bit install to the 64-bit view, else to
  // the 32-bit one; on 32-bit Windows the views are one.
  const platform::RegistryKey entries[] = {{RegistryRoot::LocalMachine, key, RegistryView::Default},
                                           {RegistryRoot::LocalMachine, key, RegistryView::Bits64},
                                           {RegistryRoot::LocalMachine, key, RegistryView::Bits32},
                                           {RegistryRoot::CurrentUser, key, RegistryView::Default}};
  for (const platform::RegistryKey& entry : entries)
    if (EntryCommandNames(machine.registry, entry, definitionPath)) return true;
  return false;
}

// A file that does not exist is left to the load, which reports it as missing.
std::wstring RefuseUnprotectedDefinition(const UninstallerState& state, platform::Machine& machine,
                                         Services& services) {
  const std::wstring& path = state.switches.UninstallSettingsFile;
  if (!TrustChecksApply(state, machine, services) || !services.files.FileExists(path) ||
      machine.files.IsProtectedFile(path))
    return std::wstring();
  return L"Uninstall Error: The Uninstall definition file " + path +
         L" can be changed by users who are not administrators, so it cannot be used to uninstall with administrator "
         L"rights.  Uninstall aborted.";
}

std::wstring RefuseUnlistedDefinition(const UninstallerState& state, platform::Machine& machine, Services& services) {
  const std::wstring& path = state.switches.UninstallSettingsFile;
  if (!TrustChecksApply(state, machine, services) ||
      EntryNamesDefinition(machine, state.facts.NAME + state.facts.VERSION, path))
    return std::wstring();
  return L"Uninstall Error: The Uninstall definition file " + path +
         L" is not the one that the list of installed programs names for " + state.facts.NAME + state.facts.VERSION +
         L".  Uninstall aborted.";
}

}  // namespace tovak
