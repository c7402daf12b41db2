/*
 * Gathers tracks and their keys in memory, then writes the whole timeline file in one build call.
 * The add calls name a track by the index addTrack returned and do not check it. Text and resource
 * keys start as a zero word; where a text or path is given, build appends its bytes to the pool
 * and writes their pool offset into that word.
 */
#include "tools/builders/SdlBuilder.h"

#include <cstring>

namespace kxtest {

namespace {

template <class T>
void put(std::string& out, size_t at, T value) {
  std::memcpy(&out[at], &value, sizeof(T));
}

void align(std::string& out, size_t to) {
  while (out.size() % to) out.push_back('\0');
}

}  // namespace

u32 SdlBuilder::addTrack(u8 type, const std::string& name, u32 param, u64 classWord, u8 propertyType) {
  mTracks.push_back(Track{type, propertyType, param, name, classWord, {}, {}, {}});
  return u32(mTracks.size() - 1);
}

void SdlBuilder::addKey(u32 track, u32 frame, u8 kind, const void* value, u32 size) {
  Track& t = mTracks[track];
  // The frame keeps its low 24 bits and the kind takes the top 8: frame 5 of kind 2 gives
  // 0x02000005.
  t.keys.push_back((frame & 0xffffff) | (u32(kind) << 24));
  if (value && size) t.values.append(static_cast<const char*>(value), size);
}

void SdlBuilder::addStringKey(u32 track, u32 frame, const char* text) {
  Track& t = mTracks[track];
  // The index is taken before addKey adds the key, so it names the value slot about to be
  // appended.
  if (text) t.pooledValues.emplace_back(u32(t.keys.size()), std::string(text) + '\0');
  const u64 none = 0;
  addKey(track, frame, 0, &none, 8);
}

void SdlBuilder::addResourceKey(u32 track, u32 frame, u32 classId, const char* path) {
  Track& t = mTracks[track];
  if (path) {
    // The class id fills the first four bytes, the next four stay zero, and the path begins at
    // byte 8.
    std::string desc(8, '\0');
    std::memcpy(&desc[0], &classId, 4);
    t.pooledValues.emplace_back(u32(t.keys.size()), desc + path + '\0');
  }
  const u64 none = 0;
  addKey(track, frame, 0, &none, 8);
}

std::string SdlBuilder::build() const {
  std::string out(32 + 48 * mTracks.size(), '\0');
  std::memcpy(&out[0], "SDL", 4);
  put<u16>(out, 4, 22);
  put<u16>(out, 6, u16(mTracks.size()));
  put<u32>(out, 12, (mFrames & 0xffffff) | (mFloor ? 1u << 24 : 0));
  put<u32>(out, 16, mMarker);

  // A track without keys or values keeps offset 0 here.
  std::vector<u64> keyAt(mTracks.size()), valueAt(mTracks.size());
  for (size_t i = 0; i < mTracks.size(); ++i) {
    const Track& t = mTracks[i];
    align(out, 16);
    if (!t.keys.empty()) {
      keyAt[i] = out.size();
      out.append(reinterpret_cast<const char*>(t.keys.data()), t.keys.size() * 4);
    }
    align(out, 16);
    if (!t.values.empty()) {
      valueAt[i] = out.size();
      out.append(t.values);
    }
  }
  // The pool: a zero word first, so that no text sits at pool offset 0.
  align(out, 16);
  const u64 pool = out.size();
  out.append(8, '\0');
  put<u64>(out, 24, pool);
  for (size_t i = 0; i < mTracks.size(); ++i) {
    const Track& t = mTracks[i];
    const size_t rec = 32 + 48 * i;
    out[rec] = char(t.type);
    out[rec + 1] = char(t.propertyType);
    put<u16>(out, rec + 2, u16(t.keys.size()));
    put<u32>(out, rec + 4, t.param);
    put<u64>(out, rec + 8, out.size() - pool);
    out.append(t.name).push_back('\0');
    put<u64>(out, rec + 16, t.classWord);
    put<u64>(out, rec + 32, keyAt[i]);
    put<u64>(out, rec + 40, valueAt[i]);
    for (const auto& [index, bytes] : t.pooledValues) {
      // Slots count 8 bytes each, so index 2 patches 16 bytes into the value array; a track with
      // pooled values must hold no other value size.
      put<u64>(out, valueAt[i] + 8 * index, out.size() - pool);
      out.append(bytes);
    }
  }
  return out;
}

}  // namespace kxtest
