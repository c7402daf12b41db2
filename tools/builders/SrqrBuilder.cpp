/*
 * Lays out a sound request table in one buffer: the fixed part is sized and zeroed first, the
 * paths are appended, and then the fields are written at their computed offsets. Field overrides
 * change just what is written, not where the data sits. The path offsets are kept for pathOffset,
 * which answers 0 before the first build.
 */
#include "tools/builders/SrqrBuilder.h"

#include <cstring>

#include "tools/builders/ModBuilder.h"

namespace kxtest {

std::vector<u8> SrqrBuilder::build() {
  // The table holds one slot per bank index up to the highest named, and at
  // least the paths given.
  s64 highest = s64(bankPaths.size()) - 1;
  for (const SrqrEntry& e : entries)
    if (e.bankIndex > highest) highest = e.bankIndex;
  // Two paths and a highest index of 4 make five slots; with no paths and no index above -1 the
  // result is 0.
  const u64 banks = u64(highest + 1);
  const u64 tableAt = tableOffset();
  std::vector<u8> b(tableAt + banks * 8, 0);
  mPathAt.clear();
  for (u64 i = 0; i < banks; ++i) {
    mPathAt.push_back(b.size());
    // A bank without a given path still gets an empty string, so its slot points at a lone NUL.
    const std::string path = i < bankPaths.size() ? bankPaths[i] : std::string();
    b.insert(b.end(), path.begin(), path.end());
    b.push_back(0);
  }
  put32(b, 0, magic);
  put32(b, 4, version);
  put32(b, 8, entryCountField.value_or(u32(entries.size())));
  put64(b, 16, tableOffsetField.value_or(tableAt));
  for (u32 i = 0; i < entries.size(); ++i) {
    const SrqrEntry& e = entries[i];
    const u64 o = entryOffset(i);
    put16(b, o, e.requestNumber);
    put8(b, o + 2, e.key);
    put8(b, o + 3, e.velocity);
    put32(b, o + 4, u32(e.category));
    put32(b, o + 8, e.action);
    put8(b, o + 12, e.limitScope);
    put16(b, o + 14, u16(e.limitKey1));
    put16(b, o + 16, u16(e.limitKey2));
    put16(b, o + 18, u16(e.limitKey3));
    put8(b, o + 20, e.priority);
    put8(b, o + 21, e.equalPriority);
    put8(b, o + 24, e.voiceLimit);
    put16(b, o + 28, u16(e.next));
    put16(b, o + 30, e.bankEntryId);
    put16(b, o + 32, u16(e.pan));
    put16(b, o + 34, u16(e.chain2));
    put16(b, o + 38, u16(e.chain4));
    putF32(b, o + 40, e.volume);
    putF32(b, o + 44, e.send);
    put32(b, o + 48, u32(e.pitch));
    put32(b, o + 52, u32(e.delay));
    put16(b, o + 56, e.holdTime);
    put32(b, o + 60, u32(e.volumeCurve));
    put32(b, o + 64, u32(e.sendCurve));
    put32(b, o + 68, u32(e.directional));
    put32(b, o + 88, u32(e.bankIndex));
    // These come last so that they replace bytes the fields above wrote; positions from 112 on are
    // dropped, as they lie outside the entry.
    for (const auto& [at, v] : e.entryBytes)
      if (at < 112) put8(b, o + at, v);
  }
  for (u64 i = 0; i < banks; ++i) {
    auto field = bankPathOffsetField.find(u32(i));
    put64(b, tableAt + i * 8, field != bankPathOffsetField.end() ? field->second : mPathAt[i]);
  }
  return b;
}

}  // namespace kxtest
