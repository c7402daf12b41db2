#pragma once
// The motion list file 'lmt': up to 65,535 motions, each a set of tracks of
// compressed keys plus four event-bit sequences. The file is read whole and
// kept as it is; the keys are decoded on demand by nMotion.
//
// The image is never written to: the offsets of the records are checked and
// resolved into tables of our own, so a value read from the file is never
// used as an address, and a record that several slots share is resolved
// once. Every record, array and key run must lie inside the image (each key
// run is walked once to its end), or the load fails and nothing is kept.
#include "engine/core/cResource.h"
#include "engine/model/nMotion.h"

class rMotionList : public cResource {
  KX_DECLARE_DTI(rMotionList)
 public:
  static constexpr u32 MAGIC = 0x00544D4C;  // "LMT\0"
  static constexpr u16 VERSION = 67;
  static constexpr u32 HEADER_SIZE = 8, MOTION_SIZE = 80, TRACK_SIZE = 48, BOUNDS_SIZE = 32, EVENT_GROUP_SIZE = 80,
                       EVENT_GROUPS = 4, EVENT_SIZE = 8;
  // Motion flag bits.
  enum : u32 { FLAG_ATTR_4000 = 0x1, FLAG_ATTR_100000 = 0x2, FLAG_KEEP_TRACKS = 0x1000000, FLAG_KEEP_EVENTS = 0x2000000 };

  struct EventGroup {
    u32 count = 0;
    const u8* entries = nullptr;  // count x (u32 bits, s32 frames), inside the image
    const u8* header = nullptr;   // the group's EVENT_GROUP_SIZE bytes, inside the image
    u32 getBits(u32 i) const;
    s32 getFrames(u32 i) const;
  };

  struct Motion {
    const nMotion::Track* tracks = nullptr;
    u32 trackNum = 0;
    u32 frameNum = 1;  // a file's 0 reads as one frame
    s32 loopFrame = -1;
    u32 flags = 0;
    bool hasEvents = false;
    EventGroup events[EVENT_GROUPS];
  };

  rMotionList();
  ~rMotionList() override;

  const char* getExtension() const override { return "lmt"; }  // slot 7
  bool load(KxStream* stream) override;                         // slot 13
  bool save(KxStream*) override { return false; }               // slot 14: never written
  // Frees the image and the tables (the base class's slot 9 already carries
  // the name unload).
  void clear() override;  // slot 17

  // Null when not loaded, the number is not below the count, or the slot is empty.
  const Motion* getMotion(u32 no) const;
  u32 getMotionNum() const { return mMotionNum; }

  // Bytes of the image kept while loaded.
  u32 getImageSize() const { return mImageSize; }

 private:
  bool resolve();

  u8* mpImage = nullptr;
  u32 mImageSize = 0;
  u32 mMotionNum = 0;
  const Motion** mpSlots = nullptr;
  void* mpTables = nullptr;  // the slots, motions and tracks in one block
};
