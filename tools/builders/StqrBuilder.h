#pragma once
// Writes stream request tables ("stqr", version 2) in the reader's layout:
// the 32-byte header, the 40-byte source records, the 112-byte entries and
// the NUL-terminated source paths. A test can write other counts, offsets or
// indices than the real ones, or break any byte through entryBytes and the
// offsets build reports.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtest {

struct StqrSource {
  std::string path;
  u32 fileSize = 0, samples = 0, channels = 2, sampleRate = 44100;
  u32 loopStart = 0, loopEnd = 0;
  u32 classId = 0;  // the source class's type id
  u32 format = 3;   // AAC
};

struct StqrEntry {
  u16 requestNumber = 0;
  s32 category = 1;
  u32 action = 1;
  u32 sourceKind = 1;  // streamed
  u8 limitScope = 0;
  s16 limitKey1 = -1, limitKey2 = -1, limitKey3 = -1;
  u8 priority = 64, equalPriority = 0;
  s16 chain2 = -1;
  u8 userValue = 0;
  s16 chain4 = -1;
  u8 voiceLimit = 1;
  s16 next = -1, pan = -1;
  f32 volume = 0.0f, send = -96.0f;
  s32 pitch = 0, delay = 0;
  u16 holdTime = 0;
  s32 volumeCurve = -1, sendCurve = -1, directional = -1;
  u32 fadeTime = 0, stopFadeTime = 0;
  u32 sourceIndex = 0xFFFFFFFFu;
  std::map<u32, u8> entryBytes;  // entry offset -> byte written last
};

class StqrBuilder {
 public:
  std::vector<StqrSource> sources;
  std::vector<StqrEntry> entries;
  u32 magic = 0x52515453, version = 2;
  std::optional<u32> sourceCountField, entryCountField;
  std::optional<u64> sourceTableField, entryTableField;
  std::map<u32, u64> pathOffsetField;  // source index -> the offset written instead
  bool unterminatedLastPath = false;   // drops the last path's NUL at the file end

  std::vector<u8> build();
  static u64 sourceOffset(u32 i) { return 32 + u64(i) * 40; }
  u64 entryOffset(u32 i) const { return sourceOffset(u32(sources.size())) + u64(i) * 112; }
  u64 pathOffset(u32 i) const { return i < mPathAt.size() ? mPathAt[i] : 0; }

 private:
  std::vector<u64> mPathAt;
};

}  // namespace kxtest
