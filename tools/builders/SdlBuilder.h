#pragma once
// Writes timeline files ("sdl", version 22) as the loader reads them: the
// header, the track records, each track's key and value arrays, and a pool of
// names, texts and resource descriptors at the end. Offsets can be damaged
// afterwards through the track and header positions the builder reports.
#include <string>
#include <vector>

#include "engine/core/KxTypes.h"

namespace kxtest {

class SdlBuilder {
 public:
  void setFrameCount(u32 frames) { mFrames = frames; }
  void setFloorFrame(bool on) { mFloor = on; }
  void setMarkerTrack(u32 track) { mMarker = track; }

  // Returns the track's index. classWord: the class id of unit and system
  // tracks, the element index of value tracks of an array field.
  u32 addTrack(u8 type, const std::string& name, u32 param = 0, u64 classWord = 0, u8 propertyType = 0);

  // Keys in ascending frame order; the value bytes as the track type stores them.
  void addKey(u32 track, u32 frame, u8 kind, const void* value, u32 size);
  template <class T>
  void addValueKey(u32 track, u32 frame, u8 kind, const T& value) {
    addKey(track, frame, kind, &value, sizeof(T));
  }
  // A key without a value (tracks whose type has none stores no value array).
  void addFrameKey(u32 track, u32 frame, u8 kind = 0) { addKey(track, frame, kind, nullptr, 0); }
  // String keys: null or empty writes offset 0 for null, a pooled text otherwise.
  void addStringKey(u32 track, u32 frame, const char* text);
  // Resource keys: a descriptor of class id and path; classId 0 with a null path writes offset 0.
  void addResourceKey(u32 track, u32 frame, u32 classId, const char* path);

  std::string build() const;

  // File offsets of a built file's fields, for tests that damage them.
  static u32 trackOffset(u32 track) { return 32 + 48 * track; }

 private:
  struct Track {
    u8 type, propertyType;
    u32 param;
    std::string name;
    u64 classWord;
    std::vector<u32> keys;
    std::string values;
    std::vector<std::pair<u32, std::string>> pooledValues;  // value index -> pool bytes
  };
  u32 mFrames = 0;
  bool mFloor = false;
  u32 mMarker = 0;
  std::vector<Track> mTracks;
};

}  // namespace kxtest
