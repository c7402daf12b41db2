/*
 * Stores bytes in a ring that is cut into pool blocks, with a table slot for each block. mRead and
 * mWrite are byte positions in the ring, while mFirstHeld and mEnd are slot numbers that bound the
 * blocks now held. A write first calls reserve, which finds the blocks and recycles consumed ones,
 * and only then copies; reading moves the read position on. The queue puts a four-byte length in
 * front of each entry and finds entries by walking those lengths from the front or from the
 * selected entry.
 */
#include "engine/network/nNetworkBlockBuffer.h"

#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/network/nNetworkBlockPool.h"

KX_DEFINE_DTI_NAMED(nNetwork::BlockBuffer, "nNetwork::BlockBuffer", KxObject, 0);
KX_DEFINE_DTI_NAMED(nNetwork::BlockQueue, "nNetwork::BlockQueue", nNetwork::BlockBuffer, 0);

namespace nNetwork {

// Blocks come from the pool but are addressed with this class's constant, so the two must agree.
static_assert(BlockBuffer::BLOCK_SIZE == BlockPool::BLOCK_SIZE);
static_assert(BlockBuffer::BLOCK_TABLE_SLOTS == 128);

// ---- BlockBuffer ----

BlockBuffer::~BlockBuffer() {
  // With nothing left unread, reserve(0) sends every block home. The table goes last because that
  // step still reads it, and the pool must outlive the buffer.
  mRead = mWrite;
  reserve(0);
  if (mTableFromPool && mpPool) mpPool->giveBack(mpTable);
}

void BlockBuffer::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U32>("mBlockMax", this, &mBlockMax);
  list->addAccessor<KX_PROP_U32>("Length", this, &BlockBuffer::getLength, nullptr, KX_PROP_NO_SAVE);
}

void BlockBuffer::setup(BlockPool* pool, u32 count, u8** table) {
  // Set up again: what the old table held goes home first.
  giveBackAll();
  // mpPool is still the old pool here, so the table returns to where it came from.
  if (mTableFromPool && mpPool) mpPool->giveBack(mpTable);
  mTableFromPool = false;
  mpPool = pool;
  mpTable = table;
  mBlockMax = table ? count : 0;
  if (!table) {
    // Without a caller's table, one pool block serves as the table itself. If none can be had,
    // mBlockMax stays 0 and reserve refuses anything above 0 bytes.
    if (u8* block = pool ? pool->takeBlock() : nullptr) {
      mpTable = reinterpret_cast<u8**>(block);
      mBlockMax = BLOCK_TABLE_SLOTS;
      mTableFromPool = true;
    }
  }
  for (u32 i = 0; i < mBlockMax; ++i) mpTable[i] = nullptr;
  mFirstHeld = mEnd = mRead = mWrite = 0;
}

// Equal positions mean empty, so the ring must never fill up completely; the limit in reserve sees
// to that. With mRead 20 bytes before the ring's end and mWrite at 10, the length is 30.
u32 BlockBuffer::getLength() const { return mWrite >= mRead ? mWrite - mRead : mWrite + getRingSize() - mRead; }

u32 BlockBuffer::getHeldBlockCount() const {
  if (mBlockMax == 0 || mFirstHeld == mEnd) return 0;
  // With 128 slots, mFirstHeld 126 and mEnd 2, the result is 4: slots 126, 127, 0 and 1.
  return (mEnd + mBlockMax - mFirstHeld) % mBlockMax;
}

u32 BlockBuffer::distanceFromRead(u32 position) const {
  const u32 ring = getRingSize();
  if (ring == 0) return 0;
  if (position >= ring) position %= ring;
  // A position behind mRead counts as one lap ahead, so callers compare the result with getLength
  // to tell whether it lies in the unread bytes.
  return position >= mRead ? position - mRead : position + ring - mRead;
}

void BlockBuffer::giveBackAll() {
  if (mpTable) {
    while (mFirstHeld != mEnd) {
      if (mpPool) mpPool->giveBack(mpTable[mFirstHeld]);
      mpTable[mFirstHeld] = nullptr;
      mFirstHeld = (mFirstHeld + 1) % mBlockMax;
    }
  }
  mFirstHeld = mEnd = mRead = mWrite = 0;
}

bool BlockBuffer::reserve(u32 n) {
  const u32 M = mBlockMax;
  if (M == 0) return n == 0;
  const u32 readBlock = mRead / BLOCK_SIZE;
  if (n > 0) {
    // Never more than M - 2 blocks' worth: the write block stays clear of the read block.
    if ((u64(getLength()) + n) / BLOCK_SIZE + 2 >= M) return false;
    // Every slot from the read block to the one of the last new byte must hold
    // a block. Counted as a distance from the read block, so that a consumed
    // block not yet recycled, lying where the new bytes wrap to, is not taken
    // for the block they need.
    // Below 2M each: one subtraction instead of a division.
    const auto wrap = [M](u32 slot) { return slot >= M ? slot - M : slot; };
    // Taken from the position after the last new byte, so a write that ends exactly on a block's
    // edge also gets the block that mWrite moves into.
    const u32 last = wrap(u32((u64(mWrite) + n) / BLOCK_SIZE));
    const u32 needed = wrap(last + M - readBlock) + 1;
    // With M = 8, the read block 6 and mEnd 1, three blocks are held (6, 7, 0). If the new bytes
    // reach slot 2, five are needed, and the loop fills slots 1 and 2.
    u32 held = mFirstHeld == mEnd ? 0 : wrap(mEnd + M - readBlock);
    while (held < needed) {
      // Nothing lies in front of the read block to reuse, so the pool must supply one.
      if (mFirstHeld == readBlock || mFirstHeld == mEnd) {
        u8* block = mpPool ? mpPool->takeBlock() : nullptr;
        if (!block) return false;  // what was taken so far stays for the next try
        mpTable[mEnd] = block;
      } else {
        // A block already read through moves to the end instead of going home.
        mpTable[mEnd] = mpTable[mFirstHeld];
        mpTable[mFirstHeld] = nullptr;
        mFirstHeld = (mFirstHeld + 1) % M;
      }
      mEnd = wrap(mEnd + 1);
      ++held;
    }
  }
  // Consumed blocks in front of the read block go home.
  while (mFirstHeld != readBlock && mFirstHeld != mEnd) {
    if (mpPool) mpPool->giveBack(mpTable[mFirstHeld]);
    mpTable[mFirstHeld] = nullptr;
    mFirstHeld = (mFirstHeld + 1) % M;
  }
  // Only for n of 0: otherwise the buffer may look empty while the blocks just reserved wait for
  // their bytes.
  if (n == 0 && isEmpty()) giveBackAll();
  return true;
}

// Checks nothing itself: the span must already be covered by held blocks, through reserve or an
// existing entry.
void BlockBuffer::copyIn(u32 position, const void* data, u32 n) {
  const u32 ring = getRingSize();
  auto* from = static_cast<const u8*>(data);
  if (position % BLOCK_SIZE + n <= BLOCK_SIZE) {
    if (n) std::memcpy(mpTable[position / BLOCK_SIZE] + position % BLOCK_SIZE, from, n);
    return;
  }
  while (n) {
    const u32 offset = position % BLOCK_SIZE;
    // Neighbouring slots need not be neighbours in memory, so each piece stops at its block's
    // edge; the modulo leads from the last slot back to slot 0.
    const u32 piece = n < BLOCK_SIZE - offset ? n : BLOCK_SIZE - offset;
    std::memcpy(mpTable[position / BLOCK_SIZE] + offset, from, piece);
    from += piece;
    n -= piece;
    position = (position + piece) % ring;
  }
}

void BlockBuffer::copyOut(u32 position, void* dest, u32 n) const {
  const u32 ring = getRingSize();
  auto* to = static_cast<u8*>(dest);
  if (position % BLOCK_SIZE + n <= BLOCK_SIZE) {
    if (n) std::memcpy(to, mpTable[position / BLOCK_SIZE] + position % BLOCK_SIZE, n);
    return;
  }
  while (n) {
    const u32 offset = position % BLOCK_SIZE;
    const u32 piece = n < BLOCK_SIZE - offset ? n : BLOCK_SIZE - offset;
    std::memcpy(to, mpTable[position / BLOCK_SIZE] + offset, piece);
    to += piece;
    n -= piece;
    position = (position + piece) % ring;
  }
}

bool BlockBuffer::write(const void* data, u32 n) {
  // All or nothing: if reserve fails, no byte is stored. With n of 0 it still runs and can send
  // consumed blocks home.
  if (!data || !reserve(n)) return false;
  if (n == 0) return true;
  appendReserved(data, n);
  return true;
}

bool BlockBuffer::read(void* dest, u32 n) {
  if (getLength() < n) return false;
  if (n == 0) return true;
  // A null dest drops the bytes without copying, which clear relies on.
  if (dest) copyOut(mRead, dest, n);
  skipRead(n);
  return true;
}

bool BlockBuffer::writeTo(KxStream* stream, u32 n, u32 start) const {
  if (!stream) return false;
  if (n == 0) return true;
  // start is a ring position, not an offset from the read position, and the whole span must be
  // unread. The read position does not move.
  if (u64(distanceFromRead(start)) + n > getLength()) return false;
  const u32 ring = getRingSize();
  u32 position = start % ring;
  while (n) {
    const u32 offset = position % BLOCK_SIZE;
    const u32 piece = n < BLOCK_SIZE - offset ? n : BLOCK_SIZE - offset;
    // Pieces written before a failure stay in the stream.
    if (stream->write(mpTable[position / BLOCK_SIZE] + offset, piece) != piece) return false;
    n -= piece;
    position = (position + piece) % ring;
  }
  return true;
}

// ---- BlockQueue ----

void BlockQueue::registerProperties(KxPropertyList* list) {
  BlockBuffer::registerProperties(list);
  list->addAccessor<KX_PROP_S32>("mCount", this, &BlockQueue::getCount, nullptr, KX_PROP_NO_SAVE);
}

bool BlockQueue::push(const void* data, u32 n) {
  // Keeps n + 4 from wrapping. Null data is accepted for an entry of length 0.
  if ((!data && n) || n > 0xffffffffu - 4) return false;
  // Length and body are reserved together, so a full buffer cannot leave a length without its
  // body.
  if (!reserve(n + 4)) return false;
  appendReserved(&n, 4);
  if (n) appendReserved(data, n);
  // Raised last, so the count does not include an entry whose bytes are still being copied.
  mCount.fetch_add(1, std::memory_order_acq_rel);
  return true;
}

bool BlockQueue::reserveFor(u32 n, u32 k) {
  // Room for k entries with n body bytes between them: n = 100 and k = 3 need 112.
  const u64 total = u64(n) + u64(k) * 4;
  return total <= 0xffffffffu && reserve(u32(total));
}

s32 BlockQueue::seek(s32 i) {
  if (i < 0 || i >= getCount()) {
    clearSelection();
    return -1;
  }
  // Entries can be walked only forwards, so an earlier index starts again at the front. A later
  // one goes on from the selection, which makes a pass in rising order cost one step per call.
  if (mCursor < 0 || i < mCursor) {
    mCursor = 0;
    mCursorPosition = getReadPosition();
  } else {
    if (mCursor == i) return s32(mCursorLength);
    // The next entry after the selected one.
    mCursorPosition = advance(mCursorPosition, 4 + mCursorLength);
    ++mCursor;
  }
  const u32 length = getLength();
  for (;;) {
    const u32 at = distanceFromRead(mCursorPosition);
    if (u64(at) + 4 > length) break;
    u32 entry = 0;
    copyOut(mCursorPosition, &entry, 4);
    // The entry must lie wholly in the unread bytes, and its length must fit the s32 result, where
    // a negative value means failure.
    if (u64(at) + 4 + entry > length || entry > 0x7fffffffu) break;
    mCursorLength = entry;
    if (mCursor == i) return s32(entry);
    mCursorPosition = advance(mCursorPosition, 4 + entry);
    ++mCursor;
  }
  clearSelection();
  return -1;
}

bool BlockQueue::peek(void* dest, u32* len) const {
  if (mCursor < 0 || !len) return false;
  // len is the room on entry and the copied size on return: room for 4 on an entry of 10 gives 4.
  // A null dest copies nothing but still sets len.
  if (*len > mCursorLength) *len = mCursorLength;
  if (dest && *len) copyOut(advance(mCursorPosition, 4), dest, *len);
  return true;
}

bool BlockQueue::overwrite(const void* data, u32 len) {
  // Changes bytes in place only; shorter data leaves the entry's length and its remaining bytes as
  // they were.
  if (mCursor < 0 || !data || mCursorLength < len) return false;
  if (len) copyIn(advance(mCursorPosition, 4), data, len);
  return true;
}

bool BlockQueue::writeSelectedTo(KxStream* stream) const {
  if (mCursor < 0) return false;
  // Sends the body without its length bytes and leaves the entry in the queue.
  return writeTo(stream, mCursorLength, advance(mCursorPosition, 4));
}

void BlockQueue::removeFront(u32 entryLength) {
  skipRead(4 + entryLength);
  mCount.fetch_sub(1, std::memory_order_acq_rel);
  // The selected index counts from the front, which has just moved.
  clearSelection();
}

bool BlockQueue::pop(void* dest, u32* len) {
  if (getCount() == 0 || seek(0) < 0) return false;
  const u32 entry = mCursorLength;
  // peek may cut the copy to the caller's room, but the entry is removed whole.
  if (len) peek(dest, len);
  removeFront(entry);
  return true;
}

bool BlockQueue::dropFront() {
  if (getCount() == 0 || seek(0) < 0) return false;
  removeFront(mCursorLength);
  return true;
}

void BlockQueue::clear() {
  mCount.store(0, std::memory_order_release);
  clearSelection();
  // Drops all unread bytes, so that the reserve(0) after it finds the buffer empty and returns
  // every block.
  read(nullptr, getLength());
  reserve(0);
}

}  // namespace nNetwork
