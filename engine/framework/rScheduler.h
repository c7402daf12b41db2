#pragma once
// A timeline ("sdl"): tracks that say frame by frame which units exist and
// what values their properties take. The whole file is read into one block
// and every stored offset is checked against the block and turned into a
// pointer, so that the player walks tracks and keys without parsing.
#include "engine/core/cResource.h"

class rScheduler : public cResource {
  KX_DECLARE_DTI(rScheduler)
 public:
  static constexpr u16 VERSION = 22;
  static constexpr u32 HEADER_SIZE = 32;
  static constexpr u32 TRACK_SIZE = 48;

  enum TrackType : u8 {
    TRACK_NONE = 0,
    TRACK_GROUP = 1,
    TRACK_UNIT = 2,
    TRACK_SYSTEM = 3,
    TRACK_NO_BINDING = 4,
    TRACK_SUB_OBJECT = 5,
    TRACK_S32 = 6,
    TRACK_S64 = 7,
    TRACK_VECTOR = 8,
    TRACK_F32 = 9,
    TRACK_F64 = 10,
    TRACK_BOOL = 11,
    TRACK_OBJECT = 12,
    TRACK_RESOURCE = 13,
    TRACK_STRING = 14,
    TRACK_EVENT = 15,
    TRACK_MATRIX = 16,
  };
  enum KeyKind : u8 {
    KEY_CONSTANT = 0,
    KEY_RAMP = 1,
    KEY_TRIGGER = 2,
    KEY_LINEAR = 3,
    KEY_RAMP2 = 4,
    KEY_CUBIC = 5,
  };

  // One track record as it lies in the loaded block: the 8-byte offset slots
  // hold pointers once loaded (null for offset 0).
  struct Track {
    u8 type;
    u8 propertyType;
    u16 keyCount;
    u32 param;  // unit tracks: move line; value and sub-object tracks: parent track
    union {
      u64 nameOffset;
      const char* name;
    };
    union {
      u64 classWord;  // unit and system tracks: the class id before loading
      const KxDTI* dti;
      u32 elementIndex;  // value tracks of an array field
    };
    u64 reserved;
    union {
      u64 keyOffset;
      const u32* keys;
    };
    union {
      u64 valueOffset;
      const void* values;
    };

    static u32 keyFrame(u32 key) { return key & 0xffffff; }
    static u8 keyKind(u32 key) { return u8(key >> 24); }
    bool isValueTrack() const { return type >= TRACK_S32 && type <= TRACK_MATRIX; }
    // Resource and string values are pool offsets that loading turns into pointers.
    bool hasPointerValues() const { return type == TRACK_RESOURCE || type == TRACK_STRING; }
  };
  static_assert(sizeof(void*) == 8, "offset slots hold pointers");
  static_assert(sizeof(Track) == TRACK_SIZE, "a track record is 48 bytes");

  // The value of one key of a resource track once loaded.
  using ResourceValue = cResource*;

  rScheduler();
  ~rScheduler() override;

  const char* getExtension() const override { return "sdl"; }  // slot 7
  bool load(KxStream* stream) override;                         // slot 13
  virtual u32 getTrackNum() const;                              // slot 18
  virtual u32 getFrameNum() const;                              // slot 19
  virtual bool isFloorFrame() const;                            // slot 20

  const Track* getMarkerTrack() const;
  // The track records; null when nothing is loaded or i is out of range.
  const Track* getTrack(u32 i) const;
  u32 getMarkerTrackIndex() const;
  // Whether unit entry n (the n-th unit track) creates a unit of that class
  // or of one derived from it; false without such an entry.
  bool isUnitEntryOf(u32 n, const KxDTI* record) const;

  // Loads from bytes in memory (the stream load's second half).
  bool loadImage(const void* bytes, u32 size);
  // Bytes of one value of a track type; 0 for types without values.
  static u32 valueSize(u8 type);

 private:
  bool adopt(u8* block, u32 size);
  void freeBlock();

  u8* mpBlock = nullptr;
};
