// Three sessions, each with its connection manager on a peer-to-peer object
// over its own UDP loopback socket, a fault link between every object and
// its socket, on the manual library clock. Each peer connects to the other
// two; a peer joins another as a member once their route is established.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/core/KxAllocator.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/network/nNetworkProtocol.h"
#include "engine/network/nNetworkSocketPeerToPeer.h"
#include "tests/engine/network/ConnectionFixture.h"
#include "tests/support/KxFaultLink.h"

namespace {

using kxnettest::ManualNetClock;
using kxnettest::Report;
using nNetwork::Route;
using nNetwork::SocketAddress;
using nNetwork::SocketPeerToPeer;

constexpr u32 KEYS[3] = {0xA0A0A0A0, 0xB0B0B0B0, 0xC0C0C0C0};
constexpr u32 DATA_CALLBACK = 5;

class Collector : public KxObject {
 public:
  void take(s32 member, const void* data, u32 length) {
    const u8* b = static_cast<const u8*>(data);
    got.push_back({member, std::vector<u8>(b, b + length)});
  }
  std::vector<std::pair<s32, std::vector<u8>>> got;
  nNetwork::MemberCallback receiver{this, &Collector::take};
};

struct Net;

struct Node {
  Node(s32 index, Net* net);
  ~Node() { connect()->setReport(nullptr); }
  nNetwork::SessionDatabase* db() { return session.getDatabase(); }
  nNetwork::Connect* connect() { return session.getConnect(); }
  void memberInfo(s32 of, KxNetMemberInfo& info) const {
    info.mFlag = 1;
    const std::vector<u8> id = kxnettest::uniqueIdBytes(u8(of + 1));
    info.mId.copyFrom(id.data(), u32(id.size()));
    info.mExtra[0] = of == 0 ? 1 : 0;
  }
  s32 routeTo(s32 node) {
    const std::vector<u8> id = kxnettest::uniqueIdBytes(u8(node + 1));
    return db()->findRouteById(id.data(), u32(id.size()));
  }
  Route* route(s32 node) { return db()->getRoute(routeTo(node)); }

  s32 index;
  nNetwork::Session session;
  SocketPeerToPeer* p2p;
  Report report;
  Collector collector;
  u64 expected = 0;  // datagrams the links passed to this node's socket
};

struct Net {
  explicit Net(const kxtest::FaultSettings& faults) {
    // A fresh clock reads 0, which a connect deadline cannot hold.
    clock.advance(16);
    for (s32 i = 0; i < 3; ++i) nodes.push_back(std::make_unique<Node>(i, this));
    for (s32 from = 0; from < 3; ++from)
      for (s32 to = 0; to < 3; ++to) {
        kxtest::FaultSettings f = faults;
        f.seed = faults.seed + u32(from * 3 + to);
        links[from][to] = std::make_unique<kxtest::FaultLink>(f, [this, from, to](const std::vector<u8>& d) {
          nodes[from]->p2p->sendNow(nodes[to]->p2p->getAddress(), d.data(), u32(d.size()));
          ++nodes[to]->expected;
        });
      }
  }
  s32 nodeOf(const SocketAddress& a) const {
    for (s32 i = 0; i < 3; ++i)
      if (nodes[i]->p2p->getAddress() == a) return i;
    return -1;
  }
  bool connectTo(s32 i, s32 j) {
    KxNetUniqueId peer;
    const std::vector<u8> id = kxnettest::uniqueIdBytes(u8(j + 1));
    peer.copyFrom(id.data(), u32(id.size()));
    Route::ConnectInfo info;
    nodes[j]->p2p->getAddress().writeHead(info.mHead);
    return nodes[i]->connect()->connectTo(u32(10 + j), peer, info);
  }
  void connectAll() {
    for (s32 i = 0; i < 3; ++i)
      for (s32 j = 0; j < 3; ++j) {
        if (i == j) continue;
        ASSERT_TRUE(connectTo(i, j));
      }
  }
  // One network frame of every session, in the network system's order; the
  // links then pass what is due and every socket is read until all of it
  // arrived.
  void frame() {
    for (auto& n : nodes) n->session.updateConnections();
    for (auto& n : nodes) n->session.updateTransport();
    for (s32 from = 0; from < 3; ++from)
      for (s32 to = 0; to < 3; ++to) links[from][to]->flush(now);
    for (auto& n : nodes)
      while (n->p2p->getReadCount() < n->expected)
        if (!n->p2p->readSocket(5000)) {
          ADD_FAILURE() << "a datagram the link passed did not arrive";
          n->expected = n->p2p->getReadCount();
        }
    // With reopen, the back ends let a member whose route was closed leave
    // and connect to it again.
    for (auto& n : nodes)
      for (s32 j = 0; reopen && j < 3; ++j) {
        const nNetwork::Member* m = n->db()->getMember(j);
        if (j == n->index || !m->isValid() || n->db()->getRoute(m->getRouteIndex())->isInUse()) continue;
        n->db()->leave(j, nullptr);
        EXPECT_TRUE(connectTo(n->index, j));
      }
    // Members join once their route is established.
    for (auto& n : nodes)
      for (s32 j = 0; j < 3; ++j) {
        const Route* r = n->route(j);
        if (j == n->index || !r || !r->isEstablished() || n->db()->isMemberValid(j)) continue;
        KxNetMemberInfo info;
        n->memberInfo(j, info);
        n->db()->joinRemote(j, info);
      }
    clock.advance(16);
    now += 16;
  }
  bool established(s32 a, s32 b) {
    const Route* ra = nodes[a]->route(b);
    const Route* rb = nodes[b]->route(a);
    return ra && rb && ra->isEstablished() && rb->isEstablished() && nodes[a]->db()->isMemberValid(b) &&
           nodes[b]->db()->isMemberValid(a);
  }
  template <class F>
  u32 runUntil(F done, u32 limit) {
    u32 frames = 0;
    while (!done() && frames < limit) {
      frame();
      ++frames;
    }
    return frames;
  }
  void vanish(s32 node) {
    for (s32 i = 0; i < 3; ++i) {
      links[node][i]->setVanished(true);
      links[i][node]->setVanished(true);
    }
  }

  kxnettest::NetworkScope scope;
  ManualNetClock clock;
  std::vector<std::unique_ptr<Node>> nodes;
  std::unique_ptr<kxtest::FaultLink> links[3][3];
  u64 now = 0;
  bool reopen = false;
};

Node::Node(s32 i, Net* net) : index(i) {
  session.setup();
  db()->setSelfKey(KEYS[i]);
  const std::vector<u8> id = kxnettest::uniqueIdBytes(u8(i + 1));
  db()->setOwnId(id.data(), u32(id.size()));
  KxNetMemberInfo self;
  memberInfo(i, self);
  db()->joinSelf(i, self);
  db()->setStateBit(nNetwork::SessionDatabase::STATE_JOINED, true);
  p2p = new SocketPeerToPeer;
  SocketAddress bind;
  bind.family = 4;
  bind.bytes[0] = 127;
  bind.bytes[3] = 1;
  EXPECT_TRUE(p2p->open(bind));
  p2p->setOutlet([this, net](const SocketAddress& to, const u8* data, u32 length) {
    const s32 j = net->nodeOf(to);
    if (j < 0) return;
    net->links[index][j]->put(std::vector<u8>(data, data + length), net->now);
  });
  connect()->setPeerToPeer(p2p);
  connect()->setReport(&report);
  session.getCallback()->setEntry(DATA_CALLBACK, &collector.receiver, false, false);
}

TEST(ConnectionEndToEnd, RoutesStayUpAtALossOfOneInFiveAndAVanishedPeerIsClosed) {
  kxtest::FaultSettings faults;
  faults.loss = 0.2;
  faults.seed = 11;
  Net net(faults);
  net.connectAll();
  const u32 frames =
      net.runUntil([&] { return net.established(0, 1) && net.established(0, 2) && net.established(1, 2); }, 8000);
  ASSERT_TRUE(net.established(0, 1) && net.established(0, 2) && net.established(1, 2)) << frames;
  for (auto& n : net.nodes) EXPECT_EQ(n->report.count('e'), 2u) << n->index;

  // Half a minute at that loss with a small unreliable message to every
  // member each frame: every route stays, and the health checks going both
  // ways report the loss each side sees.
  const std::vector<u8> chatter = kxnettest::pattern(24);
  net.runUntil(
      [&] {
        for (auto& n : net.nodes) n->session.send(chatter.data(), u32(chatter.size()), 0xC0, 0, DATA_CALLBACK);
        return false;
      },
      30000 / 16);
  for (auto& n : net.nodes) {
    for (s32 j = 0; j < 3; ++j) {
      if (j == n->index) continue;
      const Route* r = n->route(j);
      ASSERT_TRUE(r) << n->index << " to " << j;
      EXPECT_FALSE(r->hasError()) << n->index << " to " << j;
      EXPECT_GT(r->getSendLoss(), 0.05f) << n->index << " to " << j;
      EXPECT_LT(r->getSendLoss(), 0.4f) << n->index << " to " << j;
    }
    EXPECT_EQ(n->report.count('c') + n->report.count('f'), 0u) << n->index;
  }

  // C vanishes: A and B hold its route until the unresponsive limit has
  // passed, then close it with 0x80030033, once.
  net.vanish(2);
  const u32 limit = sNetwork::get()->getUnresponsiveLimit();
  const u32 silent = net.runUntil([&] { return net.nodes[0]->report.count('c') > 0; }, (limit + 5000) / 16);
  // Its last section came at most a frame before it vanished.
  EXPECT_GE(silent * 16 + 32, limit);
  EXPECT_LE(silent * 16, limit + 100);
  net.runUntil([] { return false; }, 100);
  for (s32 n = 0; n < 2; ++n) {
    const Report& report = net.nodes[n]->report;
    ASSERT_EQ(report.count('c'), 1u) << n;
    EXPECT_EQ(report.entries.back().error, s32(nNetwork::ROUTE_ERROR_UNRESPONSIVE)) << n;
    EXPECT_EQ(net.nodes[n]->routeTo(2), -1) << n;
    EXPECT_TRUE(net.nodes[n]->route(1 - n)->isEstablished()) << "the other route stays";
  }
}

TEST(ConnectionEndToEnd, WithRelaySupportADetourThroughBCarriesTheSectionsOfAAndC) {
  kxtest::FaultSettings faults;
  faults.duplicate = 0.1;
  faults.seed = 3;
  Net net(faults);
  for (auto& n : net.nodes) n->connect()->setRelaySupport(true);
  // A and C cannot reach each other directly.
  net.links[0][2]->setVanished(true);
  net.links[2][0]->setVanished(true);
  net.connectAll();
  const u32 frames =
      net.runUntil([&] { return net.established(0, 1) && net.established(1, 2) && net.established(0, 2); }, 8000);
  ASSERT_TRUE(net.established(0, 2)) << frames;
  EXPECT_EQ(net.nodes[0]->route(2)->getRelayIndex(), net.nodes[0]->routeTo(1));
  EXPECT_EQ(net.nodes[2]->route(0)->getRelayIndex(), net.nodes[2]->routeTo(1));
  EXPECT_FALSE(net.nodes[0]->route(2)->isDirectLinkUp());

  // Data between A and C on the members' protocol, both ways, through B.
  const std::vector<u8> toC = kxnettest::pattern(300, 1), toA = kxnettest::pattern(200, 2);
  net.nodes[0]->session.send(toC.data(), u32(toC.size()), net.nodes[0]->routeTo(2), 0x30, DATA_CALLBACK);
  net.nodes[2]->session.send(toA.data(), u32(toA.size()), net.nodes[2]->routeTo(0), 0x30, DATA_CALLBACK);
  net.runUntil([&] { return !net.nodes[2]->collector.got.empty() && !net.nodes[0]->collector.got.empty(); }, 500);

  ASSERT_EQ(net.nodes[2]->collector.got.size(), 1u);
  EXPECT_EQ(net.nodes[2]->collector.got[0].first, 0);
  EXPECT_EQ(net.nodes[2]->collector.got[0].second, toC);
  ASSERT_EQ(net.nodes[0]->collector.got.size(), 1u);
  EXPECT_EQ(net.nodes[0]->collector.got[0].second, toA);
  EXPECT_EQ(net.links[0][2]->getPassed() + net.links[2][0]->getPassed(), 0u);
  EXPECT_TRUE(net.nodes[1]->collector.got.empty());
}

// The session's scratch memory, in which a long message is put together,
// over the scratch heap: while `refuse` holds, no block of the size that
// needs is had.
class LargeBufferRefused final : public KxAllocator {
 public:
  LargeBufferRefused() : mHeap(kxGetTemporaryAllocator()) {
    gKxMemoryRoot->setCategoryAllocator(KX_CATEGORY_TEMPORARY, this);
  }
  ~LargeBufferRefused() override { gKxMemoryRoot->setCategoryAllocator(KX_CATEGORY_TEMPORARY, mHeap); }
  void* allocate(u64 size, u32 alignment) override { return allocateEx(size, alignment, 0, 0); }
  void* allocateWithId(u64 size, u32 alignment, u32 classId) override {
    return allocateEx(size, alignment, classId, 0);
  }
  void* allocateEx(u64 size, u32 alignment, u32 classId, u32 extra) override {
    if (refuse && size == nNetwork::ProtocolStandard::LARGE_SIZE) {
      ++refused;
      return nullptr;
    }
    return mHeap->allocateEx(size, alignment, classId, extra);
  }
  void free(void* p) override { mHeap->free(p); }
  u64 getSize(const void* p) const override { return mHeap->getSize(p); }
  KxAllocator* heap() const { return mHeap; }
  bool refuse = false;
  u32 refused = 0;

 private:
  KxAllocator* mHeap;
};

// The errors of the routes a back end heard closed, in order.
std::vector<u32> closed(const Report& report) {
  std::vector<u32> out;
  for (const Report::Entry& e : report.entries)
    if (e.kind == 'c') out.push_back(u32(e.error));
  return out;
}

TEST(ConnectionEndToEnd, AMessageTheReceiverCannotPutTogetherFailsItsRouteWhichIsOpenedAgain) {
  LargeBufferRefused scratch;
  ASSERT_NE(scratch.heap(), nullptr);
  Net net({});
  net.reopen = true;
  net.connectAll();
  auto allUp = [&] { return net.established(0, 1) && net.established(0, 2) && net.established(1, 2); };
  net.runUntil(allUp, 2000);
  ASSERT_TRUE(allUp());
  Node& a = *net.nodes[0];
  Node& b = *net.nodes[1];

  // Too long for any peer to put together: the sender is told, and no route
  // suffers for it.
  const std::vector<u8> tooLong = kxnettest::pattern(nNetwork::ProtocolStandard::LARGE_SIZE + 1);
  EXPECT_FALSE(a.session.send(tooLong.data(), u32(tooLong.size()), 1, 0x10, DATA_CALLBACK));
  EXPECT_FALSE(a.session.send(tooLong.data(), u32(tooLong.size()), a.routeTo(1), 0x30, DATA_CALLBACK));
  net.runUntil([] { return false; }, 50);
  EXPECT_TRUE(b.collector.got.empty());
  for (auto& n : net.nodes) EXPECT_EQ(n->report.count('c'), 0u) << n->index;

  // B cannot have the memory for a long message: its route from A fails
  // with the delivery error and is closed, rather than A's messages
  // vanishing there while they are acknowledged.
  scratch.refuse = true;
  const std::vector<u8> longer = kxnettest::pattern(2000, 1), after = kxnettest::pattern(30, 2);
  ASSERT_TRUE(a.session.send(longer.data(), u32(longer.size()), 1, 0x10, DATA_CALLBACK));
  ASSERT_TRUE(a.session.send(after.data(), u32(after.size()), 1, 0x10, DATA_CALLBACK));
  net.runUntil([&] { return b.report.count('c') > 0; }, 500);
  EXPECT_EQ(closed(b.report), std::vector<u32>{nNetwork::ROUTE_ERROR_SEND});
  EXPECT_GT(scratch.refused, 0u);
  EXPECT_TRUE(b.collector.got.empty());
  EXPECT_TRUE(b.route(2)->isEstablished()) << "the other route stays";
  scratch.refuse = false;

  // B's back end connects again at once; A, whose datagrams B no longer
  // takes, finds the route silent and does the same. Then both ways carry
  // messages again.
  const u32 limit = sNetwork::get()->getUnresponsiveLimit();
  const u32 frames = net.runUntil([&] { return net.established(0, 1); }, (limit + 10000) / 16);
  ASSERT_TRUE(net.established(0, 1));
  EXPECT_LE(frames * 16, limit + 5000);
  EXPECT_EQ(closed(a.report), std::vector<u32>{nNetwork::ROUTE_ERROR_UNRESPONSIVE});
  EXPECT_EQ(closed(b.report), std::vector<u32>{nNetwork::ROUTE_ERROR_SEND});
  ASSERT_TRUE(a.session.send(longer.data(), u32(longer.size()), 1, 0x10, DATA_CALLBACK));
  ASSERT_TRUE(a.session.send(after.data(), u32(after.size()), 1, 0x10, DATA_CALLBACK));
  ASSERT_TRUE(b.session.send(after.data(), u32(after.size()), 0, 0x10, DATA_CALLBACK));
  net.runUntil([&] { return b.collector.got.size() == 2 && !a.collector.got.empty(); }, 500);
  ASSERT_EQ(b.collector.got.size(), 2u);
  EXPECT_EQ(b.collector.got[0], std::make_pair(s32(0), longer));
  EXPECT_EQ(b.collector.got[1], std::make_pair(s32(0), after));
  ASSERT_EQ(a.collector.got.size(), 1u);
  EXPECT_EQ(a.collector.got[0], std::make_pair(s32(1), after));
  for (auto& n : net.nodes) EXPECT_EQ(n->report.count('f'), 0u) << n->index;
}

}  // namespace
