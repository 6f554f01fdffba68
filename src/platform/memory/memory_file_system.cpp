#include "platform/memory/memory_file_system.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "core/paths.h"
#include "core/text_case.h"
#include "core/text_helpers.h"

namespace tovak::platform {
namespace {

bool InvalidNameChar(wchar_t c) {
  return c < 32 || c == L'<' || c == L'>' || c == L':' || c == L'"' || c == L'|' || c == L'?' || c == L'*' ||
         c == L'/';
}

// Every component as written, empty ones too: each caller decides what an empty step means.
std::vector<std::wstring> SplitComponents(const std::wstring& text) { return SplitText(text, L'\\'); }

bool IsShortName(const std::wstring& name) {
  std::size_t dot = name.find(L'.');
  std::wstring base = name.substr(0, dot), ext = dot == std::wstring::npos ? L"" : name.substr(dot + 1);
  return !base.empty() && base.size() <= 8 && ext.size() <= 3 && ext.find(L'.') == std::wstring::npos &&
         name.find(L' ') == std::wstring::npos;
}

// The 8.3 form a name gets as the number-th of its kind in its folder.
std::wstring ShortNameOf(const std::wstring& name, int number) {
  std::size_t dot = name.rfind(L'.');
  auto letters = [](const std::wstring& text, std::size_t most) {
    std::wstring kept;
    for (wchar_t c : text)
      if (c != L' ' && c != L'.' && kept.size() < most) kept += UpperChar(c);
    return kept;
  };
  std::wstring tail = L"~" + std::to_wstring(number);
  std::wstring shortName = letters(name.substr(0, dot), 8 - tail.size()) + tail;
  if (dot != std::wstring::npos && dot + 1 < name.size()) shortName += L"." + letters(name.substr(dot + 1), 3);
  return shortName;
}

// Win32 drops the dots and blanks that end a name of an unprefixed path.
std::wstring WithoutTrailingDotsAndBlanks(const std::wstring& name) {
  std::size_t end = name.find_last_not_of(L". ");
  return end == std::wstring::npos ? std::wstring() : name.substr(0, end + 1);
}

// "\\localhost\C$\x" names the machine's own drive: "C:\x".
std::wstring OwnAdminShareAsDrive(const std::wstring& path) {
  if (path.compare(0, 2, L"\\\\") != 0) return path;
  std::size_t server = path.find(L'\\', 2);
  if (server == std::wstring::npos) return path;
  const std::wstring name = ToUpper(path.substr(2, server - 2));
  if (name != L"LOCALHOST" && name != L"127.0.0.1") return path;
  std::size_t share = path.find(L'\\', server + 1);
  const std::wstring shareName = path.substr(server + 1, share == std::wstring::npos ? std::wstring::npos : share - server - 1);
  if (shareName.size() != 2 || shareName[1] != L'$' || !std::iswalpha(shareName[0])) return path;
  return std::wstring(1, shareName[0]) + L":" + (share == std::wstring::npos ? L"" : path.substr(share));
}

}  // namespace

MemoryFileSystem::MemoryFileSystem() { AddVolume(L"C:"); }

std::wstring MemoryFileSystem::ParentKey(const std::wstring& key) {
  std::size_t n = key.rfind(L'\\');
  return n == std::wstring::npos ? std::wstring() : key.substr(0, n);
}

void MemoryFileSystem::AddVolume(const std::wstring& root) {
  std::wstring display = StripTrailingBackslash(root);
  volumes_.push_back(ToUpper(display));
  Node node;
  node.path = display;
  node.folder = true;
  node.attributes = kAttrDirectory;
  nodes_[ToUpper(display)] = node;
}

std::wstring MemoryFileSystem::VolumeOf(const std::wstring& key) const {
  for (const auto& v : volumes_)
    if (key == v || (key.size() > v.size() && key.compare(0, v.size(), v) == 0 && key[v.size()] == L'\\')) return v;
  return std::wstring();
}

SysError MemoryFileSystem::Normalize(const std::wstring& path, std::wstring& out) const {
  std::wstring p = path;
  std::replace(p.begin(), p.end(), L'/', L'\\');
  bool unc = p.compare(0, 2, L"\\\\") == 0;
  std::wstring rest = unc ? p.substr(2) : p;
  if (!unc && (rest.size() < 2 || rest[1] != L':')) rest = L"C:\\" + rest;  // relative to C:\ .
  std::vector<std::wstring> parts;
  for (const auto& c : SplitComponents(rest)) {
    if (c.empty() || c == L".") continue;
    if (c == L"..") {
      if (parts.size() > (unc ? 2u : 1u)) parts.pop_back();
      continue;
    }
    const std::wstring name = WithoutTrailingDotsAndBlanks(c);
    if (!name.empty()) parts.push_back(name);
  }
  out = unc ? L"\\\\" : L"";
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? L"\\" : L"") + parts[i];
  if (!p.empty() && p.back() == L'\\') out += L'\\';
  return kOk;
}

std::wstring MemoryFileSystem::Redirect(const std::wstring& path) const {
  if (!wow64_ || redirectionDisabled_) return path;
  static const std::wstring kSystem32 = L"C:\\WINDOWS\\SYSTEM32";
  std::wstring upper = ToUpper(path);
  if (upper.compare(0, kSystem32.size(), kSystem32) != 0) return path;
  if (upper.size() > kSystem32.size() && upper[kSystem32.size()] != L'\\') return path;
  static const wchar_t* kExempt[] = {L"\\CATROOT", L"\\CATROOT2", L"\\DRIVERS\\ETC", L"\\LOGFILES", L"\\SPOOL"};
  std::wstring rest = upper.substr(kSystem32.size());
  for (const wchar_t* e : kExempt) {
    std::wstring ex(e);
    if (rest.compare(0, ex.size(), ex) == 0 && (rest.size() == ex.size() || rest[ex.size()] == L'\\')) return path;
  }
  return L"C:\\Windows\\SysWOW64" + path.substr(kSystem32.size());
}

SysError MemoryFileSystem::Resolve(const std::wstring& path, std::size_t limit, Resolved& out) const {
  std::wstring full;
  if (HasLongPathPrefix(path)) {
    if (path.compare(0, 4, L"\\\\?\\") != 0) return kErrorInvalidName;
    full = RemoveLongPathPrefix(path);
    std::wstring body = full.compare(0, 2, L"\\\\") == 0 ? full.substr(2) : full;
    for (const auto& c : SplitComponents(StripTrailingBackslash(body)))
      if (c == L"." || c == L"..") return kErrorInvalidName;  // prefixed paths are taken literally
  } else {
    if (path.empty()) return kErrorPathNotFound;
    if (path.size() >= limit) return kErrorFilenameExcedRange;
    Normalize(path, full);
  }
  out.trailingBackslash = !full.empty() && full.back() == L'\\';
  full = ThroughJunctions(Redirect(LongNames(OwnAdminShareAsDrive(StripTrailingBackslash(full)))));
  bool unc = full.compare(0, 2, L"\\\\") == 0;
  std::vector<std::wstring> parts = SplitComponents(unc ? full.substr(2) : full);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto& c = parts[i];
    if (c.empty()) return kErrorInvalidName;
    if (c.size() > 255) return kErrorFilenameExcedRange;  // no file system takes a longer name
    for (std::size_t k = 0; k < c.size(); ++k)
      if (InvalidNameChar(c[k]) && !(i == 0 && !unc && k == 1 && c[k] == L':')) return kErrorInvalidName;
  }
  out.display = full;
  out.key = ToUpper(full);
  if (VolumeOf(out.key).empty()) return kErrorPathNotFound;
  return kOk;
}

MemoryFileSystem::Node* MemoryFileSystem::Find(const std::wstring& key) {
  auto it = nodes_.find(key);
  return it == nodes_.end() ? nullptr : &it->second;
}

const MemoryFileSystem::Node* MemoryFileSystem::Find(const std::wstring& key) const {
  auto it = nodes_.find(key);
  return it == nodes_.end() ? nullptr : &it->second;
}

bool MemoryFileSystem::ParentExists(const std::wstring& key) const {
  const Node* parent = Find(ParentKey(key));
  return parent && parent->folder;
}

SysError MemoryFileSystem::MissingError(const std::wstring& key) const {
  return ParentExists(key) ? kErrorFileNotFound : kErrorPathNotFound;
}

bool MemoryFileSystem::HasChildren(const std::wstring& key) const {
  auto lower = nodes_.lower_bound(key + L"\\");
  return lower != nodes_.end() && lower->first.compare(0, key.size() + 1, key + L"\\") == 0;
}

SysError MemoryFileSystem::Injected(FsOp op, const std::wstring& path, const std::wstring& path2) {
  for (auto it = injections_.begin(); it != injections_.end(); ++it) {
    if (it->op != op) continue;
    bool hit = it->fragment.empty() || FindNoCase(path, it->fragment) != std::wstring::npos ||
               (!path2.empty() && FindNoCase(path2, it->fragment) != std::wstring::npos);
    if (!hit) continue;
    SysError e = it->error;
    if (--it->times <= 0) injections_.erase(it);
    return e;
  }
  return kOk;
}

void MemoryFileSystem::Record(FsOp op, const std::wstring& path, const std::wstring& path2, uint32_t flags) {
  calls_.push_back({op, path, path2, flags});
}

bool MemoryFileSystem::SharingConflict(const std::wstring& key, FileAccess access, uint32_t share) const {
  if (access == FileAccess::Query) return false;
  for (const auto& [handle, file] : handles_) {
    if (file.key != key || file.access == FileAccess::Query) continue;
    bool theyAllowUs = access == FileAccess::Read ? (file.share & kShareRead) : (file.share & kShareWrite);
    bool weAllowThem = file.access == FileAccess::Read ? (share & kShareRead) : (share & kShareWrite);
    if (!theyAllowUs || !weAllowThem) return true;
  }
  return false;
}

bool MemoryFileSystem::OpenWithoutDeleteShare(const std::wstring& key) const {
  for (const auto& [handle, file] : handles_)
    if (file.key == key && file.access != FileAccess::Query && !(file.share & kShareDelete)) return true;
  return false;
}

SysError MemoryFileSystem::Reserve(int64_t growth) {
  if (growth <= 0) return kOk;
  if (growth > freeSpace_) return kErrorDiskFull;
  if (freeSpace_ != INT64_MAX) freeSpace_ -= growth;
  return kOk;
}

// ---- setting up ----

void MemoryFileSystem::AddFolder(const std::wstring& path) {
  Resolved r;
  if (Resolve(AddLongPathPrefix(path), kMaxPath, r) != kOk) return;
  std::wstring volume = VolumeOf(r.key);
  std::wstring sofar = r.display.substr(0, volume.size());
  for (const auto& c : SplitComponents(r.display.substr(std::min(r.display.size(), volume.size() + 1)))) {
    if (c.empty()) continue;
    sofar += L"\\" + c;
    std::wstring key = ToUpper(sofar);
    if (!Find(key)) {
      Node node;
      node.path = sofar;
      node.folder = true;
      node.attributes = kAttrDirectory;
      nodes_[key] = node;
    }
  }
}

void MemoryFileSystem::AddFile(const std::wstring& path, const std::string& content, uint32_t attributes) {
  Resolved r;
  if (Resolve(AddLongPathPrefix(path), kMaxPath, r) != kOk) return;
  AddFolder(ParentKey(r.display));
  Node node;
  node.path = r.display;
  node.attributes = attributes ? attributes : kAttrNormal;
  node.data = std::make_shared<std::string>(content);
  nodes_[r.key] = node;
}

void MemoryFileSystem::AddJunction(const std::wstring& link, const std::wstring& target) {
  Resolved r;
  if (Resolve(AddLongPathPrefix(link), kMaxPath, r) != kOk) return;
  AddFolder(ParentKey(r.display));
  Node node;
  node.path = r.display;
  node.folder = true;
  node.attributes = kAttrDirectory | kAttrReparsePoint;
  nodes_[r.key] = node;
  junctions_[r.key] = StripTrailingBackslash(target);
}

// A path below a junction reaches the junction's target.
std::wstring MemoryFileSystem::ThroughJunctions(const std::wstring& path) const {
  std::wstring through = path;
  for (int hops = 0; hops < 32; ++hops) {
    const std::wstring key = ToUpper(through);
    auto link = std::find_if(junctions_.begin(), junctions_.end(), [&](const auto& j) {
      return key.size() > j.first.size() && key.compare(0, j.first.size(), j.first) == 0 && key[j.first.size()] == L'\\';
    });
    if (link == junctions_.end()) break;
    through = link->second + through.substr(link->first.size());
  }
  return through;
}

std::wstring MemoryFileSystem::ListedKey(const std::wstring& key) const {
  auto link = junctions_.find(key);
  return link == junctions_.end() ? key : ToUpper(ThroughJunctions(link->second));
}

void MemoryFileSystem::SetVersion(const std::wstring& path, const FixedVersionInfo& version) {
  if (Node* n = Find(ToUpper(RemoveLongPathPrefix(path)))) n->version = version;
}

bool MemoryFileSystem::Exists(const std::wstring& path) const {
  return Find(ToUpper(StripTrailingBackslash(RemoveLongPathPrefix(path)))) != nullptr;
}

bool MemoryFileSystem::IsFolder(const std::wstring& path) const {
  const Node* n = Find(ToUpper(StripTrailingBackslash(RemoveLongPathPrefix(path))));
  return n && n->folder;
}

std::string MemoryFileSystem::Content(const std::wstring& path) const {
  const Node* n = Find(ToUpper(RemoveLongPathPrefix(path)));
  return n && !n->folder ? *n->data : std::string();
}

uint32_t MemoryFileSystem::Attributes(const std::wstring& path) const {
  const Node* n = Find(ToUpper(StripTrailingBackslash(RemoveLongPathPrefix(path))));
  return n ? n->attributes : 0;
}

std::vector<std::wstring> MemoryFileSystem::Children(const std::wstring& folder) const {
  std::wstring key = ToUpper(StripTrailingBackslash(RemoveLongPathPrefix(folder)));
  std::vector<std::wstring> names;
  for (auto it = nodes_.lower_bound(key + L"\\"); it != nodes_.end(); ++it) {
    if (it->first.compare(0, key.size() + 1, key + L"\\") != 0) break;
    if (ParentKey(it->first) == key) names.push_back(SplitFolderAndName(it->second.path).name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void MemoryFileSystem::HoldOpen(const std::wstring& path, bool held) {
  if (Node* n = Find(ToUpper(RemoveLongPathPrefix(path)))) n->held = held;
}

void MemoryFileSystem::MarkRunning(const std::wstring& path, bool running) {
  if (Node* n = Find(ToUpper(RemoveLongPathPrefix(path)))) n->running = running;
}

void MemoryFileSystem::SetFreeSpace(int64_t bytes) { freeSpace_ = bytes; }

void MemoryFileSystem::InjectError(FsOp op, const std::wstring& fragment, SysError error, int times) {
  injections_.push_back({op, fragment, error, times});
}

void MemoryFileSystem::SetProtection(const std::wstring& folder, std::optional<ProtectedAccess> kind) {
  if (Node* n = Find(ToUpper(StripTrailingBackslash(RemoveLongPathPrefix(folder))))) n->protection = kind;
}

std::optional<ProtectedAccess> MemoryFileSystem::Protection(const std::wstring& folder) const {
  const Node* n = Find(ToUpper(StripTrailingBackslash(RemoveLongPathPrefix(folder))));
  return n ? n->protection : std::nullopt;
}

// The path as the caller named it, made full, without the long-path prefix and
// without redirection.
std::wstring MemoryFileSystem::Unredirected(const std::wstring& path) const {
  std::wstring full;
  Normalize(StripTrailingBackslash(RemoveLongPathPrefix(path)), full);
  return full;
}

// Short names handed out by ShortPath stand for their long names.
std::wstring MemoryFileSystem::LongNames(const std::wstring& path) const {
  if (path.find(L'~') == std::wstring::npos) return path;
  std::wstring volume = VolumeOf(ToUpper(path));
  if (volume.empty()) return path;
  std::wstring out = path.substr(0, volume.size());
  std::wstring rest = path.substr(std::min(path.size(), volume.size() + 1));
  for (const auto& c : SplitComponents(rest)) {
    if (rest.empty()) break;
    std::wstring key = ToUpper(out + L"\\" + c);
    auto alias = shortAliases_.find(key);
    out += L"\\" + (Find(key) || alias == shortAliases_.end() ? c : alias->second);
  }
  return out;
}

// The short name of a name in a folder (upper-case key): the one handed out
// before, else the first free "~n" form.
std::wstring MemoryFileSystem::ShortNameIn(const std::wstring& folderKey, const std::wstring& name) {
  if (IsShortName(name)) return name;
  std::wstring longKey = folderKey + L"\\" + ToUpper(name);
  auto known = shortNames_.find(longKey);
  if (known != shortNames_.end()) return known->second;
  std::wstring shortName = ShortNameOf(name, 1);
  for (int n = 2; Find(ToUpper(folderKey + L"\\" + shortName)) ||
                  shortAliases_.count(ToUpper(folderKey + L"\\" + shortName));
       ++n)
    shortName = ShortNameOf(name, n);
  shortAliases_[ToUpper(folderKey + L"\\" + shortName)] = name;
  shortNames_[longKey] = shortName;
  return shortName;
}

void MemoryFileSystem::Restart() {
  handles_.clear();
  for (auto& [key, node] : nodes_) node.held = node.running = false;
  std::vector<PendingRename> renames;
  renames.swap(pendingRenames_);
  bool disabled = redirectionDisabled_;
  redirectionDisabled_ = true;
  for (const PendingRename& r : renames) {
    FileAttributeData data;
    if (!r.target.empty()) {
      Move(r.source, r.target, kMoveReplaceExisting);
    } else if (GetAttributes(r.source, data) == kOk && (data.attributes & kAttrDirectory)) {
      RemoveFolder(r.source);
    } else {
      Delete(r.source);
    }
  }
  redirectionDisabled_ = disabled;
}

uint32_t MemoryFileSystem::SecurityResetFlags(const std::wstring& path) const {
  const Node* n = Find(ToUpper(RemoveLongPathPrefix(path)));
  return n ? n->securityReset : 0;
}

}  // namespace tovak::platform
