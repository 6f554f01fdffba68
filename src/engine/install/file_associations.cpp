#include "engine/install/file_associations.h"

#include "core/text_case.h"

namespace tovak {
namespace {

RegistryStatement CreateKey(const std::wstring& key) {
  RegistryStatement s;
  s.Kind = RegistryStatementKind::CreateKey;
  s.Key = key;
  return s;
}

// The key's default value as a string, shown in the log as the key and its data.
RegistryStatement SetDefaultValue(const std::wstring& key, const std::wstring& data) {
  RegistryStatement s;
  s.Kind = RegistryStatementKind::SetValue;
  s.Key = key;
  s.Data = data;
  s.ValueType = L"STRING";
  s.StatementText = key + L"<VALUE><TO>" + data;
  return s;
}

// The program gets the opened file's path as its argument unless its text already places it.
std::wstring OpenCommand(const std::wstring& program) {
  if (program.find(L"%1") != std::wstring::npos) return program;
  return program + L" \"%1\"";
}

void AddKeyWithValue(InstallerState& state, const std::wstring& key, const std::wstring& data) {
  state.CreateKeyStatements.push_back(CreateKey(key));
  state.SetValueStatements.push_back(SetDefaultValue(key, data));
}

}  // namespace

bool IsRefusedAssociation(const std::wstring& extension) {
  const std::wstring upper = ToUpper(extension);
  for (const wchar_t* part : {L"EXE", L"DLL", L"COM", L"CHM"})
    if (upper.find(part) != std::wstring::npos) return true;
  return false;
}

void AddFileTypeAssociations(InstallerState& state) {
  const std::wstring root = state.IsAdmin ? L"HKEY_CLASSES_ROOT\\" : L"HKEY_CURRENT_USER\\SOFTWARE\\CLASSES\\";
  for (const FileAssociationItem& item : state.FileAssociationItems) {
    if (IsRefusedAssociation(item.extension)) continue;
    std::wstring programClass = L"file" + item.extension;
    programClass.erase(programClass.find(L'.'), 1);  // the reader gave every extension a full stop
    AddKeyWithValue(state, root + item.extension, programClass);
    AddKeyWithValue(state, root + programClass + L"\\shell\\open\\command", OpenCommand(item.program));
    AddKeyWithValue(state, root + programClass + L"\\DefaultIcon", item.icon);
  }
}

}  // namespace tovak
