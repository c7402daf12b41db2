/*
 * Builds a stream request table in one buffer: header, source records and entries are zeroed space
 * first, the paths follow at the end, and the fields are then filled in by offset. The entries'
 * place depends on the number of sources, so an entry offset asked for before a source is added no
 * longer holds. Changed counts or offsets alter the written field, not the layout.
 */
#include "tools/builders/StqrBuilder.h"

#include "tools/builders/ModBuilder.h"

namespace kxtest {

std::vector<u8> StqrBuilder::build() {
  // Two sources put the entries at 32 + 2 * 40 = 112; without sources both tables start at 32.
  const u64 entriesAt = entryOffset(0);
  std::vector<u8> b(entriesAt + u64(entries.size()) * 112, 0);
  mPathAt.clear();
  for (const StqrSource& s : sources) {
    mPathAt.push_back(b.size());
    b.insert(b.end(), s.path.begin(), s.path.end());
    b.push_back(0);
  }
  // The paths end the buffer, so the byte removed is the last path's NUL; without sources it would
  // belong to the header or an entry.
  if (unterminatedLastPath && !sources.empty()) b.pop_back();
  put32(b, 0, magic);
  put32(b, 4, version);
  put32(b, 8, sourceCountField.value_or(u32(sources.size())));
  put32(b, 12, entryCountField.value_or(u32(entries.size())));
  put64(b, 16, sourceTableField.value_or(sourceOffset(0)));
  put64(b, 24, entryTableField.value_or(entriesAt));
  for (u32 i = 0; i < sources.size(); ++i) {
    const StqrSource& s = sources[i];
    const u64 o = sourceOffset(i);
    auto field = pathOffsetField.find(i);
    put64(b, o, field != pathOffsetField.end() ? field->second : mPathAt[i]);
    put32(b, o + 8, s.fileSize);
    put32(b, o + 12, s.samples);
    put32(b, o + 16, s.channels);
    put32(b, o + 20, s.sampleRate);
    put32(b, o + 24, s.loopStart);
    put32(b, o + 28, s.loopEnd);
    put32(b, o + 32, s.classId);
    put32(b, o + 36, s.format);
  }
  for (u32 i = 0; i < entries.size(); ++i) {
    const StqrEntry& e = entries[i];
    const u64 o = entryOffset(i);
    put16(b, o, e.requestNumber);
    put32(b, o + 4, u32(e.category));
    put32(b, o + 8, e.action);
    put32(b, o + 12, e.sourceKind);
    put8(b, o + 16, e.limitScope);
    put16(b, o + 18, u16(e.limitKey1));
    put16(b, o + 20, u16(e.limitKey2));
    put16(b, o + 22, u16(e.limitKey3));
    put8(b, o + 24, e.priority);
    put8(b, o + 25, e.equalPriority);
    put16(b, o + 26, u16(e.chain2));
    put8(b, o + 28, e.userValue);
    put16(b, o + 30, u16(e.chain4));
    put8(b, o + 32, e.voiceLimit);
    put16(b, o + 36, u16(e.next));
    put16(b, o + 38, u16(e.pan));
    putF32(b, o + 40, e.volume);
    putF32(b, o + 44, e.send);
    put32(b, o + 48, u32(e.pitch));
    put32(b, o + 52, u32(e.delay));
    put16(b, o + 56, e.holdTime);
    put32(b, o + 60, u32(e.volumeCurve));
    put32(b, o + 64, u32(e.sendCurve));
    put32(b, o + 68, u32(e.directional));
    put32(b, o + 72, e.fadeTime);
    put32(b, o + 76, e.stopFadeTime);
    put32(b, o + 96, e.sourceIndex);
    // Written after the named fields, so a test's byte wins over theirs.
    for (const auto& [at, v] : e.entryBytes)
      if (at < 112) put8(b, o + at, v);
  }
  return b;
}

}  // namespace kxtest
