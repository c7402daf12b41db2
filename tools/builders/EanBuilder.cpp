/*
 * Builds animation payloads in two passes: room for the heads is reserved first, the frame tables
 * are appended and their offsets kept in mTables, then the heads are filled in from those offsets.
 * An override changes what a head states while the real table stays where it is, and tableOffset
 * still reports the real place.
 */
#include "tools/builders/EanBuilder.h"

#include "engine/effect/rEffectAnim.h"
#include "tools/builders/ModBuilder.h"

namespace kxtest {

using namespace nEffectAnim;

EanAnimation EanBuilder::sheet(u32 cols, u32 rows, u32 width, u32 height) {
  EanAnimation a;
  // Zero columns or rows give no frames and no division by zero. The remainder is dropped: a width
  // of 100 over 3 columns makes cells of 33, while the UVs still span 0 to 1.
  const u32 w = cols ? width / cols : 0, h = rows ? height / rows : 0;
  for (u32 r = 0; r < rows; ++r)
    for (u32 c = 0; c < cols; ++c) {
      EanFrame f;
      f.x = u16(c * w);
      f.y = u16(r * h);
      f.width = u16(w);
      f.height = u16(h);
      f.uv[0] = f32(c) / f32(cols);
      f.uv[1] = f32(r) / f32(rows);
      f.uv[2] = f32(c + 1) / f32(cols);
      f.uv[3] = f32(r + 1) / f32(rows);
      a.frames.push_back(f);
    }
  return a;
}

std::vector<u8> EanBuilder::build() {
  std::vector<u8> p(animations.size() * HEAD_SIZE, 0);
  mTables.clear();
  for (const EanAnimation& a : animations) {
    const u32 at = u32(p.size());
    mTables.push_back(at);
    p.resize(p.size() + a.frames.size() * FRAME_SIZE, 0);
    for (size_t f = 0; f < a.frames.size(); ++f) {
      const EanFrame& fr = a.frames[f];
      const u64 o = at + f * FRAME_SIZE;
      put16(p, o + FRAME_X, fr.x);
      put16(p, o + FRAME_Y, fr.y);
      put16(p, o + FRAME_WIDTH, fr.width);
      put16(p, o + FRAME_HEIGHT, fr.height);
      for (u32 i = 0; i < 4; ++i) putF32(p, o + FRAME_UV + i * 4, fr.uv[i]);
    }
  }
  for (size_t i = 0; i < animations.size(); ++i) {
    const EanAnimation& a = animations[i];
    put32(p, headOffset(u32(i)) + HEAD_FRAME_TABLE, a.tableOffset.value_or(mTables[i]));
    // The cast keeps 16 bits, so 65536 frames would be stated as 0.
    put16(p, headOffset(u32(i)) + HEAD_FRAME_NUM, a.statedCount.value_or(u16(a.frames.size())));
  }
  p.resize(p.size() + tailBytes, 0);
  std::vector<u8> file(HEADER_SIZE, 0);
  put32(file, H_MAGIC, magic);
  put32(file, H_VERSION, version);
  put32(file, H_PAYLOAD_SIZE, payloadSizeField.value_or(u32(p.size())));
  put32(file, H_WORD12, word12);
  file.insert(file.end(), p.begin(), p.end());
  return file;
}

}  // namespace kxtest
