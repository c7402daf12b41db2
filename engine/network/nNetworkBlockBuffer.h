#pragma once
// A byte ring made of pool blocks, and a queue of length-prefixed entries in
// such a ring. A buffer holds blocks only for the bytes between its read and
// write positions; blocks it has read through are moved to the end of its
// table when it grows, so a steady stream takes nothing more from the pool.
// A buffer belongs to one thread at a time; only the queue's entry count is
// atomic, so a producer may push while another thread reads the count.
#include <atomic>

#include "engine/core/KxObject.h"

class KxPropertyList;
class KxStream;

namespace nNetwork {

class BlockPool;

class BlockBuffer : public KxObject {
  KX_DECLARE_DTI(BlockBuffer)
 public:
  static constexpr u32 BLOCK_SIZE = 1024;
  // Slots of a table that lives in a pool block.
  static constexpr u32 BLOCK_TABLE_SLOTS = BLOCK_SIZE / sizeof(u8*);

  BlockBuffer() = default;
  ~BlockBuffer() override;
  void registerProperties(KxPropertyList* list) override;

  // With no table one pool block becomes the table (128 slots); when the pool
  // has none to give, the buffer has no slots and refuses every write.
  void setup(BlockPool* pool, u32 count, u8** table);

  // Room for n more bytes; 0 only hands consumed blocks back to the pool.
  bool reserve(u32 n);
  bool write(const void* data, u32 n);
  // A null dest skips the bytes.
  bool read(void* dest, u32 n);
  // n bytes from ring position start, which must lie in the unread bytes, to a
  // stream; the read position stays.
  bool writeTo(KxStream* stream, u32 n, u32 start) const;

  u32 getLength() const;
  bool isEmpty() const { return mRead == mWrite; }
  u32 getBlockMax() const { return mBlockMax; }
  u32 getReadPosition() const { return mRead; }
  u32 getWritePosition() const { return mWrite; }
  // Blocks the table holds at the moment.
  u32 getHeldBlockCount() const;

 protected:
  u32 getRingSize() const { return mBlockMax * BLOCK_SIZE; }
  // Copies between the ring and memory at a ring position, across blocks.
  void copyOut(u32 position, void* dest, u32 n) const;
  void copyIn(u32 position, const void* data, u32 n);
  // A ring position moved on by n bytes (n below the ring size).
  u32 advance(u32 position, u32 n) const {
    const u32 next = position + n;
    return next >= getRingSize() ? next - getRingSize() : next;
  }
  // Appends bytes that a reserve has made room for.
  void appendReserved(const void* data, u32 n) {
    copyIn(mWrite, data, n);
    mWrite = advance(mWrite, n);
  }
  void skipRead(u32 n) { mRead = advance(mRead, n); }
  // The bytes from the read position to `position`.
  u32 distanceFromRead(u32 position) const;
  void giveBackAll();

 private:
  BlockPool* mpPool = nullptr;
  u8** mpTable = nullptr;
  bool mTableFromPool = false;
  u32 mBlockMax = 0;
  u32 mFirstHeld = 0;
  u32 mEnd = 0;
  u32 mRead = 0;
  u32 mWrite = 0;
};

// Entries: a u32 length in host order, then that many bytes, back to back.
class BlockQueue : public BlockBuffer {
  KX_DECLARE_DTI(BlockQueue)
 public:
  BlockQueue() = default;
  ~BlockQueue() override = default;
  void registerProperties(KxPropertyList* list) override;

  bool push(const void* data, u32 n);
  // Room for k entries that carry n data bytes together.
  bool reserveFor(u32 n, u32 k);
  // Selects entry i (0 = front): its length, or -1 and no selection.
  s32 seek(s32 i);
  // len becomes min(len, entry length), that many bytes are copied.
  bool peek(void* dest, u32* len) const;
  // Rewrites the start of the selected entry in place.
  bool overwrite(const void* data, u32 len);
  bool writeSelectedTo(KxStream* stream) const;
  // Copies as peek does and removes the whole front entry.
  bool pop(void* dest, u32* len);
  bool dropFront();
  void clear();

  s32 getCount() const { return mCount.load(std::memory_order_acquire); }
  s32 getCursor() const { return mCursor; }

 private:
  void clearSelection() { mCursor = -1; }
  void removeFront(u32 entryLength);

  std::atomic<s32> mCount{0};
  s32 mCursor = -1;
  u32 mCursorPosition = 0;
  u32 mCursorLength = 0;
};

}  // namespace nNetwork
