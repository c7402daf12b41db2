/*
 * Reads and writes fields at offsets inside a block of save data. Each field access goes through
 * fits(), which compares the field with the room and marks the view when it does not fit. Reads
 * then give 0 or false, and writes leave the block unchanged, so a caller can handle all its
 * fields and check isOverrun() once at the end.
 */
#include "game/framework/cSaveBlock.h"

#include <cstring>

#include "engine/core/KxBytes.h"

// The mark is never taken back here, and a view without data fails for any field.
bool cSaveBlockView::fits(u32 offset, u32 bytes) const {
  if (mpData && kxInside(offset, bytes, mRoom)) return true;
  mOverrun = true;
  return false;
}

// A sub-block that does not fit marks this view, not the empty one returned. Later overruns inside
// a sub-block mark only that sub-block, so each has to be checked itself.
cSaveBlockView cSaveBlockView::sub(u32 offset, u32 room) const {
  if (!fits(offset, room)) return cSaveBlockView();
  return cSaveBlockView(mpData + offset, room);
}

u8 cSaveBlockView::getU8(u32 offset) const { return fits(offset, 1) ? mpData[offset] : 0; }
u16 cSaveBlockView::getU16(u32 offset) const { return fits(offset, 2) ? kxRead16(mpData + offset) : 0; }
u32 cSaveBlockView::getU32(u32 offset) const { return fits(offset, 4) ? kxRead32(mpData + offset) : 0; }
u64 cSaveBlockView::getU64(u32 offset) const { return fits(offset, 8) ? kxRead64(mpData + offset) : 0; }
f32 cSaveBlockView::getF32(u32 offset) const { return fits(offset, 4) ? kxReadF32(mpData + offset) : 0.0f; }

// On failure `out` is left as it was.
bool cSaveBlockView::getBytes(u32 offset, void* out, u32 bytes) const {
  if (!fits(offset, bytes)) return false;
  std::memcpy(out, mpData + offset, bytes);
  return true;
}

// The const_casts in this class rely on its constructor, which takes only writable data.
cSaveBlock cSaveBlock::sub(u32 offset, u32 room) {
  if (!fits(offset, room)) return cSaveBlock();
  return cSaveBlock(const_cast<u8*>(mpData) + offset, room);
}

void cSaveBlock::clear() {
  if (mpData) std::memset(const_cast<u8*>(mpData), 0, mRoom);
}

void cSaveBlock::putU8(u32 offset, u8 value) {
  if (fits(offset, 1)) const_cast<u8*>(mpData)[offset] = value;
}

void cSaveBlock::putU16(u32 offset, u16 value) {
  if (!fits(offset, 2)) return;
  u8* p = const_cast<u8*>(mpData) + offset;
  // Low byte first: 0x1234 is stored as 34 12.
  p[0] = u8(value);
  p[1] = u8(value >> 8);
}

void cSaveBlock::putU32(u32 offset, u32 value) {
  if (fits(offset, 4)) kxWrite32(const_cast<u8*>(mpData) + offset, value);
}

void cSaveBlock::putU64(u32 offset, u64 value) {
  if (fits(offset, 8)) kxWrite64(const_cast<u8*>(mpData) + offset, value);
}

void cSaveBlock::putF32(u32 offset, f32 value) {
  // Copies the bit pattern, so the value is not converted to an integer.
  u32 bits;
  std::memcpy(&bits, &value, 4);
  putU32(offset, bits);
}

void cSaveBlock::putBytes(u32 offset, const void* in, u32 bytes) {
  if (fits(offset, bytes)) std::memcpy(const_cast<u8*>(mpData) + offset, in, bytes);
}
