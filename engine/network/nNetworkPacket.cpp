/*
 * Builds and checks datagrams, with the digest in the first four bytes and the sections behind it.
 * A sender calls beginSection, writes its data, calls endSection, repeats that as needed and then
 * calls finish, which pads and signs. A receiver calls verify first and then nextSection until it
 * gives false. Both sides share SectionHeader for the layout and PacketDigest for the digest, so a
 * change to either alters what the peer must understand.
 */
#include "engine/network/nNetworkPacket.h"

#include <cstring>

#include "engine/core/KxObject.h"

namespace nNetwork {

// ---- PacketKey ----

bool PacketKey::fromText(PacketKey& out, const char* text) {
  if (!text) return false;
  // Looking one character past SIZE tells a text of exactly 64, which fits and leaves no zero
  // byte, from a longer one. On refusal the key in out stays as it was.
  const size_t n = strnlen(text, SIZE + 1);
  if (n > SIZE) return false;
  std::memset(out.bytes, 0, SIZE);
  std::memcpy(out.bytes, text, n);
  return true;
}

PacketKey PacketKey::makeDefault() {
  PacketKey key;
  fromText(key, DEFAULT_TAG);
  return key;
}

// ---- PacketDigest ----

u32 PacketDigest::digestOf(const void* data, u32 n, const PacketKey& key, u32 algorithm) {
  if (algorithm != ALGORITHM_CRC32) return 0;
  if (n > MESSAGE_MAX) n = MESSAGE_MAX;
  // The CRC here starts from all ones and is not inverted at the end.
  u8 pad[PacketKey::SIZE];
  // The inner pass runs over the masked key first, and its CRC then carries on through the
  // message, so the same message under another key gives another digest.
  for (u32 i = 0; i < PacketKey::SIZE; ++i) pad[i] = key.bytes[i] ^ 0x36;
  u32 inner = calcCrc32(pad, sizeof pad, 0xffffffffu);
  if (n && data) inner = calcCrc32(data, n, inner);
  // The inner CRC goes in low byte first and 16 zero bytes follow. All 20 bytes are hashed, so the
  // block's size is part of the digest.
  u8 block[20] = {u8(inner), u8(inner >> 8), u8(inner >> 16), u8(inner >> 24)};
  // The last key byte counts as 0 in this pass. That matters for a key text of 64 characters,
  // since a shorter one has a zero there already.
  for (u32 i = 0; i < PacketKey::SIZE; ++i) pad[i] = (i == PacketKey::SIZE - 1 ? 0 : key.bytes[i]) ^ 0x5c;
  const u32 outer = calcCrc32(pad, sizeof pad, 0xffffffffu);
  return calcCrc32(block, sizeof block, outer);
}

u32 PacketDigest::compute(const void* data, u32 n, const PacketKey& key) {
  std::memset(mWords, 0, sizeof mWords);
  mWords[0] = digestOf(data, n, key, mAlgorithm);
  return mWords[0];
}

void PacketDigest::writeDigest(KxStream* stream) const {
  if (!stream) return;
  for (u32 i = 0; i < mWordCount; ++i) {
    const u32 w = mWords[i];
    const u8 bytes[4] = {u8(w >> 24), u8(w >> 16), u8(w >> 8), u8(w)};
    stream->write(bytes, 4);
  }
}

bool PacketDigest::readDigest(KxStream* stream) {
  std::memset(mWords, 0, sizeof mWords);
  // Clearing the position before reading makes a later verify fail if the read falls short.
  mDigestPosition = -1;
  if (!stream) return false;
  const u32 position = stream->getPosition();
  for (u32 i = 0; i < mWordCount; ++i) {
    u8 b[4];
    if (stream->read(b, 4) != 4) return false;
    mWords[i] = (u32(b[0]) << 24) | (u32(b[1]) << 16) | (u32(b[2]) << 8) | b[3];
  }
  mDigestPosition = s32(position);
  return true;
}

bool PacketDigest::verify(const void* data, u32 n, const PacketKey& key) const {
  // A longer message is refused here because digestOf would cut it to MESSAGE_MAX and leave the
  // rest unchecked.
  if (mDigestPosition < 0 || n > MESSAGE_MAX) return false;
  return digestOf(data, n, key, mAlgorithm) == mWords[0];
}

// ---- SectionId / SectionHeader ----

void SectionId::setKey(u32 value) {
  longForm = false;
  key = value;
  length = 0;
  std::memset(bytes, 0, sizeof bytes);
}

void SectionId::setId(const void* id, u32 n) {
  longForm = true;
  key = 0;
  std::memset(bytes, 0, sizeof bytes);
  // A null id must become length 0 before the loop below looks at its last byte. Cutting the zeros
  // makes ids with different padding equal: 1, 2, 0, 0 is stored as 1, 2 with length 2.
  if (!id) n = 0;
  if (n > ID_MAX) n = ID_MAX;
  const auto* from = static_cast<const u8*>(id);
  while (n && from[n - 1] == 0) --n;
  if (n) std::memcpy(bytes, from, n);
  // A reader refuses a length of 0: an all-zero id keeps one zero byte.
  length = u8(n ? n : 1);
}

bool SectionId::isSame(const SectionId& other) const {
  // A short key and a long id never match, whatever their values.
  if (longForm != other.longForm) return false;
  if (!longForm) return key == other.key;
  return length == other.length && std::memcmp(bytes, other.bytes, length) == 0;
}

u8 SectionHeader::getFlags() const {
  u8 flags = slot & FLAG_SLOT;
  if (sender.longForm) flags |= FLAG_LONG_SENDER;
  if (receiver.longForm) flags |= FLAG_LONG_RECEIVER;
  if (heardFromYou) flags |= FLAG_HEARD_FROM_YOU;
  // Lengths take nine bits, the ninth of them here. A primary length of 300 (0x12c) is sent as the
  // byte 0x2c plus FLAG_PRIMARY_HIGH.
  if (primaryLength & 0x100) flags |= FLAG_PRIMARY_HIGH;
  if (secondaryLength & 0x100) flags |= FLAG_SECONDARY_HIGH;
  return flags;
}

namespace {

void writeId(BitWriter& w, const SectionId& id) {
  if (!id.longForm) {
    w.writeU32(id.key);
    return;
  }
  w.writeU8(id.length);
  w.writeBytes(id.bytes, id.length);
}

bool readId(BitReader& r, SectionId& id, bool longForm) {
  if (!longForm) {
    id.setKey(r.readU32());
    return true;
  }
  const u8 n = r.readU8();
  // The length must be checked before readBytes fills the 64-byte array. A stream that runs short
  // is caught by the isError test at the end of SectionHeader::read.
  if (n == 0 || n > SectionId::ID_MAX) return false;
  id.longForm = true;
  id.key = 0;
  std::memset(id.bytes, 0, sizeof id.bytes);
  id.length = n;
  r.readBytes(id.bytes, n);
  return true;
}

}  // namespace

void SectionHeader::write(BitWriter& w) const {
  w.writeU8(getFlags());
  // The count is in the high half and the index in the low half: 3 hops at index 1 give 0x31.
  w.writeU8(u8((hopCount & 0x0f) << 4 | (hopIndex & 0x0f)));
  w.writeU8(u8(primaryLength));
  w.writeU8(u8(secondaryLength));
  w.writeU32(sequence);
  writeId(w, sender);
  writeId(w, receiver);
  w.writeBytes(hops, hopCount & 0x0f);
}

bool SectionHeader::read(BitReader& r) {
  const u8 flags = r.readU8();
  const u8 hop = r.readU8();
  const u8 primaryLow = r.readU8();
  const u8 secondaryLow = r.readU8();
  sequence = r.readU32();
  if (r.isError()) return false;
  slot = flags & FLAG_SLOT;
  heardFromYou = (flags & FLAG_HEARD_FROM_YOU) != 0;
  hopCount = hop >> 4;
  hopIndex = hop & 0x0f;
  primaryLength = u16(primaryLow | ((flags & FLAG_PRIMARY_HIGH) ? 0x100 : 0));
  secondaryLength = u16(secondaryLow | ((flags & FLAG_SECONDARY_HIGH) ? 0x100 : 0));
  if (!readId(r, sender, flags & FLAG_LONG_SENDER)) return false;
  if (!readId(r, receiver, flags & FLAG_LONG_RECEIVER)) return false;
  std::memset(hops, 0, sizeof hops);
  // hopCount came from four bits, so it is at most 15 and fits hops.
  r.readBytes(hops, hopCount);
  return !r.isError();
}

// ---- PacketWriter ----

PacketWriter::PacketWriter(u32 limit)
    : mLimit(limit < BUFFER_SIZE ? limit : BUFFER_SIZE),
      mPrimary(mPrimaryBuffer, BUFFER_SIZE, KxMemoryStream::READABLE | KxMemoryStream::WRITABLE),
      mSecondary(mSecondaryBuffer, BUFFER_SIZE, KxMemoryStream::READABLE | KxMemoryStream::WRITABLE) {
  // The digest's place.
  mPrimary.seek(DIGEST_SIZE, KxStream::ORIGIN_BEGIN);
}

void PacketWriter::mark() {
  // Section lengths are measured from these positions, so they must be taken behind the space left
  // for the header.
  mPrimaryMark = mPrimary.getPosition();
  mSecondaryMark = mSecondary.getPosition();
}

bool PacketWriter::beginSection(const SectionHeader& header) {
  // Sections do not nest: the open one must be ended first.
  if (mSectionStart >= 0) return false;
  const u32 size = header.getSize();
  if (s32(size) > getRemaining()) return false;
  const u32 start = mPrimary.getPosition();
  if (start + size > BUFFER_SIZE) return false;
  mSectionStart = s32(start);
  mSectionHeaderSize = size;
  mPrimary.seek(s32(start + size), KxStream::ORIGIN_BEGIN);
  mark();
  return true;
}

bool PacketWriter::endSection(SectionHeader& header) {
  if (mSectionStart < 0) return false;
  const u32 start = u32(mSectionStart);
  mSectionStart = -1;
  const u32 primary = primarySinceMark(), secondary = secondarySinceMark();
  // The header must still have the size reserved by beginSection. If an id or the hop count
  // changed in between, writing it would run into the data or leave a gap.
  if ((primary == 0 && secondary == 0) || primary > SectionHeader::LENGTH_MAX ||
      secondary > SectionHeader::LENGTH_MAX || header.getSize() != mSectionHeaderSize) {
    // Going back to the section's start lets the next section, or the padding, overwrite the
    // refused bytes.
    mPrimary.seek(s32(start), KxStream::ORIGIN_BEGIN);
    mark();
    return false;
  }
  header.primaryLength = u16(primary);
  header.secondaryLength = u16(secondary);
  const u32 end = mPrimary.getPosition();
  mPrimary.seek(s32(start), KxStream::ORIGIN_BEGIN);
  {
    BitWriter w(&mPrimary);
    header.write(w);
  }
  mPrimary.seek(s32(end), KxStream::ORIGIN_BEGIN);
  return true;
}

bool PacketWriter::finish(const PacketKey& key) {
  u32 length = mPrimary.getPosition();
  // The pad word is used low byte first: 21 bytes take its three lowest bytes and become 24.
  for (u32 i = 0; length % 8; ++i, ++length) {
    const u8 byte = u8(mPadWord >> (8 * (i % 4)));
    mPrimary.write(&byte, 1);
  }
  const u32 secondary = mSecondary.getPosition();
  if (secondary) {
    if (length + secondary > BUFFER_SIZE) return false;
    mPrimary.write(mSecondaryBuffer, secondary);
    length += secondary;
  }
  mLength = length;
  // The digest covers the padding too, so it is made after everything else is in place.
  const u32 digest = compute(mPrimaryBuffer + DIGEST_SIZE, length - DIGEST_SIZE, key);
  mPrimaryBuffer[0] = u8(digest >> 24);
  mPrimaryBuffer[1] = u8(digest >> 16);
  mPrimaryBuffer[2] = u8(digest >> 8);
  mPrimaryBuffer[3] = u8(digest);
  return length <= mLimit;
}

// ---- PacketReader ----

PacketReader::PacketReader(const void* data, u32 length)
    : mpData(static_cast<const u8*>(data)),
      mLength(data ? length : 0),
      // Read-only streams: the buffer is never written through them.
      mPrimary(const_cast<u8*>(mpData), mLength, KxMemoryStream::READABLE),
      mSecondary(const_cast<u8*>(mpData), mLength, KxMemoryStream::READABLE) {}

bool PacketReader::verify(const PacketKey& key) {
  mVerified = false;
  if (!mpData || mLength > PacketWriter::PACKET_MAX || mLength < PACKET_MIN) return false;
  mPrimary.seek(0, KxStream::ORIGIN_BEGIN);
  // This leaves the stream at offset 4, where the first section starts.
  if (!readDigest(&mPrimary)) return false;
  mVerified = PacketDigest::verify(mpData + DIGEST_SIZE, mLength - DIGEST_SIZE, key);
  return mVerified;
}

bool PacketReader::nextSection(SectionHeader& header, SectionData& data) {
  data = SectionData{};
  // A header needs at least 12 bytes, 8 fixed and 2 for each id, so a section cannot hide in the
  // last 7.
  if (!mVerified || mFailed || getRemaining() <= PACKET_MIN - 1) return false;
  BitReader r(&mPrimary);
  if (!header.read(r)) {
    mFailed = true;
    return false;
  }
  const u32 position = mPrimary.getPosition();
  if (u32(header.primaryLength) + header.secondaryLength > getRemaining()) {
    mFailed = true;
    return false;
  }
  // These pointers lead into the caller's datagram and last no longer than it does.
  data.primary = mpData + position;
  data.primaryLength = header.primaryLength;
  data.secondary = data.primary + header.primaryLength;
  data.secondaryLength = header.secondaryLength;
  mPrimary.seek(s32(position + header.primaryLength + header.secondaryLength), KxStream::ORIGIN_BEGIN);
  return true;
}

}  // namespace nNetwork
