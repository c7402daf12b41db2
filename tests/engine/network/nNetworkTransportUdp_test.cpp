// Three transports on UDP loopback sockets, each on a least session, on the
// manual library clock, with a fault link in front of every socket. The back
// end's peer id of a datagram is the index of the socket it came from.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "engine/network/nNetworkProtocol.h"
#include "tests/engine/network/NetworkTransportFixture.h"
#include "tests/engine/network/NetworkUdpPeer.h"
#include "tests/support/KxFaultLink.h"
#include "tools/builders/SectionDataBuilder.h"

namespace {

using kxnettest::ManualNetClock;
using kxnettest::pattern;

constexpr u32 KEYS[3] = {0xA0A0A0A0, 0xB0B0B0B0, 0xC0C0C0C0};

struct Net;

class SocketSession : public kxnettest::RecordingSession {
 public:
  void sendDatagram(s32 peerId, const void* data, u32 length) override;
  Net* mpNet = nullptr;
  s32 mIndex = 0;
};

struct Node {
  explicit Node(s32 index) {
    session.mIndex = index;
    session.setup();
    db()->setSelfKey(KEYS[index]);
    const std::vector<u8> id = kxnettest::uniqueIdBytes(u8(index + 1));
    db()->setOwnId(id.data(), u32(id.size()));
    db()->setOwnIndex(index);
  }
  nNetwork::SessionDatabase* db() { return session.getDatabase(); }
  nNetwork::Transport* transport() { return session.getTransport(); }
  // Route r to node `to` (member slot = its index); linked or not.
  void openRoute(s32 r, s32 to, bool linked) {
    nNetwork::Route* route = db()->getRoute(r);
    KxNetUniqueId peer;
    const std::vector<u8> id = kxnettest::uniqueIdBytes(u8(to + 1));
    peer.copyFrom(id.data(), u32(id.size()));
    transport()->openRoute(r);
    route->setRelayIndex(r);
    route->setBandwidth(transport()->getBandwidthStart());
    route->setup(u32(r + 1), &peer, nullptr);
    if (linked) route->onConnected(to);
    route->setRouteKey(KEYS[to]);
    route->setEstablished();
    route->setMemberIndex(to);
    db()->getMember(to)->setRouteIndex(r);
  }
  SocketSession session;
  kxnettest::UdpPeer socket;
};

struct Net {
  explicit Net(const kxtest::FaultSettings& faults) {
    for (s32 i = 0; i < 3; ++i) {
      nodes.push_back(std::make_unique<Node>(i));
      nodes[i]->session.mpNet = this;
      portIndex[nodes[i]->socket.getPort()] = i;
    }
    for (s32 from = 0; from < 3; ++from)
      for (s32 to = 0; to < 3; ++to) {
        kxtest::FaultSettings f = faults;
        f.seed = faults.seed + u32(from * 3 + to);
        links[from][to] = std::make_unique<kxtest::FaultLink>(f, [this, from, to](const std::vector<u8>& d) {
          nodes[from]->socket.sendTo(nodes[to]->socket, d);
          ++inFlight[to];
        });
      }
  }
  void frame() {
    for (auto& n : nodes) n->transport()->update();
    for (s32 from = 0; from < 3; ++from)
      for (s32 to = 0; to < 3; ++to) links[from][to]->flush(now);
    for (s32 to = 0; to < 3; ++to)
      for (; inFlight[to]; --inFlight[to]) {
        u16 port = 0;
        const std::vector<u8> d = nodes[to]->socket.receiveFrom(port);
        ASSERT_FALSE(d.empty()) << "a datagram the link passed did not arrive";
        const s32 from = portIndex.at(port);
        nodes[to]->transport()->receive(d.data(), u32(d.size()), from);
      }
    clock.advance(16);
    now += 16;
    ++frames;
  }
  ManualNetClock clock;
  std::vector<std::unique_ptr<Node>> nodes;
  std::unique_ptr<kxtest::FaultLink> links[3][3];
  std::map<u16, s32> portIndex;
  u32 inFlight[3] = {};
  // Datagrams each node handed out per peer in this frame.
  u32 handed[3][3] = {};
  u64 now = 0;
  u32 frames = 0;
  u32 maxPerFrame = 0;
  u64 bytes[3][3] = {};
};

void SocketSession::sendDatagram(s32 peerId, const void* data, u32 length) {
  if (peerId < 0 || peerId > 2) return;
  const u8* b = static_cast<const u8*>(data);
  Net& net = *mpNet;
  net.handed[mIndex][peerId] += 1;
  net.bytes[mIndex][peerId] += length;
  if (net.handed[mIndex][peerId] > net.maxPerFrame) net.maxPerFrame = net.handed[mIndex][peerId];
  net.links[mIndex][peerId]->put(std::vector<u8>(b, b + length), net.now);
}

TEST(TransportEndToEnd, ThreeTransportsPacedRelayedAndKeptAlive) {
  kxnettest::NetworkScope scope;
  kxtest::FaultSettings faults;
  faults.duplicate = 0.2;
  faults.corrupt = 0.1;
  faults.seed = 5;
  Net net(faults);
  Node& a = *net.nodes[0];
  Node& b = *net.nodes[1];
  Node& c = *net.nodes[2];
  // A and B, B and C are linked; A and C know each other but have no link.
  a.openRoute(0, 1, true);
  a.openRoute(1, 2, false);
  b.openRoute(0, 0, true);
  b.openRoute(1, 2, true);
  c.openRoute(0, 1, true);
  c.openRoute(1, 0, false);

  // Much more than a second's worth for B at 65,536 bits a second.
  std::vector<std::vector<u8>> sent;
  for (u32 i = 0; i < 60; ++i) {
    sent.push_back(pattern(400, i));
    ASSERT_TRUE(a.transport()->send(sent.back().data(), 400, 0, 0x10, 1, 0));
  }
  for (int i = 0; i < 130; ++i) {
    std::memset(net.handed, 0, sizeof net.handed);
    net.frame();
  }
  EXPECT_EQ(net.maxPerFrame, 1u);
  // About 2 s at 8,192 bytes a second, one packet of slack.
  EXPECT_LE(net.bytes[0][1], 2 * 8192u * 110 / 100 + 512);
  EXPECT_GT(net.bytes[0][1], 8192u);
  // No datagram went where no link is.
  EXPECT_EQ(net.bytes[0][2] + net.bytes[2][0], 0u);

  u32 more = 0;
  while (b.session.mDelivered.size() < sent.size() && more++ < 2000) net.frame();
  ASSERT_EQ(b.session.mDelivered.size(), sent.size());
  for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(b.session.mDelivered[i].data, sent[i]) << i;
  // Damaged datagrams were refused whole, duplicates passed over by number.
  EXPECT_GT(net.links[0][1]->getCorrupted(), 0u);
  EXPECT_GT(net.links[0][1]->getDuplicated(), 0u);
  EXPECT_EQ(a.db()->getRoute(0)->getError().mNo, 0);
  EXPECT_EQ(b.db()->getRoute(0)->getError().mNo, 0);

  // Idle now: the routes still get a packet of digest and padding once
  // 1,000 ms have passed without one.
  for (int i = 0; i < 100; ++i) net.frame();
  const u64 before = net.bytes[1][2];
  u32 keepAlive = 0;
  for (int i = 0; i < 70; ++i) {
    std::memset(net.handed, 0, sizeof net.handed);
    net.frame();
    if (net.handed[1][2]) ++keepAlive;
  }
  EXPECT_GE(keepAlive, 1u);
  EXPECT_LE(keepAlive, 2u);
  EXPECT_EQ((net.bytes[1][2] - before) % 8, 0u);

  // A section from A to C through B: A writes the hop list by hand (the
  // transport writes none of its own); B puts it in a forward queue and
  // sends it on in its next packet to C.
  kxtest::StandardSectionBuilder data;
  data.entries = {{0x31, std::nullopt, pattern(33, 99)}};
  const std::vector<u8> body = data.build();
  nNetwork::PacketWriter writer;
  nNetwork::SectionHeader h;
  h.slot = 3;
  h.sender.setKey(KEYS[0]);
  h.receiver.setKey(KEYS[2]);
  h.hopCount = 1;
  h.hopIndex = 1;
  h.hops[0] = 1;
  h.sequence = 1;
  ASSERT_TRUE(writer.beginSection(h));
  {
    nNetwork::BitWriter w(writer.getPrimaryStream());
    w.writeBytes(body.data(), u32(body.size()));
  }
  ASSERT_TRUE(writer.endSection(h));
  ASSERT_TRUE(writer.finish(nNetwork::PacketKey::makeDefault()));
  a.socket.sendTo(b.socket, std::vector<u8>(writer.getData(), writer.getData() + writer.getLength()));
  ++net.inFlight[1];
  for (int i = 0; i < 10 && c.session.mDelivered.empty(); ++i) net.frame();
  ASSERT_EQ(c.session.mDelivered.size(), 1u);
  EXPECT_EQ(c.session.mDelivered[0].data, pattern(33, 99));
  EXPECT_EQ(c.session.mDelivered[0].route, 1);
  EXPECT_EQ(c.db()->getRoute(1)->getHopCount(), 2u);
}

}  // namespace
