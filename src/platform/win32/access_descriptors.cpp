#include "platform/win32/access_descriptors.h"

#include <sddl.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/access_rules.h"
#include "platform/win32/process_token.h"
#include "platform/win32/unique_handle.h"

namespace tovak::platform::win32 {
namespace {

std::wstring SidText(PSID sid) {
  wchar_t* text = nullptr;
  if (!sid || !ConvertSidToStringSidW(sid, &text)) return std::wstring();
  UniqueLocal keep(text);
  return text;
}

// The SID string of the process token's account; empty where it cannot be read.
std::wstring ProcessUserSid() {
  std::vector<DWORD> buffer;
  if (!ProcessTokenInformation(TokenUser, buffer)) return std::wstring();
  return SidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

AccessEntry EntryOf(const void* ace) {
  AccessEntry entry;
  BYTE type = static_cast<const ACE_HEADER*>(ace)->AceType;
  if (type != ACCESS_ALLOWED_ACE_TYPE && type != ACCESS_DENIED_ACE_TYPE) return entry;
  // Allowed and denied entries share their layout.
  auto* known = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
  entry.type = type == ACCESS_ALLOWED_ACE_TYPE ? AccessEntryType::Allowed : AccessEntryType::Denied;
  entry.mask = known->Mask;
  entry.sid = SidText(const_cast<DWORD*>(&known->SidStart));
  return entry;
}

// The entries of an access list, in order; none for a missing list. An entry
// that cannot be read stays of a type the rule judges against.
std::optional<std::vector<AccessEntry>> EntriesOf(PACL dacl) {
  if (!dacl) return std::nullopt;
  std::vector<AccessEntry> entries;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    entries.push_back(GetAce(dacl, i, &ace) ? EntryOf(ace) : AccessEntry{});
  }
  return entries;
}

}  // namespace

SysError ProtectedDescriptor(ProtectedAccess kind, UniqueLocal& descriptor) {
  std::wstring user = ProcessUserSid();
  if (kind == ProtectedAccess::OwnerAdminsSystemOnly && user.empty())
    return GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_NO_TOKEN;
  PSECURITY_DESCRIPTOR raw = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(ProtectedDescriptorSddl(kind, user).c_str(),
                                                            SDDL_REVISION_1, &raw, nullptr))
    return GetLastError();
  descriptor.reset(raw);
  return kOk;
}

bool IsProtectedDescriptor(PSID owner, PACL dacl) { return IsProtectedAccess(SidText(owner), EntriesOf(dacl)); }

}  // namespace tovak::platform::win32
