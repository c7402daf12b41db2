/*
 * Lays out a material file in one growing byte vector and patches offsets in once the place of a
 * block is known. build() reserves the header, the texture table and the material table first,
 * then appends each material's entry block and animation block and fills its record last.
 * Positions are held as offsets, since growing the vector can move its storage. The animation
 * writer also serves buildAnimationBlock, which runs it with base 0 to get a block that stands
 * alone.
 */
#include "tools/builders/MrlBuilder.h"

#include <algorithm>
#include <cstring>

#include "engine/core/KxObject.h"

namespace kxtest {

namespace {
void put32(std::vector<u8>& out, u64 at, u32 v) { std::memcpy(out.data() + at, &v, 4); }
void put64(std::vector<u8>& out, u64 at, u64 v) { std::memcpy(out.data() + at, &v, 8); }
// Rounds the end up to `align`, a power of two, before adding zeroed bytes: at size 42, asking for
// 12 returns 48 and leaves the size at 60. With 0 bytes it just pads.
u64 grow(std::vector<u8>& out, u64 bytes, u64 align = 8) {
  const u64 at = (out.size() + align - 1) & ~(align - 1);
  out.resize(at + bytes, 0);
  return at;
}
u32 classId(const std::string& name) {
  const KxDTI* t = KxDTI::findByName(name.c_str());
  return t ? t->getId() : 0;
}
}  // namespace

namespace mrl {
u32 bits(f32 v) {
  u32 b;
  std::memcpy(&b, &v, 4);
  return b;
}
// The shift drops the CRC's top 12 bits and leaves the low 12 clear.
u32 crcWord(const std::string& name) { return calcCrc32(name.c_str(), 0xFFFFFFFFu) << 12; }
std::vector<u32> floatKey(u32 frame, f32 value) { return {frame, bits(value)}; }
std::vector<u32> vectorKey(u32 frame, f32 x, f32 y, f32 z, f32 w) { return {frame, bits(x), bits(y), bits(z), bits(w)}; }
std::vector<u32> intKey(u32 frame, s32 value) { return {frame, u32(value)}; }
// The zero word puts the 64-bit texture value 8 bytes into the key, low half first.
std::vector<u32> textureKey(u32 frame, u64 texture) { return {frame, 0, u32(texture), u32(texture >> 32)}; }
std::vector<u32> samplerKey(u32 frame, u32 sampler) { return {frame, sampler}; }
std::vector<u32> uvKey(u32 frame, f32 ou, f32 ov, f32 su, f32 sv, f32 angle) {
  return {frame, bits(ou), bits(ov), bits(su), bits(sv), bits(angle)};
}
// Gives 20 words whatever the curve's length: missing points become 0 and points past the 16th are
// dropped. Shape 2, wave 1 and period 30 pack to 0x1E12.
std::vector<u32> proceduralEntry(u32 shape, u32 wave, u32 period, f32 from, f32 to, f32 parameter,
                                 const std::vector<f32>& curve) {
  std::vector<u32> w = {(shape & 0xf) | (wave & 0xf) << 4 | period << 8, bits(from), bits(to), bits(parameter)};
  for (u32 i = 0; i < 16; ++i) w.push_back(i < curve.size() ? bits(curve[i]) : 0);
  return w;
}
}  // namespace mrl

namespace {
// Appends an animation block to `out` (offsets relative to its start `base`).
void writeAnimation(std::vector<u8>& out, u64 base, const std::vector<MrlClip>& clips) {
  // `base` must be a multiple of 8, or the padding in grow() would put the head after it and not
  // at offset 0.
  const u64 head = grow(out, 8 + 8 * clips.size());
  put32(out, head, u32(clips.size()));
  for (size_t c = 0; c < clips.size(); ++c) {
    const MrlClip& clip = clips[c];
    const u64 at = grow(out, 24 + 8 * clip.tracks.size());
    put64(out, head + 8 + 8 * c, at - base);
    put32(out, at, clip.length);
    // Bit 0 loops, bit 1 marks the default, bits 2-17 count the tracks and the rest the handles: a
    // looping clip with 3 tracks and 1 handle gives 0x4000D.
    put32(out, at + 4, (clip.loop ? 1u : 0u) | (clip.isDefault ? 2u : 0u) | u32(clip.tracks.size() & 0xffff) << 2 |
                           u32(clip.handles.size()) << 18);
    put32(out, at + 16, calcCrc32(clip.name.c_str(), 0xFFFFFFFFu));
    if (!clip.handles.empty()) {
      const u64 h = grow(out, 4 * clip.handles.size());
      put64(out, at + 8, h - base);
      for (size_t i = 0; i < clip.handles.size(); ++i) put32(out, h + 4 * i, clip.handles[i]);
    }
    for (size_t t = 0; t < clip.tracks.size(); ++t) {
      const MrlTrack& track = clip.tracks[t];
      const u32 kind = track.kind & 7;
      // Kinds 3 and 5 have no member word, so their keys start at byte 8 instead of 12. Bit 3 is
      // masked off above, so a disabled track keeps the layout of its kind.
      const bool member = kind != 3 && kind != 5;
      u64 words = 0;
      for (const auto& k : track.keys) words += k.size();
      const u64 tr = grow(out, (member ? 12 : 8) + 4 * words);
      put64(out, at + 24 + 8 * t, tr - base);
      // An overridden count changes just the number stated; the keys' words are still written in
      // full.
      const u32 count = track.keyCount >= 0 ? u32(track.keyCount) : u32(track.keys.size());
      put32(out, tr, track.target);
      put32(out, tr + 4, (track.kind & 0xf) | (track.interpolation & 0xf) << 4 | count << 8);
      u64 p = tr + 8;
      if (member) put32(out, p, track.member), p += 4;
      for (const auto& k : track.keys)
        for (u32 w : k) put32(out, p, w), p += 4;
    }
  }
}
}  // namespace

std::vector<u8> buildAnimationBlock(const std::vector<MrlClip>& clips) {
  std::vector<u8> out;
  writeAnimation(out, 0, clips);
  return out;
}

MrlMaterial MrlBuilder::flatColour(const std::string& name, u32 floats, const u8* colour, f32 diffuse) {
  MrlMaterial m;
  m.name = name;
  m.cull = 0;
  MrlEntry e;
  e.slot = "CBMaterial";
  // At least 7 values exist while the colours are set, so the fixed indices stay in range; the
  // resize below then cuts to a smaller `floats`.
  e.data.assign(std::max<u32>(floats, 7), 0.0f);
  for (int i = 0; i < 3; ++i) e.data[i] = diffuse;
  e.data[3] = 1.0f;
  for (int i = 0; i < 3; ++i) e.data[4 + i] = colour[i] / 255.0f;
  e.data.resize(floats);
  m.entries = {e};
  return m;
}

std::vector<u8> MrlBuilder::build() {
  std::vector<u8> out(40, 0);
  put32(out, 0, mMagic);
  put32(out, 4, mVersion);
  put32(out, 8, u32(mMaterials.size()));
  put32(out, 12, u32(mTextures.size()));
  put32(out, 16, mIdentity);
  mTextureTable = mMaterialTable = 0;
  mEntryBlocks.assign(mMaterials.size(), 0);
  mAnimations.assign(mMaterials.size(), 0);
  if (!mTextures.empty()) {
    mTextureTable = grow(out, 80 * mTextures.size());
    for (size_t i = 0; i < mTextures.size(); ++i) {
      const MrlTexture& t = mTextures[i];
      const u64 at = mTextureTable + 80 * i;
      put32(out, at, t.className.empty() ? 0 : classId(t.className));
      // Copying at most 63 bytes leaves the field's last byte zero as the terminator.
      if (t.terminated)
        std::memcpy(out.data() + at + 16, t.path.c_str(), std::min<size_t>(t.path.size(), 63));
      else
        std::memset(out.data() + at + 16, 'a', 64);
    }
  }
  if (!mMaterials.empty()) mMaterialTable = grow(out, 48 * mMaterials.size());
  put64(out, 24, mTextureTable);
  put64(out, 32, mMaterialTable);
  for (size_t m = 0; m < mMaterials.size(); ++m) {
    const MrlMaterial& mat = mMaterials[m];
    const u64 rec = mMaterialTable + 48 * m;
    // The entry block: the entries, then each buffer's data at 16-byte steps.
    u64 bytes = 24 * mat.entries.size();
    std::vector<u64> dataAt;
    for (const MrlEntry& e : mat.entries) {
      // Sampler and texture entries round the running size up too. Two buffers of 7 floats put
      // their data at 48 and 80, as 48 + 28 = 76 rounds up.
      bytes = (bytes + 15) & ~15ull;
      dataAt.push_back(e.kind == 0 && !e.data.empty() ? bytes : 0);
      if (e.kind == 0) bytes += 4 * e.data.size();
    }
    const u64 block = bytes ? grow(out, bytes, 16) : 0;
    mEntryBlocks[m] = block;
    for (size_t k = 0; k < mat.entries.size(); ++k) {
      const MrlEntry& e = mat.entries[k];
      const u64 at = block + 24 * k;
      put32(out, at, (e.kind & 0xf) | (e.extraWord & 0xffff) << 4);
      put32(out, at + 16, mrl::crcWord(e.slot));
      if (e.kind == 0) {
        put64(out, at + 8, e.dataOffset >= 0 ? u64(e.dataOffset) : dataAt[k]);
        for (size_t i = 0; i < e.data.size(); ++i) std::memcpy(out.data() + block + dataAt[k] + 4 * i, &e.data[i], 4);
      } else if (e.kind == 1) {
        put32(out, at + 8, mrl::crcWord(e.sampler));
      } else if (e.kind == 2) {
        put64(out, at + 8, e.texture);
      }
    }
    if (mat.animated) {
      // Pads to 8 so that the base is where the head lands.
      const u64 base = grow(out, 0);
      mAnimations[m] = base;
      writeAnimation(out, base, mat.clips);
    }
    // The entry count is not masked, so it must stay below 4096 to keep clear of the value at bits
    // 12-19.
    const u64 flags = u64(mat.entryCount >= 0 ? u32(mat.entryCount) : u32(mat.entries.size())) |
                      u64(mat.value & 0xff) << 12 | u64(mat.alphaReference & 0xff) << 20 |
                      u64(mat.depthBias & 0xf) << 28 | u64(mat.alphaMask) << 33 | u64(mat.fog) << 34 |
                      u64(mat.layer & 0x1f) << 35 | u64(mat.depthStencil & 0xf) << 40 | u64(mat.cull & 0xf) << 44 |
                      u64(mat.blend & 0xf) << 48;
    put32(out, rec, mat.classId ? mat.classId : classId(mat.className));
    put32(out, rec + 8, calcCrc32(mat.name.c_str(), 0xFFFFFFFFu));
    put32(out, rec + 12, u32(mat.entryBytes >= 0 ? u64(mat.entryBytes) : bytes));
    put64(out, rec + 16, flags);
    put64(out, rec + 32, block);
    put64(out, rec + 40, mAnimations[m]);
  }
  return out;
}

}  // namespace kxtest
