// Setup's texts for every test of the program this is linked into, read from
// the script built into the tests as Setup.exe reads its own string table. It
// is compiled into each test program itself, not the support library, whose
// objects the linker drops when nothing refers to them.
#include "core/language_text.h"
#include "support/string_table_script.h"

namespace {

[[maybe_unused]] const bool kSetupTextsInstalled = (tovak::SetLanguageTextSource(&tovak::test::SetupTableString), true);

}  // namespace
