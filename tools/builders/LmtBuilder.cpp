/*
 * Encodes motion tracks and curves into packed key formats and lays out whole motion lists. A
 * quantised track needs its bounds first: lmtBoundsFor derives scale and bias from the keys, and
 * encodeTrackKeys then stores each component as a fraction of that range. build() reserves the
 * motion records, appends the arrays behind them while filling the records in, and writes the slot
 * table last. The offsets it keeps in members belong to the latest call.
 */
#include "tools/builders/LmtBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/builders/ModBuilder.h"

namespace kxtest {

namespace {

void append(std::vector<u8>& out, const void* p, size_t n) {
  const u8* b = static_cast<const u8*>(p);
  out.insert(out.end(), b, b + n);
}
void appendF32(std::vector<u8>& out, f32 v) { append(out, &v, 4); }
void appendLE(std::vector<u8>& out, u64 v, u32 bytes) {
  for (u32 i = 0; i < bytes; ++i) out.push_back(u8(v >> (8 * i)));
}
// Pads relative to the start of the file, not to a memory address: a size of 24 aligned to 16
// grows to 32.
void align(std::vector<u8>& out, u32 to) {
  while (out.size() % to) out.push_back(0);
}

bool isBounded(u8 f) { return f == 4 || f == 5 || f == 7 || (f >= 11 && f <= 15); }
bool hasRecord(u8 f) { return isBounded(f) || f == 10; }

// Bounds hold four scales, then four biases. With scale 4 and bias 2, the value 3 is the fraction
// 0.25, which for d = 240 becomes 68. A scale of 0 gives the lowest code, 8, so the bias alone
// carries the value.
u32 field(f32 v, const std::array<f32, 8>& bounds, u32 c, u32 d) {
  const f32 scale = bounds[c], bias = bounds[4 + c];
  return lmtQuantise(scale != 0.0f ? (v - bias) / scale : 0.0f, d);
}

// Fixed point with 4096 steps per unit, in two's complement: 1.0 becomes 4096 and -1.0 becomes
// 12288. Values outside -2 to 8191/4096 are clamped, since wrapping would flip their sign.
u32 signed14(f32 v) {
  const s32 i = std::clamp<s32>(s32(std::lround(v * 4096.0f)), -8192, 8191);
  return u32(i) & 0x3fff;
}

}  // namespace

// Codes run from 8 to d + 8. The callers choose d so that the top code still fits its field, for
// example 248 in 8 bits or 120 in 7, which is why the packing below needs no mask on them.
u32 lmtQuantise(f32 q, u32 d) {
  q = std::clamp(q, 0.0f, 1.0f);
  return 8 + u32(std::lround(q * f32(d)));
}

// Without keys this gives scale 1 and bias 0. Otherwise the bias is the smallest value and the
// scale the spread: keys of 2 and 6 give bias 2 and scale 4.
std::array<f32, 8> lmtBoundsFor(u8 format, const std::vector<LmtKey>& keys) {
  std::array<f32, 8> b{1, 1, 1, 1, 0, 0, 0, 0};
  if (keys.empty()) return b;
  for (u32 c = 0; c < 4; ++c) {
    f32 lo = keys[0].value[c], hi = lo;
    for (const LmtKey& k : keys) lo = std::min(lo, k.value[c]), hi = std::max(hi, k.value[c]);
    b[c] = hi - lo;
    b[4 + c] = lo;
  }
  // One-axis rotations keep the other two components at their bias.
  if (format >= 11 && format <= 13)
    for (u32 c = 0; c < 3; ++c)
      if (c != u32(format - 11)) b[c] = 0.0f, b[4 + c] = keys[0].value[c];
  return b;
}

// Keys follow one another without padding. A length too large for its field keeps only its low
// bits, so 300 in format 5 is written as 44. A format without a case here yields no bytes.
std::vector<u8> encodeTrackKeys(u8 format, const std::vector<LmtKey>& keys, const std::array<f32, 8>& bounds) {
  std::vector<u8> out;
  for (const LmtKey& k : keys) {
    const auto& v = k.value;
    const u32 len = k.length;
    switch (format) {
      case 3:
        for (u32 c = 0; c < 3; ++c) appendF32(out, v[c]);
        appendLE(out, len, 4);
        break;
      case 4:
        for (u32 c = 0; c < 3; ++c) appendLE(out, field(v[c], bounds, c, 65520), 2);
        appendLE(out, len, 2);
        break;
      case 5:
        for (u32 c = 0; c < 3; ++c) out.push_back(u8(field(v[c], bounds, c, 240)));
        out.push_back(u8(len));
        break;
      case 6:
        // From the top: 8 bits of length, then four signed 14-bit components with the first one
        // highest. This format ignores the bounds.
        appendLE(out, u64(len & 0xff) << 56 | u64(signed14(v[0])) << 42 | u64(signed14(v[1])) << 28 |
                          u64(signed14(v[2])) << 14 | signed14(v[3]),
                 8);
        break;
      case 7:
        appendLE(out, (len & 0xf) << 28 | field(v[0], bounds, 0, 112) << 21 | field(v[1], bounds, 1, 112) << 14 |
                          field(v[2], bounds, 2, 112) << 7 | field(v[3], bounds, 3, 112),
                 4);
        break;
      case 8:
        // Formats 8 and 9 store plain floats and drop the key's length.
        for (u32 c = 0; c < 3; ++c) appendF32(out, v[c]);
        break;
      case 9:
        for (u32 c = 0; c < 4; ++c) appendF32(out, v[c]);
        break;
      case 11:
      case 12:
      case 13: {
        const u32 axis = format - 11;
        // Only the fourth component and the one on the format's axis are stored, 14 bits each; the
        // other two survive solely as biases in the bounds record.
        appendLE(out, (len & 0xf) << 28 | field(v[3], bounds, 3, 16368) << 14 | field(v[axis], bounds, axis, 16368),
                 4);
        break;
      }
      case 14: {
        const u64 x = field(v[0], bounds, 0, 2032), y = field(v[1], bounds, 1, 2032),
                  z = field(v[2], bounds, 2, 2032), w = field(v[3], bounds, 3, 2032);
        // Four 11-bit codes and a 4-bit length fill 48 bits. The second and third codes are split
        // with their high part lower in the word: a second code of 1028 puts 16 at bit 11 and 4 at
        // bit 16.
        const u64 word = x | (y >> 6) << 11 | (y & 63) << 16 | (z >> 1) << 22 | (z & 1) << 32 | w << 33 |
                         u64(len & 0xf) << 44;
        appendLE(out, word, 6);
        break;
      }
      case 15: {
        const u32 x = field(v[0], bounds, 0, 496), y = field(v[1], bounds, 1, 496), z = field(v[2], bounds, 2, 496),
                  w = field(v[3], bounds, 3, 496);
        // Four 9-bit codes and a 4-bit length fill five bytes. Each code's high bits end one byte
        // and its low bits start the next, so a first code of 256 writes 128 and then a clear bit
        // 0.
        out.push_back(u8(x >> 1));
        out.push_back(u8((x & 1) | (y >> 2) << 1));
        out.push_back(u8((y & 3) | (z >> 3) << 2));
        out.push_back(u8((z & 7) | (w >> 4) << 3));
        out.push_back(u8((w & 15) | (len & 0xf) << 4));
        break;
      }
      default: break;
    }
  }
  return out;
}

std::vector<u8> encodeCurveKeys(u8 format, const std::vector<CurveKey>& keys, f32 base, f32 scale) {
  std::vector<u8> out;
  for (const CurveKey& k : keys) {
    // With base 40 and scale 20, the value 50 is the fraction 0.5: 32768 in format 4, 128 in
    // format 5.
    const f32 q = scale != 0.0f ? (k.value - base) / scale : 0.0f;
    switch (format) {
      case 3:
        appendF32(out, k.value);
        appendLE(out, k.frames, 4);
        break;
      case 4:
        appendLE(out, lmtQuantise(q, 65520), 2);
        appendLE(out, k.frames, 2);
        break;
      case 5:
        out.push_back(u8(lmtQuantise(q, 240)));
        out.push_back(u8(k.frames));
        break;
      default: break;
    }
  }
  return out;
}

std::vector<u8> LmtBuilder::build() {
  const u32 n = u32(motions.size());
  mMotion.assign(n, 0);
  mTracks.assign(n, 0);
  mEvents.assign(n, 0);
  mKeys.assign(n, {});
  mBounds.assign(n, {});
  mEntries.assign(n, {});
  auto owner = [&](u32 i) { return i < sameAs.size() && sameAs[i] ? *sameAs[i] : i; };

  std::vector<u8> out;
  appendLE(out, magic, 4);
  appendLE(out, version, 2);
  appendLE(out, countField ? *countField : n, 2);
  out.resize(out.size() + u64(n) * 8, 0);
  align(out, 16);
  // Records first, filled in once their arrays are placed.
  for (u32 i = 0; i < n; ++i) {
    // One alignment before this loop is enough, because 80-byte records keep every later one on a
    // multiple of 16.
    if (!motions[i] || owner(i) != i) continue;
    mMotion[i] = out.size();
    out.resize(out.size() + 80, 0);
  }
  for (u32 i = 0; i < n; ++i) {
    if (!motions[i] || owner(i) != i) continue;
    const LmtMotion& m = *motions[i];
    align(out, 16);
    mTracks[i] = m.tracks.empty() ? 0 : out.size();
    // The track records are reserved as one block before any bounds or keys, so they stay
    // contiguous and can be indexed by 48 bytes.
    out.resize(out.size() + m.tracks.size() * 48, 0);
    mKeys[i].assign(m.tracks.size(), 0);
    mBounds[i].assign(m.tracks.size(), 0);
    for (u32 t = 0; t < m.tracks.size(); ++t) {
      const LmtTrack& tr = m.tracks[t];
      const std::array<f32, 8> bounds = tr.bounds ? *tr.bounds : lmtBoundsFor(tr.format, tr.keys);
      if (hasRecord(tr.format)) {
        align(out, 16);
        mBounds[i][t] = out.size();
        for (f32 f : bounds) appendF32(out, f);
      }
      const std::vector<u8> keys = tr.rawKeys ? *tr.rawKeys : encodeTrackKeys(tr.format, tr.keys, bounds);
      // A track without key bytes keeps key offset 0.
      if (!keys.empty()) {
        align(out, 4);
        mKeys[i][t] = out.size();
        append(out, keys.data(), keys.size());
      }
      const u64 at = mTracks[i] + u64(t) * 48;
      put8(out, at, tr.format);
      put8(out, at + 1, tr.usage);
      put8(out, at + 3, tr.jointNo);
      u32 bits;
      std::memcpy(&bits, &tr.weight, 4);
      put32(out, at + 4, bits);
      put64(out, at + 16, mKeys[i][t]);
      for (u32 c = 0; c < 4; ++c) {
        std::memcpy(&bits, &tr.constant[c], 4);
        put32(out, at + 24 + c * 4, bits);
      }
      put64(out, at + 40, mBounds[i][t]);
    }
    mEntries[i].assign(4, 0);
    if (m.events) {
      align(out, 16);
      mEvents[i] = out.size();
      // The four group records come first and their entries follow in group order. An empty group
      // keeps entry offset 0 and count 0.
      out.resize(out.size() + 4 * 80, 0);
      for (u32 g = 0; g < 4; ++g) {
        const auto& entries = m.eventGroups[g];
        if (!entries.empty()) mEntries[i][g] = out.size();
        for (const LmtEvent& e : entries) {
          appendLE(out, e.bits, 4);
          appendLE(out, u32(e.frames), 4);
        }
        for (u32 k = 0; k < 6; ++k) {
          out[mEvents[i] + g * 80 + 52 + k * 2] = u8(m.eventParams[g][k]);
          out[mEvents[i] + g * 80 + 53 + k * 2] = u8(m.eventParams[g][k] >> 8);
        }
        put32(out, mEvents[i] + g * 80 + 64, u32(entries.size()));
        put64(out, mEvents[i] + g * 80 + 72, mEntries[i][g]);
      }
    }
    const u64 r = mMotion[i];
    put64(out, r, mTracks[i]);
    put32(out, r + 8, u32(m.tracks.size()));
    put32(out, r + 12, m.frameCount);
    put32(out, r + 16, u32(m.loopFrame));
    put32(out, r + 64, m.flags);
    put64(out, r + 72, mEvents[i]);
  }
  // Needs every record placed, since a slot may name a later owner. Shared slots get the owner's
  // offsets, both in the file's table and for later queries.
  for (u32 i = 0; i < n; ++i) {
    if (!motions[owner(i)]) continue;
    const u32 o = owner(i);
    mMotion[i] = mMotion[o];
    mTracks[i] = mTracks[o];
    mEvents[i] = mEvents[o];
    mKeys[i] = mKeys[o];
    mBounds[i] = mBounds[o];
    mEntries[i] = mEntries[o];
    put64(out, slotOffset(i), mMotion[i]);
  }
  return out;
}

}  // namespace kxtest
