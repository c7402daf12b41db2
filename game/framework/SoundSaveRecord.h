#pragma once
// The 160-byte sound save record that the scenario save and the screens
// keep: two stream entries, two looping-SE entries, the six fader records,
// the loaded-kinds set and the remembered BGM number. Little-endian.
#include "engine/core/KxBytes.h"
#include "game/framework/cSoundStreamCtrl.h"
#include "game/framework/cSoundVolume.h"

struct SoundSaveRecord {
  static constexpr u32 SIZE = SoundSaveStreams::RECORD_SIZE;
  // SE entry i at SE_OFFSET + i * SE_SIZE: s32 kind (159 empty), s32 number
  // (-1 empty), f32 the voice's volume factor.
  static constexpr u32 SE_NUM = 2;
  static constexpr u32 SE_OFFSET = 32;
  static constexpr u32 SE_SIZE = 12;
  static constexpr u32 SE_KIND = 0;
  static constexpr u32 SE_NUMBER = 4;
  static constexpr u32 SE_FACTOR = 8;
  // Fader record i: Se Master, Se System, Se Script, Bgm Master, Bgm System,
  // Bgm Script.
  static constexpr u32 VOLUME_NUM = 6;
  static constexpr u32 VOLUME_OFFSET = 56;
  static constexpr u32 VOLUME_SIZE = cSoundVolume::RECORD_SIZE;
  // Bit k of word k / 32: kind k has its request table loaded.
  static constexpr u32 KINDS = 128;
  static constexpr u32 KINDS_SIZE = 20;
  static constexpr u32 BGM_NO = SoundSaveStreams::BGM_NO;
  static constexpr u32 RESERVED_KIND = 152;  // 159
  static constexpr u32 RESERVED_NO = 156;    // -1

  // The empty values: both stream entries {2, -1, 1.0}, both SE entries
  // {159, -1, 1.0}, no kinds, no BGM number and the two reserved words. The
  // fader records and the stream positions are left as they are.
  static void init(u8* record) {
    using S = SoundSaveStreams;
    constexpr u32 ONE = 0x3f800000u;  // 1.0f
    for (u32 i = 0; i < S::ENTRY_NUM; ++i) {
      u8* e = record + S::ENTRY_OFFSET + i * S::ENTRY_SIZE;
      kxWrite32(e + S::CHANNEL, 2);
      kxWrite32(e + S::NUMBER, u32(-1));
      kxWrite32(e + S::FACTOR, ONE);
    }
    for (u32 i = 0; i < SE_NUM; ++i) {
      u8* e = record + SE_OFFSET + i * SE_SIZE;
      kxWrite32(e + SE_KIND, 159);
      kxWrite32(e + SE_NUMBER, u32(-1));
      kxWrite32(e + SE_FACTOR, ONE);
    }
    for (u32 w = 0; w < KINDS_SIZE / 4; ++w) kxWrite32(record + KINDS + w * 4, 0);
    kxWrite32(record + BGM_NO, u32(-1));
    kxWrite32(record + RESERVED_KIND, 159);
    kxWrite32(record + RESERVED_NO, u32(-1));
  }
};
static_assert(SoundSaveStreams::ENTRY_OFFSET + SoundSaveStreams::ENTRY_NUM * SoundSaveStreams::ENTRY_SIZE ==
              SoundSaveRecord::SE_OFFSET);
static_assert(SoundSaveRecord::SE_OFFSET + SoundSaveRecord::SE_NUM * SoundSaveRecord::SE_SIZE ==
              SoundSaveRecord::VOLUME_OFFSET);
static_assert(SoundSaveRecord::VOLUME_OFFSET + SoundSaveRecord::VOLUME_NUM * SoundSaveRecord::VOLUME_SIZE ==
              SoundSaveRecord::KINDS);
static_assert(SoundSaveRecord::KINDS + SoundSaveRecord::KINDS_SIZE == SoundSaveRecord::BGM_NO);
static_assert(SoundSaveRecord::RESERVED_NO + 4 == SoundSaveRecord::SIZE);
