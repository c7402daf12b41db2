/*
 * Checks the datagram format in both directions: bytes are signed, padded, split into sections and
 * read back, then broken on purpose to see where reading stops. PacketWriter signs through finish,
 * and PacketReader must pass verify before nextSection yields a section. Datagrams the writer
 * cannot make are put together by hand with rawDatagram and shortHeader, then signed, so that a
 * refusal comes from the malformed field and not from the digest. The last tests go one level
 * down, to the entry readers, where a false return can mean a normal end or damage and isFailed
 * tells the two apart.
 */
#include "engine/network/nNetworkPacket.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "engine/network/nNetworkSectionEntry.h"
#include "tests/engine/network/NetworkPacketFixture.h"
#include "tools/builders/SectionDataBuilder.h"

namespace {

using namespace nNetwork;
using kxnettest::TestSection;
using kxnettest::writePacket;

const PacketKey kKey = PacketKey::makeDefault();

// Makes test data that needs no stored copy: the same length and seed give the same bytes again.
// Steps of 3 wrap at 256, so bytesOf(4, 250) is 250, 253, 0, 3.
std::vector<u8> bytesOf(u32 n, u8 seed) {
  std::vector<u8> v(n);
  for (u32 i = 0; i < n; ++i) v[i] = u8(seed + i * 3);
  return v;
}

// The standard CRC-32 of zlib, complemented, is this system's CRC.
u32 referenceDigest(const std::vector<u8>& message, const PacketKey& key) {
  // The inner pass hashes the 64 key bytes, each XORed with 0x36, followed by the message. zlib
  // inverts its result before returning it, so the ~ takes that last step back.
  std::vector<u8> inner(64);
  for (u32 i = 0; i < 64; ++i) inner[i] = key.bytes[i] ^ 0x36;
  inner.insert(inner.end(), message.begin(), message.end());
  const u32 in = ~u32(crc32(0, inner.data(), uInt(inner.size())));
  // The outer block is 64 key bytes plus 20 bytes for the inner result. The CRC fills the first
  // four of those, lowest byte first, and the 16 zeros behind it are hashed as well, so a shorter
  // block would give another digest.
  std::vector<u8> outer(84, 0);
  // The loop ends at index 62; byte 63 gets plain 0x5c, as if the last key byte were zero. Running
  // it to 64 would make the reference disagree for a key that uses all 64 bytes.
  for (u32 i = 0; i < 63; ++i) outer[i] = key.bytes[i] ^ 0x5c;
  outer[63] = 0x5c;
  outer[64] = u8(in);
  outer[65] = u8(in >> 8);
  outer[66] = u8(in >> 16);
  outer[67] = u8(in >> 24);
  return ~u32(crc32(0, outer.data(), uInt(outer.size())));
}

// Signs any bytes as a datagram: the digest over everything after offset 4.
void sign(std::vector<u8>& datagram, const PacketKey& key = kKey) {
  // The datagram must already hold at least four bytes, because size() - 4 would wrap below that.
  // Padding has to be in place first, since it is part of what is hashed. The digest is stored
  // highest byte first, unlike the inner CRC in referenceDigest.
  const u32 d = PacketDigest::digestOf(datagram.data() + 4, u32(datagram.size() - 4), key);
  datagram[0] = u8(d >> 24);
  datagram[1] = u8(d >> 16);
  datagram[2] = u8(d >> 8);
  datagram[3] = u8(d);
}

TEST(nNetworkPacket, TheDefaultKeyIsANineCharacterTagAndZeros) {
  EXPECT_EQ(std::strlen(PacketKey::DEFAULT_TAG), 9u);
  EXPECT_EQ(std::memcmp(kKey.bytes, PacketKey::DEFAULT_TAG, 9), 0);
  for (u32 i = 9; i < 64; ++i) EXPECT_EQ(kKey.bytes[i], 0) << i;
  PacketKey k;
  EXPECT_FALSE(PacketKey::fromText(k, nullptr));
  EXPECT_FALSE(PacketKey::fromText(k, std::string(65, 'a').c_str()));
  EXPECT_TRUE(PacketKey::fromText(k, std::string(64, 'a').c_str()));
  EXPECT_EQ(k.bytes[63], 'a');
}

TEST(nNetworkPacket, TheDigestIsAnHmacOverCrc32) {
  for (u32 n : {0u, 1u, 12u, 508u}) {
    const std::vector<u8> message = bytesOf(n, u8(n));
    EXPECT_EQ(PacketDigest::digestOf(message.data(), n, kKey), referenceDigest(message, kKey)) << n;
  }
  // The 64th key byte does not reach the outer pass; it does reach the inner one.
  PacketKey a = kKey, b = kKey;
  b.bytes[63] = 1;
  const std::vector<u8> m = bytesOf(20, 1);
  EXPECT_NE(PacketDigest::digestOf(m.data(), 20, a), PacketDigest::digestOf(m.data(), 20, b));
  EXPECT_EQ(PacketDigest::digestOf(m.data(), 20, a, 2), 0u);  // another algorithm: all zero
}

TEST(nNetworkPacket, SectionsArePaddedToAMultipleOfEightWithThePadWord) {
  // The packet length is 4 digest bytes plus the section bytes, rounded up to 8: 13 gives 17 and
  // then 24, while 12 gives exactly 16 and gets no padding. Even an empty packet grows from 4 to
  // 8.
  struct Case {
    u32 sectionBytes, packetLength;
  } cases[] = {{13, 24}, {12, 16}, {4, 8}, {0, 8}, {20, 24}, {21, 32}};
  for (const Case& c : cases) {
    PacketWriter w;
    w.setPadWord(0xa1b2c3d4);
    const std::vector<u8> data = bytesOf(c.sectionBytes, 5);
    w.getPrimaryStream()->write(data.data(), c.sectionBytes);
    ASSERT_TRUE(w.finish(kKey));
    ASSERT_EQ(w.getLength(), c.packetLength) << c.sectionBytes;
    const u8* p = w.getData();
    EXPECT_EQ(std::vector<u8>(p + 4, p + 4 + c.sectionBytes), data);
    // Padding repeats the pad word lowest byte first, counted from the first padding byte and not
    // from the packet start. After 13 section bytes the seven are d4 c3 b2 a1 d4 c3 b2.
    for (u32 i = 0; 4 + c.sectionBytes + i < c.packetLength; ++i)
      EXPECT_EQ(p[4 + c.sectionBytes + i], u8(0xa1b2c3d4u >> (8 * (i % 4)))) << i;
    const u32 digest = (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | p[3];
    EXPECT_EQ(digest, referenceDigest(std::vector<u8>(p + 4, p + c.packetLength), kKey));
  }
}

TEST(nNetworkPacket, AnyChangedByteFailsTheDigest) {
  const std::vector<u8> packet = writePacket({{0, bytesOf(13, 1)}}, kKey, 0x5555aaaa);
  ASSERT_EQ(packet.size(), 40u);  // 4 + a 16-byte header + 13 + 7 padding
  {
    PacketReader r(packet.data(), u32(packet.size()));
    EXPECT_TRUE(r.verify(kKey));
  }
  for (size_t i = 0; i < packet.size(); ++i) {
    for (u8 flip : {u8(0x01), u8(0x80), u8(0xff)}) {
      std::vector<u8> bad = packet;
      bad[i] ^= flip;
      PacketReader r(bad.data(), u32(bad.size()));
      EXPECT_FALSE(r.verify(kKey)) << i;
      SectionHeader h;
      SectionData d;
      EXPECT_FALSE(r.nextSection(h, d));  // nothing of it is walked
    }
  }
  // Another pad word alone changes the digest.
  const std::vector<u8> other = writePacket({{0, bytesOf(13, 1)}}, kKey, 0x5555aaab);
  EXPECT_NE(std::memcmp(other.data(), packet.data(), 4), 0);
  PacketKey wrong = kKey;
  wrong.bytes[0] ^= 1;
  PacketReader r(packet.data(), u32(packet.size()));
  EXPECT_FALSE(r.verify(wrong));
}

TEST(nNetworkPacket, DatagramsAbove512OrBelow8AreRefusedUnread) {
  for (u32 n : {0u, 4u, 7u, 513u, 520u, 1024u}) {
    // sign needs four bytes to write into, so the buffer is never shorter, while the reader is
    // still told the real n. Each buffer carries a right digest, which leaves the length as the
    // only reason to refuse it.
    std::vector<u8> datagram(n < 4 ? 4 : n, 0);
    sign(datagram);
    PacketReader r(datagram.data(), n);
    EXPECT_FALSE(r.verify(kKey)) << n;
  }
  for (u32 n : {8u, 512u}) {
    std::vector<u8> datagram(n, 0);
    sign(datagram);
    PacketReader r(datagram.data(), n);
    EXPECT_TRUE(r.verify(kKey)) << n;
  }
  PacketReader none(nullptr, 16);
  EXPECT_FALSE(none.verify(kKey));
}

TEST(nNetworkPacket, HeaderSizesFollowTheIdFormsAndHops) {
  // Eight fixed bytes, then each id, then one byte per hop. A short id takes 4 bytes and a long
  // one its length plus 1, so {0, 10, 3} is 8 + 4 + 11 + 3 = 26.
  struct Case {
    u32 senderId, receiverId, hops, size;
  } cases[] = {
      {0, 0, 0, 16},   // short sender and receiver
      {64, 0, 0, 77},  // a 64-byte long sender id
      {1, 0, 0, 14},
      {0, 10, 3, 26},
      {64, 64, 15, 8 + 65 + 65 + 15},
  };
  for (const Case& c : cases) {
    SectionHeader h;
    h.slot = 3;
    h.heardFromYou = true;
    h.sequence = 0xdeadbeef;
    h.hopCount = u8(c.hops);
    h.hopIndex = 1;
    for (u32 i = 0; i < c.hops; ++i) h.hops[i] = u8(i + 1);
    // None of these ids ends in a zero byte, so setId keeps the full length and the expected sizes
    // hold; a seed whose pattern ended in zero would shorten the header.
    const std::vector<u8> sid = bytesOf(c.senderId, 1), rid = bytesOf(c.receiverId, 2);
    if (c.senderId) h.sender.setId(sid.data(), c.senderId);
    else h.sender.setKey(0x01020304);
    if (c.receiverId) h.receiver.setId(rid.data(), c.receiverId);
    else h.receiver.setKey(0x0a0b0c0d);
    h.primaryLength = 300;
    EXPECT_EQ(h.getSize(), c.size);
    std::vector<u8> buffer(256);
    KxMemoryStream out(buffer.data(), 256, KxMemoryStream::WRITABLE);
    {
      BitWriter w(&out);
      h.write(w);
    }
    ASSERT_EQ(out.getPosition(), c.size);
    EXPECT_EQ(buffer[0] & 0x47, 0x43);  // slot 3 and the ninth length bit
    KxMemoryStream in(buffer.data(), c.size, KxMemoryStream::READABLE);
    BitReader r(&in);
    SectionHeader back;
    ASSERT_TRUE(back.read(r));
    EXPECT_EQ(back.slot, 3);
    EXPECT_TRUE(back.heardFromYou);
    EXPECT_EQ(back.sequence, 0xdeadbeefu);
    EXPECT_EQ(back.primaryLength, 300);
    EXPECT_EQ(back.hopCount, c.hops);
    EXPECT_EQ(back.hopIndex, 1);
    EXPECT_TRUE(back.sender.isSame(h.sender));
    EXPECT_TRUE(back.receiver.isSame(h.receiver));
    EXPECT_EQ(std::memcmp(back.hops, h.hops, c.hops), 0);
  }
}

TEST(nNetworkPacket, LongIdsLoseTheirTrailingZeros) {
  std::vector<u8> id(64, 0);
  id[0] = 7;
  id[40] = 9;
  SectionId s;
  s.setId(id.data(), 64);
  EXPECT_EQ(s.length, 41);
  EXPECT_EQ(s.getSize(), 42u);
  std::vector<u8> zeros(16, 0);
  s.setId(zeros.data(), 16);
  EXPECT_EQ(s.length, 1);  // a reader refuses length 0
  s.setId(id.data(), 200);
  EXPECT_EQ(s.length, 41);
}

// A section header written by hand, for lengths the writer never makes.
std::vector<u8> rawDatagram(const std::vector<u8>& sections, u32 padTo = 8) {
  std::vector<u8> d = {0, 0, 0, 0};
  d.insert(d.end(), sections.begin(), sections.end());
  while (d.size() % padTo) d.push_back(0x77);
  sign(d);
  return d;
}

// Builds the 16-byte form with two short ids. Flag 0x40 is the primary length's ninth bit, 0x80
// the secondary's, and 0x08 announces a long sender id, for which these fixed id bytes would no
// longer fit. A caller sets the secondary length itself, in byte 3.
std::vector<u8> shortHeader(u8 flags, u8 primaryLow, u32 sequence = 1) {
  return {flags, 0x00, primaryLow, 0x00, u8(sequence >> 24), u8(sequence >> 16), u8(sequence >> 8), u8(sequence),
          1, 2, 3, 4, 5, 6, 7, 8};
}

TEST(nNetworkPacket, BadLongIdLengthsStopTheWalk) {
  for (u8 length : {u8(0), u8(65), u8(200), u8(255)}) {
    std::vector<u8> sections = shortHeader(0x00, 2);
    sections.insert(sections.end(), {0xaa, 0xbb});
    // Second section: a long sender of the given length.
    const std::vector<u8> second = {0x08, 0x00, 0x01, 0x00, 0, 0, 0, 2, length};
    sections.insert(sections.end(), second.begin(), second.end());
    // With 80 more bytes behind it, a 65-byte id would still fit in the datagram, so length 65 is
    // refused for being over 64 and not for running out of data. Length 0 is refused at the other
    // end of the range.
    sections.resize(sections.size() + 80, 0x11);
    const std::vector<u8> d = rawDatagram(sections);
    PacketReader r(d.data(), u32(d.size()));
    ASSERT_TRUE(r.verify(kKey));
    SectionHeader h;
    SectionData data;
    ASSERT_TRUE(r.nextSection(h, data));
    EXPECT_EQ(data.primaryLength, 2u);
    EXPECT_EQ(data.primary[0], 0xaa);
    EXPECT_FALSE(r.nextSection(h, data)) << int(length);
    EXPECT_TRUE(r.isFailed());
    EXPECT_FALSE(r.nextSection(h, data));
  }
}

TEST(nNetworkPacket, SectionDataAreBoundedByTheirOwnLength) {
  struct Case {
    const char* what;
    u8 flags, primaryLow, secondaryLow;
    bool fits;
  } cases[] = {
      {"fits", 0x00, 6, 0, true},
      {"primary past the end", 0x00, 60, 0, false},
      {"ninth bit past the end", 0x40, 6, 0, false},
      {"secondary past the end", 0x80, 6, 0, false},
      {"secondary within", 0x00, 2, 4, true},
  };
  for (const Case& c : cases) {
    // Each datagram is 4 + 16 + 6 bytes, padded from 26 to 32, so 12 bytes follow the header. Flag
    // 0x40 turns a length of 6 into 262, and 0x80 makes the secondary length 256; neither fits.
    std::vector<u8> sections = shortHeader(c.flags, c.primaryLow);
    sections[3] = c.secondaryLow;
    sections.insert(sections.end(), {1, 2, 3, 4, 5, 6});
    const std::vector<u8> d = rawDatagram(sections);
    ASSERT_EQ(d.size(), 32u);
    PacketReader r(d.data(), u32(d.size()));
    ASSERT_TRUE(r.verify(kKey));
    SectionHeader h;
    SectionData data;
    EXPECT_EQ(r.nextSection(h, data), c.fits) << c.what;
    EXPECT_EQ(r.isFailed(), !c.fits) << c.what;
    if (c.fits) {
      EXPECT_EQ(data.primaryLength, c.primaryLow);
      EXPECT_EQ(data.secondaryLength, c.secondaryLow);
      EXPECT_EQ(data.primary[0], 1);
      EXPECT_EQ(data.secondary, data.primary + c.primaryLow);
      // Six padding bytes are left: not a section.
      EXPECT_EQ(r.getRemaining(), 6u);
      EXPECT_FALSE(r.nextSection(h, data));
      EXPECT_FALSE(r.isFailed());
    }
  }
}

TEST(nNetworkPacket, WrittenSectionsWalkBackInOrder) {
  const std::vector<TestSection> sections = {
      {0, bytesOf(30, 1), 0xaaaa0001, 0xbbbb0001},
      {3, bytesOf(1, 2), 0xaaaa0002, 0xbbbb0002},
      {1, {}, 0, 0},  // empty: costs nothing
      {2, bytesOf(300, 3), 0xaaaa0003, 0xbbbb0003},
  };
  const std::vector<u8> packet = writePacket(sections, kKey, 0x01020304, 7);
  // Three headers and 331 data bytes make 383 with the digest, and one padding byte brings it to
  // 384. The empty section adds neither a header nor a sequence number, so the others are numbered
  // 7, 8 and 9.
  ASSERT_EQ(packet.size(), 4u + 16 * 3 + 30 + 1 + 300 + 1);
  PacketReader r(packet.data(), u32(packet.size()));
  ASSERT_TRUE(r.verify(kKey));
  u32 expectedSequence = 7;
  for (const TestSection& s : sections) {
    if (s.data.empty()) continue;
    SectionHeader h;
    SectionData d;
    ASSERT_TRUE(r.nextSection(h, d));
    EXPECT_EQ(h.slot, s.slot);
    EXPECT_EQ(h.sequence, expectedSequence++);
    EXPECT_EQ(h.sender.key, s.senderKey);
    EXPECT_EQ(h.receiver.key, s.receiverKey);
    EXPECT_EQ(std::vector<u8>(d.primary, d.primary + d.primaryLength), s.data);
    EXPECT_EQ(d.secondaryLength, 0u);
  }
  SectionHeader h;
  SectionData d;
  EXPECT_FALSE(r.nextSection(h, d));
  EXPECT_FALSE(r.isFailed());
}

TEST(nNetworkPacket, TheWriterKeepsSectionsInsideItsLimit) {
  PacketWriter w(64);
  SectionHeader h;
  h.sender.setKey(1);
  h.receiver.setKey(2);
  // Room is held back for the 4 digest bytes and up to 7 of padding, which leaves 53 of 64.
  EXPECT_EQ(w.getRemaining(), 64 - 4 - 7);
  const u32 start = w.getPrimaryStream()->getPosition();
  ASSERT_TRUE(w.beginSection(h));
  EXPECT_FALSE(w.beginSection(h));  // one section at a time
  EXPECT_FALSE(w.endSection(h));    // no data: nothing written
  EXPECT_EQ(w.getPrimaryStream()->getPosition(), start);
  // A header bigger than the room left is not begun.
  SectionHeader big = h;
  std::vector<u8> id(64, 1);
  big.sender.setId(id.data(), 64);
  EXPECT_FALSE(w.beginSection(big));
  // Sections of more than 511 bytes cannot be described and are taken out.
  PacketWriter large;
  ASSERT_TRUE(large.beginSection(h));
  const std::vector<u8> data = bytesOf(512, 1);
  large.getPrimaryStream()->write(data.data(), 512);
  EXPECT_FALSE(large.endSection(h));
  EXPECT_EQ(large.getPrimaryStream()->getPosition(), 4u);
  // A packet that passes its limit is not to be sent.
  PacketWriter over(32);
  over.getPrimaryStream()->write(data.data(), 40);
  EXPECT_FALSE(over.finish(kKey));
}

// ---- the entries of each protocol kind ----

TEST(nNetworkSectionEntry, StandardEntriesWithEveryKindOfLengthCode) {
  using kxtest::StandardSectionBuilder;
  StandardSectionBuilder b;
  b.firstSequence = 0x1234;
  b.acknowledgement = 0x0102;
  b.acknowledgementDelay = 9;
  b.entries = {
      {0x31, std::nullopt, bytesOf(192, 1)},
      {0x12, 200, {}},  // invalid: skipped without a body
      StandardSectionBuilder::valueEntry(0x33, 255, 0xcafebabe),
      StandardSectionBuilder::valueEntry(0x34, 254, 1000),
      {0x05, std::nullopt, {}},
  };
  const std::vector<u8> data = b.build();
  StandardEntryReader r(data.data(), u32(data.size()));
  StandardSectionHead head;
  ASSERT_TRUE(r.readHead(head));
  EXPECT_EQ(head.firstSequence, 0x1234);
  EXPECT_EQ(head.acknowledgement, 0x0102);
  EXPECT_EQ(head.acknowledgementDelay, 9);
  ASSERT_EQ(head.entryCount, 5);
  SectionEntry e;
  ASSERT_TRUE(r.next(e));
  EXPECT_EQ(e.getCallbackIndex(), 1);
  EXPECT_EQ(std::vector<u8>(e.body, e.body + e.bodyLength), bytesOf(192, 1));
  ASSERT_TRUE(r.next(e));
  EXPECT_TRUE(e.isInvalid());
  EXPECT_EQ(e.bodyLength, 0u);
  ASSERT_TRUE(r.next(e));  // the byte after code 200 is the next entry's flags
  EXPECT_EQ(e.flags, 0x33);
  EXPECT_EQ(e.value, 0xcafebabeu);
  ASSERT_TRUE(r.next(e));
  EXPECT_EQ(e.lengthCode, 254);
  EXPECT_EQ(e.value, 1000u);
  ASSERT_TRUE(r.next(e));
  EXPECT_EQ(e.bodyLength, 0u);
  EXPECT_FALSE(r.next(e));
  EXPECT_FALSE(r.isFailed());
}

TEST(nNetworkSectionEntry, StandardEntriesThatPassTheSectionFail) {
  using kxtest::StandardSectionBuilder;
  struct Case {
    const char* what;
    StandardSectionBuilder b;
    u32 goodEntries;
  };
  StandardSectionBuilder longBody;
  longBody.entries = {{0x10, 10, bytesOf(4, 1)}};
  StandardSectionBuilder moreCounted;
  moreCounted.entries = {{0x10, std::nullopt, bytesOf(3, 1)}};
  moreCounted.countField = 3;
  StandardSectionBuilder shortTag;
  shortTag.entries = {{0x10, 255, {1, 2}}};
  Case cases[] = {{"body past the end", longBody, 0},
                  {"more entries counted than there are", moreCounted, 1},
                  {"tag body cut", shortTag, 0}};
  for (const Case& c : cases) {
    const std::vector<u8> data = c.b.build();
    StandardEntryReader r(data.data(), u32(data.size()));
    StandardSectionHead head;
    ASSERT_TRUE(r.readHead(head));
    SectionEntry e;
    // Entries before the damage are still returned, so a caller that must act on all or nothing
    // has to walk to the end and ask isFailed first.
    u32 good = 0;
    while (r.next(e)) ++good;
    EXPECT_EQ(good, c.goodEntries) << c.what;
    EXPECT_TRUE(r.isFailed()) << c.what;
  }
  // The head takes six bytes: two for the first sequence, two for the acknowledgement, one for its
  // delay and one for the entry count.
  const u8 cut[5] = {0, 1, 0, 0, 0};
  StandardEntryReader r(cut, 5);
  StandardSectionHead head;
  EXPECT_FALSE(r.readHead(head));
}

TEST(nNetworkSectionEntry, BroadcastAndMinimumEntries) {
  kxtest::BroadcastSectionBuilder b;
  // 255 is the longest body a one-byte length can give here, past the 192 limit of standard
  // entries; the empty body shows that length 0 does not end the walk.
  b.entries = {{0x02, std::nullopt, bytesOf(255, 1)}, {0x03, std::nullopt, {}}, {0x04, std::nullopt, {9}}};
  std::vector<u8> data = b.build();
  data.push_back(0xee);  // after the last entry: not read
  BroadcastEntryReader r(data.data(), u32(data.size()));
  SectionEntry e;
  std::vector<u32> lengths;
  while (r.next(e)) lengths.push_back(e.bodyLength);
  EXPECT_EQ(lengths, (std::vector<u32>{255, 0, 1}));
  EXPECT_EQ(e.getCallbackIndex(), 0);  // cleared when the walk ended
  EXPECT_FALSE(r.isFailed());

  // A broadcast section has no entry count, so the mark on the last entry is the only proper end.
  // The three entries are still returned, and the failure shows only afterwards.
  b.markLast = false;
  data = b.build();
  BroadcastEntryReader unmarked(data.data(), u32(data.size()));
  u32 count = 0;
  while (unmarked.next(e)) ++count;
  EXPECT_EQ(count, 3u);
  EXPECT_TRUE(unmarked.isFailed());  // the batch ended without its last entry

  data = kxtest::buildMinimumSection({0x07, std::nullopt, bytesOf(20, 3)});
  MinimumEntryReader m(data.data(), u32(data.size()));
  ASSERT_TRUE(m.read(e));
  EXPECT_EQ(e.getCallbackIndex(), 7);
  EXPECT_EQ(std::vector<u8>(e.body, e.body + e.bodyLength), bytesOf(20, 3));
  data = kxtest::buildMinimumSection({0x07, 30, bytesOf(20, 3)});
  MinimumEntryReader cut(data.data(), u32(data.size()));
  EXPECT_FALSE(cut.read(e));
  EXPECT_TRUE(cut.isFailed());
}

}  // namespace
