#pragma once
// Writes sound bank files ("sbkr", version 4) in the reader's layout: the
// 20-byte header, the 24-byte entries with their first region's index, each
// region as its NUL-terminated source path and its 80-byte block, then the
// 8-byte group records. Unset windows are laid out in region order, each as
// wide as its weight, and an unset total weight is the sum of the non-layer
// weights, as the region choice expects. A test can write other counts or
// indices than the real ones, or break any byte through blockBytes and the
// offsets build reports.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtest {

struct SbkrRegion {
  std::string path;  // the source's resource path; empty for none
  u32 classId = 0;
  u8 tone = 0, flags = 0, flags2 = 0, exclusiveGroup = 0, weight = 0, level = 127;
  u8 pan = 64, linkGroup = 0;
  s16 pitch = 0;
  u16 delay = 0;
  u8 velocityLow = 0, velocityHigh = 127, velocityLowLevel = 127, velocityHighLevel = 127;
  std::optional<u16> windowLow, windowHigh;
  u8 rootKey = 60, keyLow = 0, keyHigh = 127;
  u16 retrigger = 0;
  std::map<u32, u8> blockBytes;  // block offset -> byte written last
};

struct SbkrEntry {
  u16 id = 0;
  bool oneVoice = false, noRepeat = false;
  std::vector<SbkrRegion> regions;  // written consecutively
  std::optional<u32> totalWeight;
  u8 groupKey = 0;
  std::optional<u64> firstRegionField;
  std::optional<u32> regionCountField;  // the 10-bit count written instead
};

struct SbkrGroup {
  f32 levelFactor = 1.0f;
  u8 key = 0;
  s16 pitch = 0;
};

class SbkrBuilder {
 public:
  std::vector<SbkrEntry> entries;
  std::vector<SbkrGroup> groups;
  u32 magic = 0x524B4253, version = 4;
  std::optional<u32> entryCountField, regionCountField, groupCountField;

  std::vector<u8> build();
  u64 entryOffset(u32 i) const { return 20 + u64(i) * 24; }
  // The region's 80-byte block, in region-list order.
  u64 blockOffset(u32 region) const { return region < mBlockAt.size() ? mBlockAt[region] : 0; }
  u64 groupsOffset() const { return mGroupsAt; }

 private:
  std::vector<u64> mBlockAt;
  u64 mGroupsAt = 0;
};

}  // namespace kxtest
