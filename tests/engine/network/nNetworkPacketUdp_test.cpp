// Two peers on UDP loopback sockets exchange signed datagrams of several
// sections; a byte changed on the way makes the receiver ignore the datagram.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/network/nNetworkPacket.h"
#include "engine/network/nNetworkSectionEntry.h"
#include "engine/network/sNetwork.h"
#include "tests/engine/network/NetworkPacketFixture.h"
#include "tests/engine/network/NetworkUdpPeer.h"
#include "tools/builders/SectionDataBuilder.h"

namespace {

using namespace nNetwork;
using kxnettest::UdpPeer;

struct Received {
  bool accepted = false;
  std::vector<u8> slots;
  std::vector<std::vector<u8>> bodies;  // every entry's body, in order
};

// What a receiving transport does with one datagram: verify, then hand each
// section to the reader of the protocol kind its slot holds (0 standard,
// 1 broadcast, 2 minimum).
Received take(const std::vector<u8>& datagram, const PacketKey& key) {
  Received out;
  PacketReader reader(datagram.data(), u32(datagram.size()));
  if (!reader.verify(key)) return out;
  out.accepted = true;
  SectionHeader h;
  SectionData d;
  while (reader.nextSection(h, d)) {
    out.slots.push_back(h.slot);
    SectionEntry e;
    if (h.slot == 0) {
      StandardEntryReader r(d.primary, d.primaryLength);
      StandardSectionHead head;
      if (!r.readHead(head)) continue;
      while (r.next(e)) out.bodies.emplace_back(e.body, e.body + e.bodyLength);
    } else if (h.slot == 1) {
      BroadcastEntryReader r(d.primary, d.primaryLength);
      while (r.next(e)) out.bodies.emplace_back(e.body, e.body + e.bodyLength);
    } else if (h.slot == 2) {
      MinimumEntryReader r(d.primary, d.primaryLength);
      if (r.read(e)) out.bodies.emplace_back(e.body, e.body + e.bodyLength);
    }
  }
  return out;
}

std::vector<u8> text(const char* s) { return std::vector<u8>(s, s + std::strlen(s)); }

std::vector<kxnettest::TestSection> sectionsSaying(const char* a, const char* b, const char* c) {
  kxtest::StandardSectionBuilder standard;
  standard.entries = {{0x30, std::nullopt, text(a)}, {0x31, std::nullopt, text(b)}};
  kxtest::BroadcastSectionBuilder broadcast;
  broadcast.entries = {{0x02, std::nullopt, text(b)}, {0x03, std::nullopt, text(c)}};
  return {{0, standard.build()}, {1, broadcast.build()}, {2, kxtest::buildMinimumSection({0x04, {}, text(c)})}};
}

TEST(nNetworkPacketUdp, TwoPeersExchangeSignedDatagrams) {
  sNetwork network;
  const PacketKey key = network.getPacketKey();
  UdpPeer a, b;
  ASSERT_TRUE(a.isOpen() && b.isOpen());

  const std::vector<u8> toB = kxnettest::writePacket(sectionsSaying("hello", "from", "a"), key, 0x0badcafe);
  const std::vector<u8> toA = kxnettest::writePacket(sectionsSaying("answer", "of", "peer b"), key, 0x13579bdf);
  ASSERT_FALSE(toB.empty());
  ASSERT_FALSE(toA.empty());
  EXPECT_EQ(toB.size() % 8, 0u);

  ASSERT_TRUE(a.sendTo(b, toB));
  const Received atB = take(b.receive(), key);
  ASSERT_TRUE(atB.accepted);
  EXPECT_EQ(atB.slots, (std::vector<u8>{0, 1, 2}));
  EXPECT_EQ(atB.bodies, (std::vector<std::vector<u8>>{text("hello"), text("from"), text("from"), text("a"), text("a")}));

  ASSERT_TRUE(b.sendTo(a, toA));
  const Received atA = take(a.receive(), key);
  ASSERT_TRUE(atA.accepted);
  EXPECT_EQ(atA.bodies.front(), text("answer"));
  EXPECT_EQ(atA.bodies.back(), text("peer b"));

  // A byte changed on the way, in the digest, a header, a body or the padding:
  // the datagram is ignored whole, and the next good one still arrives.
  for (int at : {1, 6, 24, int(toB.size()) - 1}) {
    ASSERT_TRUE(a.sendTo(b, toB, at));
    const std::vector<u8> damaged = b.receive();
    ASSERT_EQ(damaged.size(), toB.size());
    const Received ignored = take(damaged, key);
    EXPECT_FALSE(ignored.accepted) << at;
    EXPECT_TRUE(ignored.slots.empty());
    EXPECT_TRUE(ignored.bodies.empty());
  }
  ASSERT_TRUE(a.sendTo(b, toB));
  EXPECT_TRUE(take(b.receive(), key).accepted);
}

}  // namespace
