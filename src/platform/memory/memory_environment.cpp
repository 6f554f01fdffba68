#include "platform/memory/memory_environment.h"

#include "core/text_codec.h"

namespace tovak::platform {
namespace {

bool IsCp1252(int codePage) { return codePage == 0 || codePage == 1252; }

}  // namespace

bool MemoryEnvironment::AnsiToWide(int codePage, const std::string& bytes, std::wstring& text) {
  if (!IsCp1252(codePage)) return false;
  text = DecodeCp1252(bytes);
  return true;
}

bool MemoryEnvironment::WideToAnsi(int codePage, const std::wstring& text, std::string& bytes, bool& lossless) {
  if (!IsCp1252(codePage)) return false;
  bytes = EncodeCp1252(text, lossless);
  return true;
}

}  // namespace tovak::platform
