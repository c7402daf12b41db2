/*
 * Lays out a camera list in one growing byte buffer, using offsets from the file start in place of
 * pointers. A first pass reserves the cut records, a second appends bounds and keys and fills the
 * records in, and a last pass writes the slot table. The offsets found on the way stay in members,
 * so the header's offset queries describe the latest build() call.
 */
#include "tools/builders/LcmBuilder.h"

#include <cstring>

#include "tools/builders/ModBuilder.h"

namespace kxtest {

namespace {

void append(std::vector<u8>& out, const void* p, size_t n) {
  const u8* b = static_cast<const u8*>(p);
  out.insert(out.end(), b, b + n);
}
void appendLE(std::vector<u8>& out, u64 v, u32 bytes) {
  for (u32 i = 0; i < bytes; ++i) out.push_back(u8(v >> (8 * i)));
}
void align(std::vector<u8>& out, u32 to) {
  while (out.size() % to) out.push_back(0);
}
u32 bitsOf(f32 v) {
  u32 bits;
  std::memcpy(&bits, &v, 4);
  return bits;
}
// Formats whose track carries a bounds record.
bool hasRecord(u8 f) { return f == 4 || f == 5 || f == 7 || f == 10 || (f >= 11 && f <= 15); }

}  // namespace

std::vector<u8> LcmBuilder::build() {
  const u32 n = u32(cuts.size());
  mCut.assign(n, 0);
  mCurveKeys.assign(n, 0);
  mKeys.assign(n, {});
  mBounds.assign(n, {});
  // A slot set in sameAs gets no record of its own, even if its own cut is filled in.
  auto owner = [&](u32 i) { return i < sameAs.size() && sameAs[i] ? *sameAs[i] : i; };

  std::vector<u8> out;
  appendLE(out, magic, 4);
  appendLE(out, version, 2);
  appendLE(out, countField ? *countField : n, 2);
  out.resize(out.size() + u64(n) * 8, 0);
  for (u32 i = 0; i < n; ++i) {
    if (!cuts[i] || owner(i) != i) continue;
    // Records are 216 bytes, so padding falls between them: with two cuts the first starts at 32,
    // ends at 248, and the second starts at 256.
    align(out, 16);
    mCut[i] = out.size();
    out.resize(out.size() + 216, 0);
  }
  for (u32 i = 0; i < n; ++i) {
    if (!cuts[i] || owner(i) != i) continue;
    const LcmCut& c = *cuts[i];
    const u64 r = mCut[i];
    put32(out, r, u32(c.nearPlane));
    put32(out, r + 12, u32(c.farPlane));
    for (u32 k = 0; k < 4; ++k) {
      put16(out, r + 16 + 2 * k, c.panLimit[k]);
      put16(out, r + 24 + 2 * k, c.fade[k]);
    }
    put32(out, r + 32, c.frameCount);
    put32(out, r + 36, c.fovType);
    const LmtTrack* tracks[3] = {&c.eye, &c.target, &c.rotation};
    for (u32 t = 0; t < 3; ++t) {
      const LmtTrack& tr = *tracks[t];
      // The same bounds go into the record and into the key encoder; different ones would make the
      // keys decode to other values.
      const std::array<f32, 8> bounds = tr.bounds ? *tr.bounds : lmtBoundsFor(tr.format, tr.keys);
      if (hasRecord(tr.format)) {
        align(out, 16);
        mBounds[i][t] = out.size();
        for (f32 f : bounds) appendLE(out, bitsOf(f), 4);
      }
      const std::vector<u8> keys = tr.rawKeys ? *tr.rawKeys : encodeTrackKeys(tr.format, tr.keys, bounds);
      if (!keys.empty()) {
        align(out, 4);
        mKeys[i][t] = out.size();
        append(out, keys.data(), keys.size());
      }
      // The three tracks stand at 48, 96 and 144 in the record and end at 192, where the curve
      // begins.
      const u64 at = r + 48 + u64(t) * 48;
      put8(out, at, tr.format);
      put8(out, at + 1, tr.usage);
      put8(out, at + 3, tr.jointNo);
      put32(out, at + 4, bitsOf(tr.weight));
      put64(out, at + 16, mKeys[i][t]);
      for (u32 k = 0; k < 4; ++k) put32(out, at + 24 + k * 4, bitsOf(tr.constant[k]));
      put64(out, at + 40, mBounds[i][t]);
    }
    const std::vector<u8> keys =
        c.fov.rawKeys ? *c.fov.rawKeys : encodeCurveKeys(c.fov.format, c.fov.keys, c.fov.base, c.fov.scale);
    // Format 2 encodes to no bytes, so its key offset stays 0 and base alone carries the value.
    if (!keys.empty()) {
      align(out, 4);
      mCurveKeys[i] = out.size();
      append(out, keys.data(), keys.size());
    }
    const u64 at = r + 192;
    put8(out, at, c.fov.format);
    put32(out, at + 8, bitsOf(c.fov.base));
    put32(out, at + 12, bitsOf(c.fov.scale));
    put64(out, at + 16, mCurveKeys[i]);
  }
  // Runs after all records are placed, so a slot may share a later one. Copying the offsets makes
  // the queries answer for shared slots too.
  for (u32 i = 0; i < n; ++i) {
    const u32 o = owner(i);
    if (o >= n || !cuts[o]) continue;
    mCut[i] = mCut[o];
    mCurveKeys[i] = mCurveKeys[o];
    mKeys[i] = mKeys[o];
    mBounds[i] = mBounds[o];
    put64(out, slotOffset(i), mCut[i]);
  }
  return out;
}

}  // namespace kxtest
