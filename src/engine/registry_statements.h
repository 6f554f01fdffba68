// What Setup's registry phase and the uninstaller share when they carry out
// registry statements: the view a statement runs in, the value a set-value
// statement writes, what a value holds now, how its data meets a condition,
// and acting for the desktop user around a statement on HKEY_CURRENT_USER.
// The two programs differ in their conditions and in what they record; those
// rules stay with each of them.
#pragma once

#include <cstdint>
#include <string>

#include "core/item_records.h"
#include "core/registry_value.h"
#include "platform/registry.h"
#include "services/desktop_user.h"
#include "services/desktop_user_scope.h"
#include "services/run_log.h"
#include "services/unicode_file.h"

namespace tovak {

// The view of a statement: its own ("[64BIT]" 64, "[32BIT]" 32) or, without
// one (0), `defaultBits`. 32-bit Windows has one registry, reached without
// view flags.
platform::RegistryView StatementView(int statementBits, int defaultBits, bool is64BitWindows);

using platform::RegistryRootName;

// REG_EXPAND_SZ for text that holds a "%" and a later "%", else REG_SZ.
uint32_t StringValueType(const std::wstring& data);

// Line `number` (1 for the first) of a text file in any encoding the file
// layer detects, trimmed; the last line when the file is shorter. False when
// the file cannot be read.
bool ReadUsingLine(UnicodeFile& files, const std::wstring& path, int number, std::wstring& line);

// The value a set-value statement writes: its data, or the line of its
// "<USING>" file when that can be read; a DWORD as the data's leading number.
// False for a type other than "STRING" and "DWORD", which writes nothing.
bool ValueToWrite(UnicodeFile& files, const RegistryStatement& statement, RegistryValue& value);

// What a value holds now. Only strings, expandable strings and DWORDs can be
// compared and restored; a value of another type is there all the same.
struct CurrentValue {
  enum Kind { Missing, Text, Number, OtherType } kind = Missing;
  std::wstring text;    // a DWORD as its decimal number
  uint32_t number = 0;  // a DWORD's
  uint32_t type = 0;    // the REG_* type of a value that is there
  bool Exists() const { return kind != Missing; }
  bool Readable() const { return kind == Text || kind == Number; }
};
CurrentValue ReadCurrentValue(platform::Registry& registry, const platform::RegistryKey& key,
                              const std::wstring& name);

// Whether readable `current` data meets a condition text: a DWORD statement
// on a DWORD matches the condition's number; otherwise the data must hold the
// condition's text (a DWORD as its decimal number).
bool CurrentDataMatches(const CurrentValue& current, const std::wstring& condition, bool dwordStatement,
                        bool ignoreCase);

// Acting for the desktop user around the registry calls of one statement on
// HKEY_CURRENT_USER, so that they reach that user's hive; for other roots, or
// without a user, nothing is done. When the hive cannot be reached Open() is
// false and the statement must be skipped: never applied to the hive of the
// account that runs. `log` hears when acting begins and ends.
class CurrentUserHive {
 public:
  CurrentUserHive(DesktopUser* user, platform::RegistryRoot root, RunLog& log)
      : needed_(user && root == platform::RegistryRoot::CurrentUser), scope_(needed_ ? user : nullptr, log) {}
  bool Open() const { return !needed_ || scope_.Acting(); }

 private:
  bool needed_;
  DesktopUserScope scope_;
};

}  // namespace tovak
