#pragma once
// A window on one owner's block of a save record. The owner writes and reads
// its fields by offset inside the block, little-endian; a field that would
// pass the block's room is not written (nor read: it reads as 0) and marks the
// view, so no owner can spill into its neighbour's block.
#include "engine/core/KxTypes.h"

class cSaveBlockView {
 public:
  cSaveBlockView() = default;
  cSaveBlockView(const u8* data, u32 room) : mpData(data), mRoom(data ? room : 0) {}

  u32 room() const { return mRoom; }
  const u8* data() const { return mpData; }
  bool isValid() const { return mpData != nullptr; }
  // A field was asked for outside the room.
  bool isOverrun() const { return mOverrun; }
  // The sub-block at `offset`; an empty view when it does not fit.
  cSaveBlockView sub(u32 offset, u32 room) const;
  // The block's bytes when it has at least `bytes` of room, else null: for
  // owners that take the whole block at once.
  const u8* raw(u32 bytes) const { return bytes <= mRoom ? mpData : nullptr; }

  u8 getU8(u32 offset) const;
  u16 getU16(u32 offset) const;
  u32 getU32(u32 offset) const;
  s32 getS32(u32 offset) const { return s32(getU32(offset)); }
  u64 getU64(u32 offset) const;
  f32 getF32(u32 offset) const;
  bool getBytes(u32 offset, void* out, u32 bytes) const;

 protected:
  bool fits(u32 offset, u32 bytes) const;

  const u8* mpData = nullptr;
  u32 mRoom = 0;
  mutable bool mOverrun = false;
};

class cSaveBlock : public cSaveBlockView {
 public:
  cSaveBlock() = default;
  cSaveBlock(u8* data, u32 room) : cSaveBlockView(data, room) {}

  cSaveBlock sub(u32 offset, u32 room);
  u8* raw(u32 bytes) { return bytes <= mRoom ? const_cast<u8*>(mpData) : nullptr; }
  // The whole room back to zeros.
  void clear();

  void putU8(u32 offset, u8 value);
  void putU16(u32 offset, u16 value);
  void putU32(u32 offset, u32 value);
  void putS32(u32 offset, s32 value) { putU32(offset, u32(value)); }
  void putU64(u32 offset, u64 value);
  void putF32(u32 offset, f32 value);
  void putBytes(u32 offset, const void* in, u32 bytes);
};
