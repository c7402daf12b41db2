/*
 * Lays out a sound bank in memory: header and entry table at fixed offsets, then the regions of
 * all entries in order, then the groups. The table is filled in a first pass that numbers the
 * regions, and a second pass appends them in that same order. build() also records where blocks
 * and groups landed, so blockOffset() and groupsOffset() describe the latest build.
 */
#include "tools/builders/SbkrBuilder.h"

#include <cstring>

#include "tools/builders/ModBuilder.h"

namespace kxtest {

std::vector<u8> SbkrBuilder::build() {
  std::vector<u8> b(20 + entries.size() * 24, 0);
  u32 regionNum = 0;
  mBlockAt.clear();
  for (size_t i = 0; i < entries.size(); ++i) {
    const SbkrEntry& e = entries[i];
    u32 sum = 0;
    for (const SbkrRegion& r : e.regions)
      if (!(r.flags2 & 0x01)) sum += r.weight;
    // Masked to 10 bits so that a large count cannot spill into the noRepeat bit at 27.
    const u32 count = e.regionCountField.value_or(u32(e.regions.size())) & 0x3FF;
    const u64 o = entryOffset(u32(i));
    put32(b, o, u32(e.id) | (e.oneVoice ? 1u << 16 : 0) | count << 17 | (e.noRepeat ? 1u << 27 : 0));
    put64(b, o + 8, e.firstRegionField.value_or(regionNum));
    put32(b, o + 16, (e.totalWeight.value_or(sum) & 0xFFFFFF) | u32(e.groupKey) << 24);
    // Advances by the real list size even when a field is overridden: entries of 2 and 3 regions
    // start at 0 and 2, and the next at 5.
    regionNum += u32(e.regions.size());
  }
  for (const SbkrEntry& e : entries) {
    u32 window = 0;
    for (const SbkrRegion& r : e.regions) {
      b.insert(b.end(), r.path.begin(), r.path.end());
      b.push_back(0);
      // Taken after the path and its NUL, so block offsets depend on the path lengths.
      const u64 o = b.size();
      mBlockAt.push_back(o);
      b.resize(o + 80, 0);
      put32(b, o, r.classId);
      put8(b, o + 4, r.tone);
      put8(b, o + 5, r.flags);
      put8(b, o + 6, r.flags2);
      put8(b, o + 7, r.exclusiveGroup);
      put8(b, o + 8, r.weight);
      put8(b, o + 9, r.level);
      put8(b, o + 12, r.pan);
      put8(b, o + 15, r.linkGroup);
      put16(b, o + 16, u16(r.pitch));
      put16(b, o + 22, r.delay);
      put8(b, o + 24, r.velocityLow);
      put8(b, o + 25, r.velocityHigh);
      put8(b, o + 26, r.velocityLowLevel);
      put8(b, o + 27, r.velocityHighLevel);
      const bool layer = r.flags2 & 0x01;
      // Weights 30 and 20 give windows 0-29 and 30-49. A layer region gets a window at the current
      // position but does not move it, matching its absence from the sum above.
      const u16 low = r.windowLow.value_or(u16(window));
      const u16 high = r.windowHigh.value_or(u16(r.weight ? window + r.weight - 1 : window));
      if (!layer) window += r.weight;
      put16(b, o + 62, low);
      put16(b, o + 64, high);
      put8(b, o + 75, r.rootKey);
      put8(b, o + 76, r.keyLow);
      put8(b, o + 77, r.keyHigh);
      put16(b, o + 78, r.retrigger);
      // Applied last so that these bytes win over the fields; offsets of 80 and up are ignored.
      for (const auto& [at, v] : r.blockBytes)
        if (at < 80) put8(b, o + at, v);
    }
  }
  mGroupsAt = b.size();
  for (const SbkrGroup& g : groups) {
    const u64 o = b.size();
    b.resize(o + 8, 0);
    u32 bits;
    std::memcpy(&bits, &g.levelFactor, 4);
    put32(b, o, bits);
    put8(b, o + 4, g.key);
    put16(b, o + 6, u16(g.pitch));
  }
  put32(b, 0, magic);
  put32(b, 4, version);
  put32(b, 8, entryCountField.value_or(u32(entries.size())));
  put32(b, 12, regionCountField.value_or(regionNum));
  put32(b, 16, groupCountField.value_or(u32(groups.size())));
  return b;
}

}  // namespace kxtest
