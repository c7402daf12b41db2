// Three least sessions on UDP loopback sockets, the fault link in front of
// every socket and the manual library clock: data reaches its receivers
// through each session's callback queue (buffered, smoothed, delayed), and
// the tag checkers confirm a departure to each other. The back end's peer id
// of a datagram is the index of the socket it came from.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "engine/network/nNetworkTransport.h"
#include "tests/engine/network/NetworkTransportFixture.h"
#include "tests/engine/network/NetworkUdpPeer.h"
#include "tests/support/KxFaultLink.h"

namespace {

using kxnettest::ManualNetClock;
using nNetwork::Callback;
using nNetwork::TagChecker;

constexpr u32 KEYS[3] = {0xA1A1A1A1, 0xB1B1B1B1, 0xC1C1C1C1};

struct Net;

class SocketSession : public nNetwork::Session {
 public:
  void sendDatagram(s32 peerId, const void* data, u32 length) override;
  Net* mpNet = nullptr;
  s32 mIndex = 0;
};

class Receiver : public KxObject {
 public:
  void take(s32 id, const void* bytes, u32 size) {
    const u8* b = static_cast<const u8*>(bytes);
    got.emplace_back(id, std::vector<u8>(b, b + size));
  }
  std::vector<std::pair<s32, std::vector<u8>>> got;
};

struct Node {
  explicit Node(s32 index) {
    session.mIndex = index;
    session.setup();
    db()->setSelfKey(KEYS[index]);
    const std::vector<u8> id = kxnettest::uniqueIdBytes(u8(index + 1));
    db()->setOwnId(id.data(), u32(id.size()));
    db()->setOwnIndex(index);
    db()->setMemberCount(3);
    db()->setStateBit(nNetwork::SessionDatabase::STATE_JOINED, true);
    for (s32 m = 0; m < 3; ++m) {
      db()->setMemberValid(m, true);
      db()->getMember(m)->setId(u32(500 + m));
    }
    callback()->setEntry(0, &receiver, true, false);
  }
  nNetwork::SessionDatabase* db() { return session.getDatabase(); }
  nNetwork::Transport* transport() { return session.getTransport(); }
  Callback* callback() { return session.getCallback(); }
  TagChecker* tags() { return session.getTagChecker(); }
  void openRoute(s32 r, s32 to) {
    nNetwork::Route* route = db()->getRoute(r);
    KxNetUniqueId peer;
    const std::vector<u8> id = kxnettest::uniqueIdBytes(u8(to + 1));
    peer.copyFrom(id.data(), u32(id.size()));
    transport()->openRoute(r);
    route->setRelayIndex(r);
    route->setBandwidth(transport()->getBandwidthStart());
    route->setup(u32(r + 1), &peer, nullptr);
    route->onConnected(to);
    route->setRouteKey(KEYS[to]);
    route->setEstablished();
    route->setMemberIndex(to);
    db()->getMember(to)->setRouteIndex(r);
  }
  // Reliable, on protocol slot 0, for callback entry 0.
  bool send(s32 route, u8 value) { return transport()->send(&value, 1, route, 0x10, 0, 0); }
  std::vector<u8> values() const {
    std::vector<u8> v;
    for (const auto& g : target.got) v.push_back(g.second.empty() ? 0 : g.second[0]);
    return v;
  }

  SocketSession session;
  kxnettest::UdpPeer socket;
  Receiver target;
  nNetwork::MemberCallback receiver{&target, &Receiver::take};
  // Per frame: deliveries by the update, and pushes into queue 0 after it.
  std::vector<u32> perFrame;
  std::vector<u32> arrivals;
};

struct Net {
  Net() {
    kxtest::FaultSettings faults;
    faults.duplicate = 0.2;
    faults.reorder = 0.2;
    faults.reorderWindow = 2;
    faults.seed = 11;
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
    // Every node reaches the other two; route r of node i leads to the r-th
    // other node.
    for (s32 i = 0; i < 3; ++i) {
      s32 r = 0;
      for (s32 to = 0; to < 3; ++to)
        if (to != i) nodes[i]->openRoute(r++, to);
    }
  }
  // The route of node `from` to node `to`.
  static s32 routeTo(s32 from, s32 to) { return to < from ? to : to - 1; }

  // One frame as the network system runs it: connections (the callback
  // queue), then the transport; datagrams are carried in between.
  void frame() {
    for (auto& n : nodes) {
      const size_t before = n->target.got.size();
      n->session.updateConnections();
      n->perFrame.push_back(u32(n->target.got.size() - before));
    }
    for (auto& n : nodes) n->transport()->update();
    for (s32 from = 0; from < 3; ++from)
      for (s32 to = 0; to < 3; ++to) links[from][to]->flush(now);
    for (s32 to = 0; to < 3; ++to)
      for (; inFlight[to]; --inFlight[to]) {
        u16 port = 0;
        const std::vector<u8> d = nodes[to]->socket.receiveFrom(port);
        ASSERT_FALSE(d.empty()) << "a datagram the link passed did not arrive";
        nodes[to]->transport()->receive(d.data(), u32(d.size()), portIndex.at(port));
      }
    for (auto& n : nodes) n->arrivals.push_back(n->callback()->getQueue(0).getPushed());
    clock.advance(16);
    now += 16;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  ManualNetClock clock;
  kxnettest::NetworkScope scope;
  std::vector<std::unique_ptr<Node>> nodes;
  std::unique_ptr<kxtest::FaultLink> links[3][3];
  std::map<u16, s32> portIndex;
  u32 inFlight[3] = {};
  u64 now = 0;
};

void SocketSession::sendDatagram(s32 peerId, const void* data, u32 length) {
  if (peerId < 0 || peerId > 2) return;
  const u8* b = static_cast<const u8*>(data);
  mpNet->links[mIndex][peerId]->put(std::vector<u8>(b, b + length), mpNet->now);
}

TEST(CallbackEndToEnd, BufferedDataArrivesInOrderOnceBufferingStops) {
  Net net;
  Node& a = *net.nodes[0];
  Node& b = *net.nodes[1];
  b.callback()->setBuffering(true);
  for (u8 v = 1; v <= 6; ++v) ASSERT_TRUE(a.send(Net::routeTo(0, 1), v));
  net.frames(30);
  EXPECT_TRUE(b.target.got.empty());
  EXPECT_EQ(b.callback()->getQueue(0).getCount(), 12);
  b.callback()->setBuffering(false);
  ASSERT_TRUE(a.send(Net::routeTo(0, 1), 7));
  net.frames(30);
  EXPECT_EQ(b.values(), (std::vector<u8>{1, 2, 3, 4, 5, 6, 7}));
  // The id is the sender's member index.
  EXPECT_EQ(b.target.got[0].first, 0);
}

TEST(CallbackEndToEnd, ASmoothedBurstSpreadsOverFrames) {
  Net net;
  Node& a = *net.nodes[0];
  Node& c = *net.nodes[2];
  c.callback()->setSmoothing(true);
  for (u8 v = 0; v < 10; ++v) ASSERT_TRUE(a.send(Net::routeTo(0, 2), v));
  net.frames(60);
  ASSERT_EQ(c.target.got.size(), 10u);
  for (u8 v = 0; v < 10; ++v) EXPECT_EQ(c.values()[v], v);
  // What each frame's update may deliver, from the arrivals seen after it:
  // update, then the rates, then what came in.
  f32 rate = 1.0f, call = 1.0f;
  u32 queued = 0;
  for (size_t f = 0; f < c.perFrame.size(); ++f) {
    u32 expect = 0;
    if (call >= 1.0f) {
      for (;;) {
        if (queued == 0) {
          call = 0.0f;
          break;
        }
        ++expect;
        --queued;
        call -= 1.0f;
        if (call < 1.0f) break;
      }
    }
    EXPECT_EQ(c.perFrame[f], expect) << "frame " << f;
    // The rates ran before this frame's arrivals; they count at the next.
    const u32 pushedBefore = f > 0 ? c.arrivals[f - 1] : 0;
    rate = (rate * 15.0f + f32(pushedBefore)) * 0.0625f;
    call += rate + f32(queued * 2) * 0.0625f;
    queued += c.arrivals[f];
  }
  u32 most = 0;
  for (u32 d : c.perFrame) most = d > most ? d : most;
  EXPECT_LT(most, 10u);
}

TEST(CallbackEndToEnd, SelfDataWithADelayArrivesAtTheFirstUpdateAfterIt) {
  Net net;
  Node& a = *net.nodes[0];
  a.callback()->setSelfDelay(100);
  const u64 pushed = net.now;
  const u8 value = 42;
  // The local member's data to itself, as a protocol hands it over.
  ASSERT_TRUE(a.session.deliver(0, -1, &value, 1));
  u64 arrivedAt = 0;
  for (int i = 0; i < 12 && a.target.got.empty(); ++i) {
    const u64 at = net.now;
    net.frame();
    if (!a.target.got.empty()) arrivedAt = at;
  }
  ASSERT_EQ(a.target.got.size(), 1u);
  EXPECT_GE(arrivedAt, pushed + 100);
  EXPECT_LT(arrivedAt, pushed + 100 + 16);
  EXPECT_EQ(a.target.got[0].first, 0);
}

TEST(CallbackEndToEnd, MembersConfirmADepartureToEachOther) {
  Net net;
  Node& a = *net.nodes[0];
  Node& b = *net.nodes[1];
  a.db()->getMember(2)->setTag(70);
  b.db()->getMember(2)->setTag(71);
  // Member 2 leaves; each side syncs before forgetting it.
  a.tags()->sync(2);
  a.db()->setMemberValid(2, false);
  net.frames(10);
  b.tags()->sync(2);
  b.db()->setMemberValid(2, false);
  net.frames(20);
  const TagChecker::Record* ra = a.tags()->findRecord(502);
  const TagChecker::Record* rb = b.tags()->findRecord(502);
  ASSERT_NE(ra, nullptr);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(ra->asked, 1u << 1);
  EXPECT_EQ(rb->asked, 1u << 0);
  EXPECT_EQ(ra->answered, 1u << 1);
  EXPECT_EQ(rb->answered, 1u << 0);
  EXPECT_EQ(ra->highestTag, 71);
  EXPECT_EQ(rb->highestTag, 70);
  EXPECT_EQ(a.db()->getUnconfirmedIndex(), 0u);
  EXPECT_EQ(b.db()->getUnconfirmedIndex(), 0u);
}

}  // namespace
