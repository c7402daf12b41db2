#pragma once
// A sound bank ("sbkr"): entries, each a run of regions, and group records.
// A region names a sampled source (loaded with the bank) or a built-in tone,
// with its key and velocity ranges and its window in the weighted random
// choice. The reader checks every count and index against the file, so a bad
// file fails the read and leaves an empty bank; a refused header keeps the
// previous contents.
#include <cstddef>

#include "engine/core/KxCurve.h"
#include "engine/core/cResource.h"

class KxStream;
class rSoundSource;
class cSoundRegionMemory;

class rSoundBank : public cResource {
  KX_DECLARE_DTI(rSoundBank)
 public:
  static constexpr u32 MAGIC = 0x524B4253;  // "SBKR"
  static constexpr u32 VERSION = 4;
  static constexpr u32 HEADER_SIZE = 20;
  static constexpr u32 ENTRY_SIZE = 24;
  static constexpr u32 BLOCK_SIZE = 80;  // a region in the file, after its path
  static constexpr u32 GROUP_SIZE = 8;
  static constexpr u32 ANY_KEY = 255;

  // Entry bits.
  enum : u32 {
    ENTRY_ID_MASK = 0xFFFF,
    ENTRY_ONE_VOICE = 1u << 16,
    ENTRY_REGION_SHIFT = 17,
    ENTRY_REGION_MASK = 0x3FF,
    ENTRY_NO_REPEAT = 1u << 27,
    WEIGHT_MASK = 0xFFFFFF,
  };
  // Region flags (byte 5), then flags2 (byte 6).
  enum : u8 {
    REGION_FIXED_KEY = 0x01,
    REGION_RANDOM_LEVEL = 0x02,
    REGION_RANDOM_PITCH = 0x04,
    REGION_RANDOM_PAN = 0x08,
    REGION_AMP_ENVELOPE = 0x10,
    REGION_PITCH_ENVELOPE = 0x20,
    REGION_NO_REPEAT = 0x40,
  };
  enum : u8 {
    REGION2_LAYER = 0x01,
    REGION2_FILTER = 0x02,
    REGION2_RANDOM_FILTER = 0x04,
    REGION2_DISABLED = 0x10,
  };

  // In memory the reference to the loaded source precedes the file's block.
  struct Region {
    rSoundSource* pSource;
    u32 classId;
    u8 tone;  // bits 0-3 tone kind, 0 a sampled source
    u8 flags;
    u8 flags2;
    u8 exclusiveGroup;
    u8 weight;
    u8 level;
    u8 randomLevelMin, randomLevelMax;
    u8 pan;
    s8 randomPanMin, randomPanMax;
    u8 linkGroup;
    s16 pitch;
    s16 randomPitchMin, randomPitchMax;
    u16 delay;
    u8 velocityLow, velocityHigh;
    u8 velocityLowLevel, velocityHighLevel;
    KxEaseCurve velocityCurve;
    u16 ampAttack, ampDecay;
    s16 ampRate;
    u16 ampRelease;
    u16 pitchTime1, pitchTime2;
    s16 pitchRate;
    u16 pitchTime3;
    u8 ampSustain;
    s8 ampKeyScale;
    u8 reserved54;
    s8 pitchLevels[4];
    s8 pitchKeyScale;
    u8 reserved60;
    s8 pitchDepth;
    u16 windowLow, windowHigh;
    u8 filterType;
    u8 filterQ;
    s16 filterGain;
    u16 filterFrequency;
    u16 filterSpread;
    s8 velocityFilterTrack;
    u8 rootKey;
    u8 keyLow, keyHigh;
    u16 retrigger;  // bits 0-11 the interval in milliseconds

    bool isLayer() const { return flags2 & REGION2_LAYER; }
    bool holdsKey(u32 key) const { return key == ANY_KEY || (key >= keyLow && key <= keyHigh); }
    bool holdsVelocity(u32 velocity) const { return velocity >= velocityLow && velocity <= velocityHigh; }
    u8* getBlock() { return reinterpret_cast<u8*>(&classId); }
    const u8* getBlock() const { return reinterpret_cast<const u8*>(&classId); }
  };

  struct Entry {
    u32 bits;
    u32 reserved0;
    Region* pRegions;  // the file's region index, resolved
    u32 weightKey;     // bits 0-23 total weight, bits 24-31 group key
    u32 reserved1;

    u16 getId() const { return u16(bits & ENTRY_ID_MASK); }
    u32 getRegionNum() const { return (bits >> ENTRY_REGION_SHIFT) & ENTRY_REGION_MASK; }
    bool isOneVoice() const { return bits & ENTRY_ONE_VOICE; }
    bool isNoRepeat() const { return bits & ENTRY_NO_REPEAT; }
    u32 getTotalWeight() const { return weightKey & WEIGHT_MASK; }
    u8 getGroupKey() const { return u8(weightKey >> 24); }
  };

  struct Group {
    f32 levelFactor;
    u8 key;
    u8 reserved;
    s16 pitch;
  };

  static_assert(sizeof(Entry) == ENTRY_SIZE && sizeof(Group) == GROUP_SIZE);
  static_assert(sizeof(Region) == 8 + BLOCK_SIZE && offsetof(Region, velocityCurve) == 8 + 28 &&
                offsetof(Region, windowLow) == 8 + 62 && offsetof(Region, retrigger) == 8 + 78);

  // Called for each region the choice starts, with the running count; false
  // ends the choice at once.
  using StartFunc = bool (*)(const Region* region, void* context, u32 count);

  rSoundBank();
  ~rSoundBank() override;

  const char* getExtension() const override { return "sbkr"; }  // slot 7
  bool postLoad() override { return setup(); }                  // slot 12
  bool load(KxStream* stream) override;                          // slot 13
  bool save(KxStream* stream) override;                          // slot 14
  void clear() override;                                         // slot 17

  // Brings every loaded source into memory; a source that did not load is
  // let go. A source that cannot bring its data in fails the bank.
  bool setup();

  const Entry* findEntry(u32 id) const;
  const Region* getRegion(u32 index) const { return index < mRegionNum ? &mpRegions[index] : nullptr; }
  // -1 for a region not of this bank.
  s32 getRegionIndex(const Region* region) const;
  const Group* findGroup(u32 key) const;

  // Chooses and starts the regions of entry `entryId` for the key and
  // velocity; the number started. `memory` is the sound system's no-repeat
  // memory (none: nothing is left out).
  u32 selectRegions(StartFunc start, void* context, u32 entryId, u32 key, u32 velocity,
                    cSoundRegionMemory* memory = nullptr) const;

  u32 getEntryNum() const { return mEntryNum; }
  u32 getRegionNum() const { return mRegionNum; }
  u32 getGroupNum() const { return mGroupNum; }
  const Entry* getEntry(u32 i) const { return i < mEntryNum ? &mpEntries[i] : nullptr; }
  const Group* getGroup(u32 i) const { return i < mGroupNum ? &mpGroups[i] : nullptr; }

 private:
  Entry* mpEntries = nullptr;
  Region* mpRegions = nullptr;
  Group* mpGroups = nullptr;
  u32 mEntryNum = 0, mRegionNum = 0, mGroupNum = 0;
};
