#pragma once
// Writes sound request tables ("srqr", version 2) in the reader's layout: the
// 24-byte header, the 112-byte entries, the bank path table (one 64-bit file
// offset per bank index up to the highest an entry names) and the
// NUL-terminated bank paths. A test can write other counts or offsets than
// the real ones, or break any byte through entryBytes and the offsets build
// reports.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtest {

struct SrqrEntry {
  u16 requestNumber = 0;
  u8 key = 255, velocity = 127;
  s32 category = 0;
  u32 action = 1;
  u8 limitScope = 0;
  s16 limitKey1 = -1, limitKey2 = -1, limitKey3 = -1;
  u8 priority = 128, equalPriority = 0, voiceLimit = 4;
  s16 next = -1;
  u16 bankEntryId = 0;
  s16 pan = -1, chain2 = -1, chain4 = -1;
  f32 volume = 0.0f, send = -96.0f;
  s32 pitch = 0, delay = 0;
  u16 holdTime = 0;
  s32 volumeCurve = -1, sendCurve = -1, directional = -1;
  s32 bankIndex = -1;
  std::map<u32, u8> entryBytes;  // entry offset -> byte written last
};

class SrqrBuilder {
 public:
  std::vector<SrqrEntry> entries;
  std::vector<std::string> bankPaths;  // by bank index
  u32 magic = 0x52515253, version = 2;
  std::optional<u32> entryCountField;
  std::optional<u64> tableOffsetField;
  std::map<u32, u64> bankPathOffsetField;  // bank index -> the offset written instead

  std::vector<u8> build();
  static u64 entryOffset(u32 i) { return 24 + u64(i) * 112; }
  u64 tableOffset() const { return entryOffset(u32(entries.size())); }
  u64 pathOffset(u32 bank) const { return bank < mPathAt.size() ? mPathAt[bank] : 0; }

 private:
  std::vector<u64> mPathAt;
};

}  // namespace kxtest
