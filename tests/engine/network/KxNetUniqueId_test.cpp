/*
 * Checks how KxNetUniqueId stores, compares, copies, scrambles and prints ids, and how
 * KxNetUniqueIdList collects them. The tests fill an id through setId or setIdText, which put the
 * kind in byte 0 and the value from byte 4 on, and then inspect the raw buffer or read the value
 * back. The kind decides which value sizes are taken, how two ids are matched and how the text
 * looks. The last test passes the stored bytes through two UDP sockets and compares the ids at
 * both ends. No state is shared between tests.
 */
#include "engine/network/KxNetUniqueId.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/network/NetworkUdpPeer.h"

namespace {

// Receives the 16 bytes of getId: wide at offset 0, first at 8 and second at 12, without padding,
// which is the layout setNumbers packs by hand.
struct Numbers {
  u64 wide;
  u32 first, second;
};

void setNumbers(KxNetUniqueId& id, u8 kind, u64 wide, u32 first, u32 second) {
  u8 bytes[16];
  std::memcpy(bytes, &wide, 8);
  std::memcpy(bytes + 8, &first, 4);
  std::memcpy(bytes + 12, &second, 4);
  // The numbers go in as the host holds them; for kinds 5 and 14 setId puts each of the three into
  // network order separately, not the 16 bytes as one block.
  id.setId(kind, bytes, 16);
}

TEST(KxNetUniqueId, NumbersAreStoredInNetworkByteOrder) {
  KxNetUniqueId id;
  setNumbers(id, 5, 0x0102030405060708ull, 0x11121314, 0x21222324);
  const u8* b = id.getBuffer();
  // Byte 0 is the kind, bytes 1-3 are zero, and the value follows as 8, 4 and 4 bytes, so 20 bytes
  // cover all that was set.
  EXPECT_EQ(std::vector<u8>(b, b + 20), (std::vector<u8>{5, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0x11, 0x12, 0x13, 0x14,
                                                         0x21, 0x22, 0x23, 0x24}));
  EXPECT_EQ(id.getDataLength(), 64u);
  Numbers back{};
  id.getId(&back, 16);
  EXPECT_EQ(back.wide, 0x0102030405060708ull);
  EXPECT_EQ(back.first, 0x11121314u);
  EXPECT_EQ(back.second, 0x21222324u);

  const u32 n = 0xa1b2c3d4;
  // The pointer b is still good here because setId writes into the same buffer. Kind 11 holds a
  // single 4-byte number.
  id.setId(11, &n, 4);
  EXPECT_EQ(std::vector<u8>(b, b + 8), (std::vector<u8>{11, 0, 0, 0, 0xa1, 0xb2, 0xc3, 0xd4}));
  u32 out = 0;
  id.getId(&out, 4);
  EXPECT_EQ(out, n);
}

TEST(KxNetUniqueId, ValuesOfTheWrongSizeStoreTheKindAlone) {
  struct Case {
    u8 kind;
    u32 length;
    bool stored;
  } cases[] = {{5, 8, false}, {5, 17, false}, {14, 16, true}, {11, 2, false}, {11, 4, true},
               {4, 10, false}, {3, 10, true}, {9, 60, true}};
  // The filler is not zero, so byte 4 shows whether the value went in: a refused value leaves it 0
  // in a fresh id.
  const std::vector<u8> value(60, 0x5a);
  for (const Case& c : cases) {
    KxNetUniqueId id;
    id.setId(c.kind, value.data(), c.length);
    EXPECT_EQ(id.getKind(), c.kind);
    EXPECT_EQ(id.getBuffer()[4] != 0, c.stored) << int(c.kind) << "/" << c.length;
    EXPECT_EQ(id.getDataLength(), 64u);
  }
  // A null value or a length outside 1-60 changes nothing.
  KxNetUniqueId id;
  id.setId(3, nullptr, 4);
  id.setId(3, value.data(), 0);
  id.setId(3, value.data(), 61);
  EXPECT_EQ(id.getKind(), 0);
  EXPECT_EQ(id.getDataLength(), 0u);
}

// For kind 5 equal non-zero second numbers match whatever the rest says, and so do equal non-zero
// first numbers. The wide number counts only when both first numbers are 0: {9, 1, 0} and {9, 2,
// 0} differ although both hold 9. Zeros alone match nothing.
TEST(KxNetUniqueId, SameIdRules) {
  struct Side {
    u64 wide;
    u32 first, second;
  };
  struct Case {
    const char* what;
    Side a, b;
    bool same;
  } cases[] = {
      {"first numbers equal", {1, 7, 0}, {2, 7, 9}, true},
      {"first numbers both 0, wide equal", {5, 0, 0}, {5, 0, 1}, true},
      {"first numbers both 0, second equal", {5, 0, 3}, {6, 0, 3}, true},
      {"all 0", {0, 0, 0}, {0, 0, 0}, false},
      {"first differ, second equal", {1, 1, 4}, {1, 2, 4}, true},
      {"first differ, wide equal", {9, 1, 0}, {9, 2, 0}, false},
      {"one first 0", {9, 0, 0}, {9, 2, 0}, false},
  };
  for (const Case& c : cases) {
    KxNetUniqueId a, b;
    setNumbers(a, 5, c.a.wide, c.a.first, c.a.second);
    setNumbers(b, 5, c.b.wide, c.b.first, c.b.second);
    EXPECT_EQ(a.isSameId(&b), c.same) << c.what;
  }
  KxNetUniqueId a, b;
  setNumbers(a, 5, 1, 7, 0);
  setNumbers(b, 14, 1, 7, 0);
  EXPECT_FALSE(a.isSameId(&b));  // kinds differ
  EXPECT_FALSE(a.isSameId(nullptr));
  a.setIdText(9, "player");
  b.setIdText(9, "player");
  EXPECT_TRUE(a.isSameId(&b));
  b.setIdText(9, "player2");
  EXPECT_FALSE(a.isSameId(&b));
  const u8 raw[4] = {1, 2, 3, 4};
  a.setId(2, raw, 4);
  b.setId(2, raw, 4);
  EXPECT_FALSE(a.isSameId(&b));  // kind 2 is never the same
  EXPECT_TRUE(a.equals(b));      // though its bytes are
  // Two fresh ids have equal (empty) contents, yet having no kind they name nobody and so do not
  // match.
  KxNetUniqueId none, none2;
  EXPECT_FALSE(none.isSameId(&none2));
}

TEST(KxNetUniqueId, TheListHoldsAHundredDistinctIds) {
  auto* list = new KxNetUniqueIdList;
  KxNetUniqueId id;
  for (u32 i = 0; i < 100; ++i) {
    // Position i holds the number i + 1, which is why out[2] must give 3 further down if the order
    // of adding is kept.
    const u32 n = i + 1;
    id.setId(11, &n, 4);
    list->add(id);
    list->add(id);  // already there
  }
  EXPECT_EQ(list->getCount(), 100);
  const u32 n = 101;
  id.setId(11, &n, 4);
  // The full list drops the newcomer and does not push out an older id.
  list->add(id);
  EXPECT_EQ(list->getCount(), 100);
  EXPECT_FALSE(list->contains(id));
  const u32 fifty = 50;
  id.setId(11, &fifty, 4);
  EXPECT_TRUE(list->contains(id));
  std::vector<KxNetUniqueId> out(3);
  EXPECT_EQ(list->copyAll(out.data(), 3), 3);
  u32 back = 0;
  out[2].getId(&back, 4);
  EXPECT_EQ(back, 3u);
  EXPECT_EQ(list->copyAll(nullptr, 3), 0);
  EXPECT_EQ(list->copyAll(out.data(), 0), 0);
  // With 100 ids the positions run from 0 to 99, so 100 is the first one past the end.
  EXPECT_EQ(list->getAt(100), nullptr);
  list->removeAll();
  EXPECT_EQ(list->getCount(), 0);
  // Kind 2 ids never match, so the same one goes in twice; an id of no kind not at all.
  const u8 raw[4] = {1, 2, 3, 4};
  id.setId(2, raw, 4);
  list->add(id);
  list->add(id);
  KxNetUniqueId empty;
  list->add(empty);
  EXPECT_EQ(list->getCount(), 2);
  delete list;
}

TEST(KxNetUniqueId, ChainsUndoAndStayInsideTheBuffer) {
  KxNetUniqueId id;
  const std::string text = "a chained scramble";
  id.setIdText(12, text.c_str());
  std::vector<u8> before(id.getBuffer(), id.getBuffer() + 64);
  // Works on bytes 4 to 33 and leaves the kind alone. Decoding needs the same key, start and count
  // to restore the bytes.
  const u8 k1 = id.encodeChain(0x5a, 4, 30);
  EXPECT_NE(std::vector<u8>(id.getBuffer(), id.getBuffer() + 64), before);
  const u8 k2 = id.decodeChain(0x5a, 4, 30);
  EXPECT_EQ(std::vector<u8>(id.getBuffer(), id.getBuffer() + 64), before);
  EXPECT_EQ(k1, k2);  // both end on the last scrambled byte
  // A count past the capacity works on the part inside it only.
  u8 small[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  u8 guard[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  KxNetUniqueId view;
  view.attach(small, 8);
  // Starting at 6 in 8 bytes, a count of 100 comes down to bytes 6 and 7.
  view.encodeChain(1, 6, 100);
  view.decodeChain(1, 6, 100);
  // A start past the end touches nothing; no decode follows, so a changed byte would show in the
  // comparison.
  view.encodeChain(1, 200, 5);
  EXPECT_EQ(std::vector<u8>(small, small + 8), (std::vector<u8>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(guard[0], 9);
  EXPECT_EQ(view.crc16(100), view.crc16(8));
}

TEST(KxNetUniqueId, Crc16IsCcittFalse) {
  u8 digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  KxNetUniqueId id;
  id.attach(digits, 9);
  // 0x29b1 is the usual check value of this CRC over the digits 1 to 9.
  EXPECT_EQ(id.crc16(9), 0x29b1);
  // Without bytes the result is the starting value, 0xffff; the null buffer below gives the same.
  EXPECT_EQ(id.crc16(0), 0xffff);
  KxNetUniqueId none;
  none.attach(nullptr, 0);
  EXPECT_EQ(none.crc16(4), 0xffff);
}

TEST(KxNetUniqueId, BufferCopies) {
  KxNetUniqueId a, b;
  const u8 raw[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // Copies return the number of bytes moved, 0 when there was nothing to move and -1 when refused.
  // A refused or empty copy leaves the earlier contents and length in place.
  EXPECT_EQ(a.copyFrom(raw, 10), 10);
  EXPECT_EQ(a.copyFrom(raw, 0), 0);  // the old length stays
  EXPECT_EQ(a.getDataLength(), 10u);
  EXPECT_EQ(a.copyFrom(nullptr, 4), -1);
  EXPECT_EQ(a.copyFrom(raw, 65), -1);
  u8 out[10];
  EXPECT_EQ(a.copyTo(out, 9), -1);
  EXPECT_EQ(a.copyTo(out, 10), 10);
  EXPECT_EQ(std::memcmp(out, raw, 10), 0);
  EXPECT_EQ(b.copyTo(out, 10), 0);
  EXPECT_FALSE(a.equals(b));
  EXPECT_EQ(b.assign(a), 10);
  EXPECT_TRUE(a.equals(b));
  KxNetUniqueId e1, e2;
  EXPECT_TRUE(e1.equals(e2));
  u8 storage[32];
  // From here e1 works directly on storage, so the array has to outlive its use, and the test can
  // see the writes in it.
  e1.setBuffer(storage, 32);
  EXPECT_EQ(e1.getBufferSize(), 32u);
  EXPECT_EQ(e1.copyFrom(raw, 10), 10);
  // Zeroes the bytes but keeps the length of 10.
  e1.clear();
  EXPECT_EQ(storage[0], 0);
  EXPECT_EQ(e1.getDataLength(), 10u);
  // An id needs its 64 bytes: a smaller buffer takes none.
  e1.setId(3, raw, 10);
  EXPECT_EQ(storage[0], 0);
  EXPECT_EQ(e1.getKind(), 0);
  // copyId: only ids of a valid kind, only into room enough.
  KxNetUniqueId src, dst;
  src.setId(1, raw, 10);
  KxNetUniqueId::copyId(&dst, &src);
  EXPECT_TRUE(dst.isSameId(&src));
  KxNetUniqueId::copyId(&e1, &src);  // 64 bytes do not fit 32
  EXPECT_EQ(e1.getKind(), 0);
  KxNetUniqueId bad;
  // copyFrom takes raw bytes without looking at the kind, so it can plant a kind that copyId then
  // turns down.
  const u8 kind30[1] = {30};
  bad.copyFrom(kind30, 1);
  KxNetUniqueId target;
  KxNetUniqueId::copyId(&target, &bad);
  EXPECT_EQ(target.getDataLength(), 0u);
  KxNetUniqueId::copyId(nullptr, &src);
}

TEST(KxNetUniqueId, IdsAsText) {
  struct Case {
    const char* what;
    u8 kind;
    std::vector<u8> value;
    std::string text;
  } cases[] = {
      {"kind 4: the kind alone", 4, {1, 2}, ""},
      {"kind 9: its text", 9, {'h', 'o', 's', 't'}, "host"},
      {"kind 23: its text", 23, std::vector<u8>(60, 'x'), std::string(60, 'x')},
      {"kind 3: eight bytes as a number", 3, {0x10, 0, 0, 0, 0, 0, 0, 0x20}, "2000000000000010"},
      {"kind 3: leading zeros left out", 3, {0xab}, "AB"},
  };
  for (const Case& c : cases) {
    KxNetUniqueId id;
    id.setId(c.kind, c.value.data(), u32(c.value.size()));
    char text[KxNetUniqueId::TEXT_SIZE];
    // The filler has no terminator, so the comparison depends on toText writing one, for the empty
    // text too.
    std::memset(text, '#', sizeof text);
    id.toText(text, sizeof text);
    EXPECT_EQ(std::string(text), c.text) << c.what;
  }
  KxNetUniqueId id;
  // Kind 11 keeps its leading zeros and prints 8 digits, unlike kind 3, which prints 0xab as AB.
  const u32 n = 0x00c0ffee;
  id.setId(11, &n, 4);
  char text[KxNetUniqueId::TEXT_SIZE];
  id.toText(text, sizeof text);
  EXPECT_STREQ(text, "00C0FFEE");
  setNumbers(id, 14, 0x0123456789abcdefull, 0xfedcba98, 0x76543210);
  id.toText(text, sizeof text);
  EXPECT_STREQ(text, "0123456789ABCDEFFEDCBA9876543210");
  // Room for 8 digits and the terminator.
  char small[9];
  id.toText(small, sizeof small);
  EXPECT_STREQ(small, "01234567");  // cut to the destination
  std::memset(text, '#', sizeof text);
  id.toText(text, sizeof text, false);
  EXPECT_EQ(text[0], '#');
  id.toText(nullptr, 65);
}

// Ids of kinds 5 and 23 go as bytes through a UDP socket to a second one and
// name the same user there.
TEST(KxNetUniqueId, IdsSentOverUdpAreTheSameId) {
  kxnettest::UdpPeer a, b;
  ASSERT_TRUE(a.isOpen() && b.isOpen());
  KxNetUniqueId device, player;
  setNumbers(device, 5, 0x1122334455667788ull, 0x99aabbcc, 0xddeeff00);
  player.setIdText(23, "player of peer a");
  for (KxNetUniqueId* id : {&device, &player}) {
    std::vector<u8> bytes(64);
    ASSERT_EQ(id->copyTo(bytes.data(), 64), 64);
    ASSERT_TRUE(a.sendTo(b, bytes));
    const std::vector<u8> in = b.receive();
    ASSERT_EQ(in.size(), 64u);
    KxNetUniqueId got;
    // The bytes are already in network order, so they are copied as they are; passing them through
    // setId would convert the numbers again.
    ASSERT_EQ(got.copyFrom(in.data(), u32(in.size())), 64);
    EXPECT_TRUE(got.isSameId(id));
    EXPECT_TRUE(id->isSameId(&got));
  }
}

}  // namespace
