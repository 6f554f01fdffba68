/*
 * Turns the lines of the RUNPROGRAMS, MISCELLANEOUS, REGISTRY and UNINSTALLFILES sections into the
 * records the uninstaller acts on. Each public reader wraps every line in a TaggedLine and passes
 * it to a per-line parser. The parser locates keywords and tags and cuts out the text between
 * them, and lines that match nothing yield no record. A task block spans several lines, so
 * ReadTask moves the loop index of ReadUninstallMiscItems forward to the block's closing line.
 */
#include "core/uninstall_items.h"

#include "core/tagged_line.h"
#include "core/text_case.h"
#include "core/text_helpers.h"
#include "core/version_spec.h"

namespace tovak {


namespace {

constexpr std::size_t npos = std::wstring::npos;

// ---- RUNPROGRAMS ----

RunProgramItem ReadProgram(const TaggedLine& l) {
  RunProgramItem item;
  item.wait = !l.Has(L"<NOWAIT>");
  item.runAsNonAdmin = l.Has(L"<NARUNASNA>");
  // The command is the text before whichever of the two tags comes first, so the tags must follow
  // the command.
  item.command = l.Cut(0, l.FindFirst({L"<NOWAIT>", L"<NARUNASNA>"}));
  return item;
}

// ---- MISCELLANEOUS ----

void ReadTaskSetting(const TaggedLine& l, TaskItem& task) {
  if (std::size_t at = l.Find(L"APPLIESTO:"); at != npos) {
    std::wstring v = ToUpper(l.Cut(EndOf(at, L"APPLIESTO:")));
    // Example: "ALL" or "0" gives 0; "NONADMIN", "NON-ADMIN" or "2" gives 2.
    if (v == L"ALL" || v == L"0") task.appliesTo = 0;
    else if (v == L"NONADMIN" || v == L"NON-ADMIN" || v == L"2") task.appliesTo = 2;
    else if ((v == L"ADMIN" && task.appliesTo != 2) || v == L"1") task.appliesTo = 1;
  }
  if (std::size_t at = l.Find(L"NADOWHERE:"); at != npos) {
    std::wstring v = ToUpper(l.Cut(EndOf(at, L"NADOWHERE:")));
    if (v == L"NONADMIN" || v == L"NON-ADMIN" || v == L"2") task.nonAdminWhere = 2;
    else if (StartsWith(v, L"ADMIN") || v == L"1") task.nonAdminWhere = 1;
  }
}

// The task whose "TASKSCHEDULERITEM:" line is lines[i]; `i` ends on its closing line.
TaskItem ReadTask(const std::vector<std::wstring>& lines, std::size_t& i) {
  TaggedLine head(lines[i]);
  TaskItem task;
  // The name keeps the case of the text after the keyword, such as "UNINSTALLCREATE".
  task.name = head.Cut(EndOf(head.Find(L"TASKSCHEDULERITEM:"), L"TASKSCHEDULERITEM:"));
  while (++i < lines.size()) {
    TaggedLine l(lines[i]);
    // A line holding the closing tag anywhere ends the block and is not added to the text. i stays
    // on that line, so the caller's ++i moves past it.
    if (l.Has(L"/TASKSCHEDULERITEM")) break;
    ReadTaskSetting(l, task);
    // Lines are joined with CR LF and no trailing break. Every line is also scanned for settings,
    // so a later setting line can replace an earlier one.
    if (!task.text.empty()) task.text += L"\r\n";
    task.text += l.text;
  }
  return task;
}

void ReadAclLine(const TaggedLine& l, std::vector<UninstallAclLine>& out) {
  std::size_t begin = EndOf(l.Find(L"ACLCUSTOMLINE:"), L"ACLCUSTOMLINE:");
  // "<IMP>" is looked for only after the keyword.
  std::size_t imp = l.Find(L"<IMP>", begin);
  UninstallAclLine acl;
  acl.impersonate = imp != npos;
  // The tag stands before the line or after it; either way it is not part of it.
  acl.line = imp == npos ? l.Cut(begin) : TrimBlanks(l.Cut(begin, imp) + L" " + l.Cut(EndOf(imp, L"<IMP>")));
  out.push_back(acl);
}

void ReadPrivilegeChange(const TaggedLine& l, std::vector<ModifyRightsItem>& out) {
  std::size_t begin = EndOf(l.Find(L"MODIFYRIGHTS:"), L"MODIFYRIGHTS:");
  std::size_t type = l.Find(L"<TYPE>", begin);
  // Without a "<TYPE>" tag the line yields no record.
  if (type == npos) return;
  std::size_t right = l.Find(L"<RIGHT>", type);
  ModifyRightsItem change;
  change.account = l.Cut(begin, type);
  std::wstring kind = ToUpper(l.Cut(EndOf(type, L"<TYPE>"), right));
  // ADD is tested first, so a kind containing both ADD and REM counts as an addition.
  change.add = Contains(kind, L"ADD");
  if (!change.add && !Contains(kind, L"REM")) return;  // neither: nothing to undo
  // A line without "<RIGHT>" keeps an empty right.
  change.right = right == npos ? std::wstring() : l.Cut(EndOf(right, L"<RIGHT>"));
  out.push_back(change);
}

// ---- REGISTRY ----

const std::vector<const wchar_t*> kValueTags = {L"<VALUE>", L"<TO>", L"<TYPE>", L"<IF>", L"<USING>", L"<LINENUM>"};

// The view prefix at the start of `text`: 64, 32, or 0 for none; cut off when found.
int TakeView(std::wstring& text) {
  // Example: "[64BIT]HKLM\Software" returns 64 and leaves "HKLM\Software". The 64 prefix is tried
  // first.
  for (int view : {64, 32}) {
    const std::wstring prefix = view == 64 ? L"[64BIT]" : L"[32BIT]";
    if (StartsWithNoCase(text, prefix)) {
      text = TrimBlanks(text.substr(prefix.size()));
      return view;
    }
  }
  return 0;
}

// The text of the part that `tag` opens, up to the next tag; empty when absent.
std::wstring TaggedPart(const TaggedLine& l, const wchar_t* tag, bool& present) {
  std::size_t at = l.Find(tag);
  present = at != npos;
  if (!present) return std::wstring();
  std::size_t begin = EndOf(at, tag);
  // The part ends at the next listed tag after its start, or runs on when none follows.
  return l.Cut(begin, l.FindFirst(kValueTags, begin));
}

bool ReadSetValue(const TaggedLine& l, std::size_t keyword, RegistryStatement& s) {
  std::size_t value = l.Find(L"<VALUE>"), to = l.Find(L"<TO>");
  // "<TO>" must come after the keyword, otherwise the statement is dropped.
  if (value == npos || to == npos || to < keyword) return false;
  bool present = false;
  s.ValueName = TaggedPart(l, L"<VALUE>", present);
  s.Data = TaggedPart(l, L"<TO>", present);
  std::wstring type = TaggedPart(l, L"<TYPE>", present);
  // When "<TYPE>" or "<IF>" is absent, ValueType or Condition is left as it is.
  if (present) s.ValueType = ToUpper(type);
  std::wstring condition = TaggedPart(l, L"<IF>", present);
  if (present) s.Condition = condition;
  s.UsingFile = TaggedPart(l, L"<USING>", present);
  // "<LINENUM>" is read only together with "<USING>" and defaults to 1. UsingFile is empty when
  // there is no "<USING>".
  if (present) {
    std::wstring number = TaggedPart(l, L"<LINENUM>", present);
    s.UsingLine = present ? static_cast<int>(LeadingNumber(number)) : 1;
  }
  return true;
}

void ReadRegistryLine(const TaggedLine& l, UninstallRegistryItems& items) {
  struct Kind {
    const wchar_t* keyword;
    RegistryStatementKind kind;
    std::vector<RegistryStatement>& list;
  };
  const Kind kinds[] = {{L"CREATEKEY:", RegistryStatementKind::CreateKey, items.createdKeys},
                        {L"DELETEKEY:", RegistryStatementKind::DeleteKey, items.deletedKeys},
                        {L"DELETEVALUE:", RegistryStatementKind::DeleteValue, items.deletedValues},
                        {L"SETKEYVALUE:", RegistryStatementKind::SetValue, items.setValues}};
  const Kind* found = nullptr;
  std::size_t at = npos;
  for (const Kind& k : kinds) {
    std::size_t here = l.Find(k.keyword);
    // The keyword standing earliest in the line decides the kind. A line holding none of the four
    // is dropped.
    if (here < at) at = here, found = &k;
  }
  if (!found) return;
  RegistryStatement s;
  s.Kind = found->kind;
  s.StatementText = l.text;
  std::size_t begin = EndOf(at, found->keyword);
  s.Key = l.Cut(begin, l.FindFirst(kValueTags, begin));
  // Lines of fonts carry their view before the keyword, all others at the start of the key.
  std::wstring before = l.Cut(0, at);
  // A view before the keyword is read first. A view at the start of the key overrides it and is
  // cut from Key.
  s.View = TakeView(before);
  if (int view = TakeView(s.Key)) s.View = view;
  if (found->kind == RegistryStatementKind::DeleteValue) {
    bool present = false;
    s.ValueName = TaggedPart(l, L"<VALUE>", present);
    // A DeleteValue without a "<VALUE>" after its keyword is dropped.
    if (!present || l.Find(L"<VALUE>") < begin) return;
  } else if (found->kind == RegistryStatementKind::SetValue && !ReadSetValue(l, at, s)) {
    return;
  }
  // CreateKey and DeleteKey statements need only their keyword and key.
  found->list.push_back(s);
}

UninstallFileEntry ReadFileEntry(const TaggedLine& l) {
  UninstallFileEntry entry;
  // The flag is compared as a whole line and kept as the entry's path.
  if (l.text == kCreatedFoldersFlag) {
    entry.path = l.text;
    entry.createdFoldersFlag = true;
    return entry;
  }
  entry.noRegister = l.Has(L"<NOREG>");
  // When both bit tags are present, 64 wins; with neither, bits stays 0.
  entry.bits = l.Has(L"<64BIT>") ? 64 : l.Has(L"<32BIT>") ? 32 : 0;
  entry.path = l.Cut(0, l.FindFirst({L"<YESREG>", L"<NOREG>", L"<32BIT>", L"<64BIT>"}));
  if (!entry.path.empty() && entry.path.back() == L'\\') entry.path += L"*.*";
  return entry;
}

// One record for each line that is not blank.
template <class Item>
std::vector<Item> ReadEachLine(const std::vector<std::wstring>& lines, Item (*read)(const TaggedLine&)) {
  std::vector<Item> items;
  for (const std::wstring& raw : lines) {
    const TaggedLine l(raw);
    // Blank lines are skipped, and every other line yields one record.
    if (!l.text.empty()) items.push_back(read(l));
  }
  return items;
}

}  // namespace

std::vector<RunProgramItem> ReadUninstallPrograms(const std::vector<std::wstring>& lines) {
  return ReadEachLine(lines, ReadProgram);
}

UninstallMiscItems ReadUninstallMiscItems(const std::vector<std::wstring>& lines) {
  UninstallMiscItems items;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    TaggedLine l(lines[i]);
    // The tests run in order, so a line holding "TASKSCHEDULERITEM:" is read as a task even if it
    // also holds another keyword.
    if (l.Has(L"TASKSCHEDULERITEM:")) items.tasks.push_back(ReadTask(lines, i));
    else if (l.Has(L"ACLCUSTOMLINE:")) ReadAclLine(l, items.aclLines);
    else if (l.Has(L"MODIFYRIGHTS:")) ReadPrivilegeChange(l, items.privilegeChanges);
  }
  return items;
}

UninstallRegistryItems ReadUninstallRegistry(const std::vector<std::wstring>& lines) {
  UninstallRegistryItems items;
  // Every line is passed on; ReadRegistryLine drops the ones it cannot match.
  for (const std::wstring& raw : lines) ReadRegistryLine(TaggedLine(raw), items);
  return items;
}

std::vector<UninstallFileEntry> ReadUninstallFileEntries(const std::vector<std::wstring>& entries) {
  return ReadEachLine(entries, ReadFileEntry);
}

}  // namespace tovak
