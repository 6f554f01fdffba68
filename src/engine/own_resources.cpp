#include "engine/own_resources.h"

#include "core/numbered_error.h"

namespace tovak {

bool WriteOwnResource(UnicodeFile& files, platform::System& system, uint16_t id, const std::wstring& path) {
  std::string bytes;
  if (!system.ReadOwnResource(kRcDataResourceType, id, bytes)) return false;
  int slot = 0;
  try {
    slot = files.FreeFileSlot();
    files.OpenForBinaryOutput(path, slot);
    uint32_t written = 0;
    files.WriteBytes(slot, bytes, written);
    files.CloseFile(slot);
    return written == bytes.size();
  } catch (const NumberedError&) {
    if (slot != 0) files.CloseFile(slot);
    return false;
  }
}

}  // namespace tovak
