// Two ends, each with the two standard protocols a session installs,
// exchange real packets over UDP loopback sockets through a link that loses,
// duplicates, reorders and damages datagrams, on the manual library clock. A
// small stand-in for the transport numbers the sections, drops stale ones
// and hands the rest to the protocol in the named slot.
#include <gtest/gtest.h>

#include <memory>

#include "engine/network/nNetworkProtocol.h"
#include "tests/engine/network/NetworkProtocolFixture.h"
#include "tests/engine/network/NetworkUdpPeer.h"
#include "tests/support/KxFaultLink.h"

namespace {

using kxnettest::ManualNetClock;
using kxnettest::pattern;

constexpr u32 RELIABLE = 1, UNRELIABLE = 2;

struct End {
  explicit End(u32 seed, const kxtest::FaultSettings& faults)
      : link(faults, [this](const std::vector<u8>& d) { socket.sendTo(*mpTo, d); }) {
    session.setup();
    session.getRandom().setSeed(seed);
    protocols[0] = new nNetwork::ProtocolStandard(false, 1);
    protocols[3] = new nNetwork::ProtocolStandard(true, 0);
    for (nNetwork::Protocol* p : protocols)
      if (p) p->setOwner(&session);
    route()->setup(1, nullptr, nullptr);
    route()->onConnected(0);
    for (nNetwork::Protocol* p : protocols)
      if (p) p->openRoute(0);
  }
  ~End() {
    for (nNetwork::Protocol* p : protocols) delete p;
  }
  nNetwork::Route* route() { return session.getDatabase()->getRoute(0); }
  nNetwork::ProtocolStandard* standard(u32 slot) { return static_cast<nNetwork::ProtocolStandard*>(protocols[slot]); }

  // At most one packet a frame, its sections numbered by the route.
  void sendPacket(u64 now) {
    nNetwork::PacketWriter writer(route()->getPacketLimit());
    bool any = false;
    for (s32 slot = 3; slot >= 0; --slot) {
      if (!protocols[slot]) continue;
      nNetwork::SectionHeader h;
      h.slot = u8(slot);
      h.sender.setKey(0x5000 + u32(slot));
      h.receiver.setKey(0x6000);
      if (!writer.beginSection(h)) continue;
      writer.mark();
      const s32 budget = 512 - s32(writer.getSize());
      if (!protocols[slot]->write(0, writer, u32(budget > 0 ? budget : 0), route())) {
        writer.endSection(h);  // takes the empty section back out
        continue;
      }
      h.sequence = route()->getSendSequence();
      const u32 bytes = writer.primarySinceMark();
      if (writer.endSection(h)) {
        route()->takeSendSequence();
        route()->onSectionSent(bytes);
        any = true;
      }
    }
    if (!any) return;
    writer.setPadWord(session.getRandom().getU32());
    ASSERT_TRUE(writer.finish(key));
    route()->onPacketSent(writer.getLength());
    link.put(std::vector<u8>(writer.getData(), writer.getData() + writer.getLength()), now);
    ++packets;
  }

  void receive(const std::vector<u8>& datagram) {
    nNetwork::PacketReader reader(datagram.data(), u32(datagram.size()));
    if (!reader.verify(key)) {
      ++refused;
      return;
    }
    nNetwork::SectionHeader h;
    nNetwork::SectionData data;
    while (reader.nextSection(h, data)) {
      // Only a section newer than the last one taken counts: duplicates and
      // sections overtaken by a later one are passed over.
      if (h.sequence <= route()->getRecvSequence()) {
        ++stale;
        continue;
      }
      route()->setRecvSequence(h.sequence);
      route()->onSectionReceived(h.sequence, data.primaryLength, 1);
      if (protocols[h.slot]) protocols[h.slot]->read(0, data.primary, data.primaryLength);
    }
  }

  nNetwork::PacketKey key = nNetwork::PacketKey::makeDefault();
  kxnettest::RecordingSession session;
  nNetwork::Protocol* protocols[4] = {};
  kxnettest::UdpPeer socket;
  const kxnettest::UdpPeer* mpTo = nullptr;
  kxtest::FaultLink link;
  u32 packets = 0, refused = 0, stale = 0;
};

struct Sent {
  u32 slot;
  std::vector<u8> data;
};

// The messages of one kind that arrived, in order of arrival.
std::vector<std::vector<u8>> arrived(const End& e, u32 callbackIndex) {
  std::vector<std::vector<u8>> out;
  for (const kxnettest::Delivered& d : e.session.mDelivered)
    if (d.callbackIndex == callbackIndex) out.push_back(d.data);
  return out;
}

void runLossyExchange(u32 seed) {
  SCOPED_TRACE(seed);
  kxnettest::NetworkScope scope;
  ManualNetClock clock;
  kxtest::FaultSettings faults;
  faults.loss = 0.3;
  faults.duplicate = 0.1;
  faults.reorder = 0.2;
  faults.reorderWindow = 3;
  faults.corrupt = 0.02;
  faults.delayMs = 16;
  faults.seed = seed;
  End a(seed, faults);
  faults.seed = seed + 1;
  End b(seed + 1, faults);
  ASSERT_TRUE(a.socket.isOpen() && b.socket.isOpen());
  a.mpTo = &b.socket;
  b.mpTo = &a.socket;

  // Reliable messages from both ends on both protocols, a 10,000-byte one
  // among them, and unreliable ones that may be lost.
  std::vector<Sent> reliableAB, reliableBA;
  std::vector<std::vector<u8>> unreliableAB;
  const u32 lengths[] = {5, 192, 193, 700, 10000, 40, 1025, 3};
  for (u32 i = 0; i < std::size(lengths); ++i) {
    reliableAB.push_back({i % 2 ? 3u : 0u, pattern(lengths[i], i)});
    reliableBA.push_back({3u, pattern(lengths[i] / 3 + 1, i + 50)});
  }

  u64 now = 0;
  u32 frame = 0;
  auto settled = [&] {
    return arrived(b, RELIABLE).size() == reliableAB.size() && arrived(a, RELIABLE).size() == reliableBA.size() &&
           a.standard(0)->getQueue(0)->getCount() == 0 && a.standard(3)->getQueue(0)->getCount() == 0 &&
           b.standard(3)->getQueue(0)->getCount() == 0;
  };
  for (; frame < 4000 && !(frame > 60 && settled()); ++frame) {
    // Unreliable messages first: queued behind a long reliable backlog
    // they would only age out.
    if (frame < 60) {
      std::vector<u8> u = pattern(30, 200 + frame);
      u[0] = u8(frame);
      unreliableAB.push_back(u);
      ASSERT_TRUE(a.standard(0)->send(u.data(), 30, 0, 0x0f, UNRELIABLE, 0));
    }
    if (frame == 60) {
      for (const Sent& s : reliableAB)
        ASSERT_TRUE(a.standard(s.slot)->send(s.data.data(), u32(s.data.size()), 0, 0x10, RELIABLE, 0));
      for (const Sent& s : reliableBA)
        ASSERT_TRUE(b.standard(s.slot)->send(s.data.data(), u32(s.data.size()), 0, 0x10, RELIABLE, 0));
    }
    a.sendPacket(now);
    b.sendPacket(now);
    for (End* e : {&a, &b}) {
      End* other = e == &a ? &b : &a;
      const u32 before = e->link.getPassed();
      e->link.flush(now);
      for (u32 n = e->link.getPassed() - before; n; --n) {
        const std::vector<u8> d = other->socket.receive();
        ASSERT_FALSE(d.empty()) << "a datagram the link passed did not arrive";
        other->receive(d);
      }
    }
    for (End* e : {&a, &b}) {
      for (nNetwork::Protocol* p : e->protocols)
        if (p) p->update();
      e->route()->tick(16);
    }
    clock.advance(16);
    now += 16;
  }
  ASSERT_TRUE(settled()) << "frames " << frame;

  // Each protocol keeps its own order; across the two slots the order of
  // arrival is free.
  for (u32 slot : {0u, 3u}) {
    std::vector<std::vector<u8>> want, got;
    for (const Sent& s : reliableAB)
      if (s.slot == slot) want.push_back(s.data);
    for (const std::vector<u8>& d : arrived(b, RELIABLE))
      for (const Sent& s : reliableAB)
        if (s.slot == slot && s.data == d) got.push_back(d);
    EXPECT_EQ(got, want) << slot;
  }
  EXPECT_EQ(arrived(a, RELIABLE).size(), reliableBA.size());
  for (size_t i = 0; i < reliableBA.size(); ++i) EXPECT_EQ(arrived(a, RELIABLE)[i], reliableBA[i].data) << i;

  // Unreliable: some lost, none twice, the rest in order.
  const std::vector<std::vector<u8>> u = arrived(b, UNRELIABLE);
  EXPECT_LT(u.size(), unreliableAB.size());
  EXPECT_GT(u.size(), 0u);
  for (size_t i = 1; i < u.size(); ++i) EXPECT_LT(u[i - 1][0], u[i][0]);

  // The link did what it was set to, and the ends noticed.
  EXPECT_GT(a.link.getLost() + b.link.getLost(), 0u);
  EXPECT_GT(a.link.getDuplicated() + b.link.getDuplicated(), 0u);
  EXPECT_GT(a.link.getCorrupted() + b.link.getCorrupted(), 0u);
  EXPECT_GT(a.refused + b.refused, 0u);
  EXPECT_GT(a.stale + b.stale, 0u);
  EXPECT_EQ(a.route()->getError().mNo, 0);
  EXPECT_EQ(b.route()->getError().mNo, 0);
}

TEST(ProtocolEndToEnd, ReliableMessagesArriveOnceAndInOrderThroughALossyLink) {
  for (u32 seed : {11u, 23u, 37u, 41u}) runLossyExchange(seed);
}

TEST(ProtocolEndToEnd, RetransmissionWaitsForTheTimeoutWhileThePeerIsGone) {
  kxnettest::NetworkScope scope;
  ManualNetClock clock;
  kxtest::FaultSettings faults;
  End a(1, faults), b(2, faults);
  a.mpTo = &b.socket;
  b.mpTo = &a.socket;
  a.link.setVanished(true);
  const std::vector<u8> m = pattern(50);
  ASSERT_TRUE(a.standard(3)->send(m.data(), 50, 0, 0x10, RELIABLE, 0));
  // Redundancy 0 on the system protocol; RttQ3 starts at 256 ms, which makes
  // level 1: two copies, then one every 256 ms.
  std::vector<u32> sentAt;
  for (u32 t = 0; t <= 1000; t += 16) {
    const u32 before = a.packets;
    a.sendPacket(t);
    if (a.packets != before) sentAt.push_back(t);
    a.route()->tick(16);
    clock.advance(16);
  }
  EXPECT_EQ(sentAt, (std::vector<u32>{0, 16, 272, 528, 784}));
  EXPECT_EQ(a.link.getPassed(), 0u);
  // The peer comes back: the next copy gets through and is acknowledged.
  a.link.setVanished(false);
  for (u32 t = 1008; t < 2000 && a.standard(3)->getQueue(0)->getCount(); t += 16) {
    a.sendPacket(t);
    a.link.flush(t);
    for (u32 n = a.link.getPassed(); n; --n) {
      const std::vector<u8> d = b.socket.receive();
      ASSERT_FALSE(d.empty());
      b.receive(d);
    }
    b.sendPacket(t);
    b.link.flush(t);
    if (b.link.getPassed()) {
      a.receive(a.socket.receive());
    }
    clock.advance(16);
  }
  ASSERT_EQ(arrived(b, RELIABLE).size(), 1u);
  EXPECT_EQ(a.standard(3)->getQueue(0)->getCount(), 0);
}

}  // namespace
