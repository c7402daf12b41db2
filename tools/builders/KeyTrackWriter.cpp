/*
 * Stores keys as little-endian bytes when they are added and puts the header in front only in
 * build, so header setters may come before or after the keys. Each key method first calls frame,
 * which checks the kind, writes the frame number and counts the key, then appends its values
 * through word or real.
 */
#include "tools/builders/KeyTrackWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/effect/nEffectTrack.h"

namespace kxtest {

void KeyTrackWriter::word(u32 v) {
  for (u32 b = 0; b < 32; b += 8) mKeys.push_back(u8(v >> b));
}

void KeyTrackWriter::real(f32 v) {
  // Moves the bit pattern without converting the number: 1.0f becomes 0x3F800000.
  u32 bits;
  std::memcpy(&bits, &v, 4);
  word(bits);
}

void KeyTrackWriter::frame(u32 at, Kind kind) {
  // Aborting before a byte is stored keeps the track to one kind, which keySize relies on.
  if (kind != mKind) {
    std::fprintf(stderr, "KeyTrackWriter: a key of another kind\n");
    std::abort();
  }
  word(at);
  ++mCount;
}

KeyTrackWriter& KeyTrackWriter::intKey(u32 at, u16 base, u16 range) {
  frame(at, INT);
  // Base 3 and range 2 give 0x00020003.
  word(u32(base) | u32(range) << 16);
  return *this;
}

KeyTrackWriter& KeyTrackWriter::floatKey(u32 at, f32 base, f32 range) {
  frame(at, FLOAT);
  real(base);
  real(range);
  return *this;
}

KeyTrackWriter& KeyTrackWriter::colorKey(u32 at, u32 color0, u32 color1) {
  frame(at, COLOR);
  word(color0);
  word(color1);
  return *this;
}

KeyTrackWriter& KeyTrackWriter::vector2Key(u32 at, const KxVector2& base, const KxVector2& range) {
  frame(at, VECTOR2);
  real(base.x), real(range.x), real(base.y), real(range.y);
  return *this;
}

KeyTrackWriter& KeyTrackWriter::vectorKey(u32 at, const KxVector3& base, const KxVector3& range) {
  frame(at, VECTOR3);
  real(base.x), real(range.x), real(base.y), real(range.y), real(base.z), real(range.z);
  return *this;
}

KeyTrackWriter& KeyTrackWriter::angleKey(u32 at, const s32 base[3], const u32 range[3]) {
  frame(at, ANGLE);
  for (u32 a = 0; a < 3; ++a) word(u32(base[a])), word(range[a]);
  return *this;
}

u32 KeyTrackWriter::keySize() const {
  using namespace nEffectTrack;
  // Indexed by Kind, so the order must match the enum.
  static const u32 sizes[] = {KEY_INT, KEY_FLOAT, KEY_COLOR, KEY_VECTOR2, KEY_VECTOR3, KEY_ANGLE};
  return sizes[mKind];
}

u32 KeyTrackWriter::header() const {
  using namespace nEffectTrack;
  // The mask below keeps a large stated count out of the flag bits.
  const u32 n = mStated >= 0 ? u32(mStated) : mCount;
  return (n & COUNT_MASK) | (mSingle ? SINGLE_COLOR : 0) | (mSource & 7u) << SOURCE_SHIFT |
         (mMode & 7u) << MODE_SHIFT | (mLoop ? LOOP : 0) | (mGenerator ? GENERATOR_BIT : 0);
}

std::vector<u8> KeyTrackWriter::build() const {
  std::vector<u8> out;
  const u32 h = header();
  for (u32 b = 0; b < 32; b += 8) out.push_back(u8(h >> b));
  out.insert(out.end(), mKeys.begin(), mKeys.end());
  // A cut longer than the keys eats into the header, and one past the whole track leaves nothing.
  out.resize(out.size() > mCut ? out.size() - mCut : 0);
  return out;
}

}  // namespace kxtest
