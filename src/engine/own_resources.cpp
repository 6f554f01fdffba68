#include "engine/own_resources.h"

#include "core/numbered_error.h"

namespace tovak {

bool WriteOwnResource(UnicodeFile& files, platform::System& system, uint16_t id, const std::wstring& path) {
  std::string bytes;
  if (!system.ReadOwnResource(kRcDataResourceType, id, bytes)) return false;
  try {
    SlotGuard slot(files);
    files.OpenForBinaryOutput(path, slot.Number());
    uint32_t written = 0;
    files.WriteBytes(slot.Number(), bytes, written);
    return written == bytes.size();
  } catch (const NumberedError&) {
    return false;
  }
}

}  // namespace tovak
