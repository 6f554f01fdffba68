/*
 * Decides whether the patch being uninstalled is the newest one, using the main program's
 * definition file. Judge takes the first non-empty line of that file's <RUNPROGRAMS> section and
 * matches it against this patch's own definition path. If it names another patch, Judge reads that
 * patch's <PROGRAMINFO> to pick the refusal text. CheckPatchOrder turns that verdict into a notice
 * and ends the run through EndWithNotice.
 */
#include "engine/uninstall/uninstaller_patch_order.h"

#include <vector>

#include "core/text_case.h"
#include "core/text_codec.h"
#include "core/text_helpers.h"
#include "core/uninstaller_text.h"

namespace tovak {

const wchar_t kPatchBlockedByNamedText[] =
    L"You cannot remove this patch without first removing the following patch: ";
const wchar_t kPatchBlockedByUnnamedText[] =
    L"You cannot remove this patch without first removing one of the other patches that exists.";
const wchar_t kPatchBlockedForGoodText[] =
    L"This patch can no longer be removed. If you want to remove it, you must remove the entire program.";

namespace {

const wchar_t kUninstallKey[] = L"SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\UNINSTALL\\";

// Removable lets the uninstall go on. Named refuses and names the blocking patch. Unnamed refuses
// without a name. ForGood refuses permanently and also clears this patch's uninstall entry.
enum class Verdict { Removable, Named, Unnamed, ForGood };

std::vector<std::wstring> FileLines(UnicodeFile& files, const std::wstring& path) {
  std::vector<std::wstring> lines;
  // A missing file gives no lines, so every Section of it is empty too.
  if (!files.FileExists(path)) return lines;
  int codePage = kCpDefault;
  bool bom = false;
  for (const std::wstring& line : SplitTextLines(files.GetContents(path, codePage, kCpDefault, bom)))
    lines.push_back(TrimBlanks(line));
  return lines;
}

// The lines strictly between the last opening and the last closing tag.
std::vector<std::wstring> Section(const std::vector<std::wstring>& lines, const std::wstring& name) {
  // Both indices start at lines.size(), which means "not found"; the check after the loop rejects
  // either one left unset.
  std::size_t open = lines.size(), close = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::wstring upper = ToUpper(lines[i]);
    // The closing tag is tested first, so a line holding both tags counts only as a closing one.
    if (upper.find(L"</" + name + L">") != std::wstring::npos) {
      close = i;
    } else if (upper.find(L"<" + name + L">") != std::wstring::npos) {
      open = i;
    }
  }
  // If the last opening tag comes after the last closing tag, or either is absent, the section is
  // empty.
  if (open >= lines.size() || close >= lines.size() || close <= open) return {};
  return std::vector<std::wstring>(lines.begin() + open + 1, lines.begin() + close);
}

// The value of the first line that holds `key`; `found` tells whether one did.
std::wstring KeyValue(const std::vector<std::wstring>& lines, const std::wstring& key, bool& found) {
  for (const std::wstring& line : lines) {
    // The key must be passed in upper case because only the line is uppercased; the value keeps
    // its original case, so "Name: Foo" with "NAME:" gives "Foo".
    std::size_t at = ToUpper(line).find(key);
    if (at != std::wstring::npos) {
      found = true;
      return TrimBlanks(line.substr(at + key.size()));
    }
  }
  found = false;
  return std::wstring();
}

std::wstring Unquoted(std::wstring text) {
  text = TrimBlanks(text);
  // Only one enclosing pair of quotation marks is removed, and only when both ends carry one.
  if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"') text = text.substr(1, text.size() - 2);
  return text;
}

// A patch whose successor is gone for good leaves no entry behind that would
// offer its removal again: the entry is taken out when it names this very
// definition file.
void RemoveOwnEntry(UninstallerState& state, platform::Registry& registry) {
  const std::wstring own = ToUpper(Unquoted(state.switches.UninstallSettingsFile));
  // Only the first root whose UninstallString can be read is examined; every path through the loop
  // body after that returns, so the other root is never tried.
  for (platform::RegistryRoot root : {platform::RegistryRoot::LocalMachine, platform::RegistryRoot::CurrentUser}) {
    // VERSION carries its own leading blank, so the key ends in the NAME and VERSION run together.
    const platform::RegistryKey key{root, kUninstallKey + state.facts.NAME + state.facts.VERSION, state.RegistryView};
    RegistryValue value;
    std::wstring command;
    if (registry.QueryValue(key, L"UninstallString", value) != platform::kOk ||
        !ReadRegistryText(value, command))
      continue;
    const std::wstring upper = ToUpper(command);
    std::size_t exe = upper.find(L".EXE");
    // An entry that is not a tovakun command is left untouched.
    if (upper.find(L"TOVAKUN") == std::wstring::npos || exe == std::wstring::npos) return;
    if (ToUpper(Unquoted(command.substr(exe + 4))) == own) {
      registry.DeleteValue(key, L"UninstallString");
      registry.DeleteValue(key, L"DisplayName");
      registry.DeleteKey(key);
    }
    return;
  }
}

Verdict Judge(UninstallerState& state, platform::Registry& registry, UnicodeFile& files, std::wstring& blocker) {
  const std::vector<std::wstring> programs =
      Section(FileLines(files, state.facts.ADDEDAUTORUNUNINSTALLTO), L"RUNPROGRAMS");
  std::wstring newest;
  for (const std::wstring& line : programs)
    if (!line.empty()) {
      newest = line;
      break;
    }
  const std::wstring upper = ToUpper(newest);
  const std::wstring own = ToUpper(Unquoted(state.switches.UninstallSettingsFile));
  // An empty or missing section names no successor, so the patch is refused without a name.
  if (newest.empty()) return Verdict::Unnamed;
  // The newest line mentions this patch's own definition file, so this patch is the newest and may
  // go.
  if (!own.empty() && upper.find(own) != std::wstring::npos) return Verdict::Removable;
  const std::size_t tovakun = upper.find(L"TOVAKUN"), exe = upper.find(L".EXE"), automatic = upper.find(L"/AUTO");
  if (exe == std::wstring::npos) return Verdict::Unnamed;
  if (tovakun == std::wstring::npos || upper.find(L".DAT") == std::wstring::npos ||
      upper.find(L'.', tovakun) == std::wstring::npos || automatic == std::wstring::npos || automatic < exe)
    return Verdict::Unnamed;
  const std::vector<std::wstring> patch =
      Section(FileLines(files, Unquoted(newest.substr(exe + 4, automatic - exe - 4))), L"PROGRAMINFO");
  bool hasName = false, hasVersion = false, hasManual = false;
  const std::wstring name = KeyValue(patch, L"NAME:", hasName);
  const std::wstring version = KeyValue(patch, L"VERSION:", hasVersion);
  const bool manual = ToUpper(KeyValue(patch, L"MANUALUNINSTALLSUPPORT:", hasManual)) == L"YES";
  if (manual) return Verdict::Unnamed;
  // Without a NAME: line, which includes a successor file that is gone, this patch can never come
  // off alone.
  if (!hasName) {
    RemoveOwnEntry(state, registry);
    return Verdict::ForGood;
  }
  // The blocker reads as "name version".
  blocker = name + L" " + version;
  return Verdict::Named;
}

}  // namespace

void CheckPatchOrder(UninstallerState& state, platform::Machine& machine, Services& services,
                     UninstallerWindows& windows) {
  std::wstring blocker;
  const Verdict verdict = Judge(state, machine.registry, services.files, blocker);
  if (verdict == Verdict::Removable) return;
  const std::wstring text = verdict == Verdict::Named     ? kPatchBlockedByNamedText + blocker
                            : verdict == Verdict::ForGood ? std::wstring(kPatchBlockedForGoodText)
                                                          : std::wstring(kPatchBlockedByUnnamedText);
  // The definition file is made hidden and read-only again before the run ends.
  services.files.SetAttributes(Unquoted(state.switches.UninstallSettingsFile),
                              platform::kAttrHidden | platform::kAttrReadOnly);
  EndWithNotice(state, windows, windows.Text(state.LanguageBase, 8), text, uninstaller_exit::kDone);
}

}  // namespace tovak
