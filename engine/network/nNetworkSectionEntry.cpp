/*
 * Walks the entries of one received section without copying them. The base class bounds each body
 * against the bytes left, and the derived readers decode their own head or length rules on top of
 * it. The first overrun sets a failed state that later reads respect, so callers loop until false
 * and then ask isFailed to tell a bad section from a finished one.
 */
#include "engine/network/nNetworkSectionEntry.h"

namespace nNetwork {

// Null data counts as size 0, so the first read fails on length. The stream is built from mpData
// and mSize, which must stay declared before it.
SectionEntryReader::SectionEntryReader(const u8* data, u32 size)
    : mpData(data),
      mSize(data ? size : 0),
      // Read-only: the section's bytes are never written through it.
      mStream(const_cast<u8*>(mpData), mSize, KxMemoryStream::READABLE),
      mReader(&mStream) {}

bool SectionEntryReader::takeBody(SectionEntry& entry, u32 n) {
  if (n > mStream.getRemaining()) return fail();
  // Points into the section's bytes, so the entry is valid only as long as they are. Taken before
  // the seek moves the position.
  entry.body = n ? mpData + mStream.getPosition() : nullptr;
  entry.bodyLength = n;
  mStream.seek(s32(mStream.getPosition() + n), KxStream::ORIGIN_BEGIN);
  return true;
}

bool StandardEntryReader::readHead(StandardSectionHead& head) {
  head = StandardSectionHead{};
  if (mHeadRead || mStream.getRemaining() < 6) return fail();
  head.firstSequence = mReader.readU16();
  head.acknowledgement = mReader.readU16();
  head.acknowledgementDelay = mReader.readU8();
  head.entryCount = mReader.readU8();
  mHeadRead = true;
  mLeft = head.entryCount;
  return !mReader.isError() || fail();
}

bool StandardEntryReader::next(SectionEntry& entry) {
  entry = SectionEntry{};
  if (!mHeadRead || mFailed || mLeft == 0) return false;
  if (mStream.getRemaining() < 2) return fail();
  --mLeft;
  entry.flags = mReader.readU8();
  entry.lengthCode = mReader.readU8();
  if (entry.lengthCode <= CODE_BODY_MAX) return takeBody(entry, entry.lengthCode);
  // Returns true with no body, so callers must test isInvalid: code 200 uses up two bytes and one
  // counted entry, and the walk goes on.
  if (entry.isInvalid()) return true;
  if (!takeBody(entry, 4)) return false;
  const u8* b = entry.body;
  // Most significant byte first: 00 00 01 02 gives 258.
  entry.value = (u32(b[0]) << 24) | (u32(b[1]) << 16) | (u32(b[2]) << 8) | b[3];
  return true;
}

bool BroadcastEntryReader::next(SectionEntry& entry) {
  entry = SectionEntry{};
  if (mDone || mFailed) return false;
  if (mStream.getRemaining() < 2) return fail();
  entry.flags = mReader.readU8();
  entry.lengthCode = mReader.readU8();
  if (!takeBody(entry, entry.lengthCode)) return false;
  // The marked entry is still handed out; the following call returns false without failing.
  if (entry.flags & BROADCAST_LAST) mDone = true;
  return true;
}

bool MinimumEntryReader::read(SectionEntry& entry) {
  entry = SectionEntry{};
  if (mFailed || mStream.getRemaining() < 2) return fail();
  entry.flags = mReader.readU8();
  entry.lengthCode = mReader.readU8();
  return takeBody(entry, entry.lengthCode);
}

}  // namespace nNetwork
