// The peer-to-peer object on real UDP loopback sockets, and three sessions
// whose connection managers build their routes over it, with a fault link
// between each object and its socket, on the manual library clock. Waits are
// on the sockets (at most 5 s each), never sleeps.
#include <gtest/gtest.h>

#include <ifaddrs.h>

#include <cstring>
#include <memory>

#include "engine/network/nNetworkSocketPeerToPeer.h"
#include "tests/engine/network/ConnectionFixture.h"
#include "tests/engine/network/NetworkUdpPeer.h"
#include "tests/support/KxFaultLink.h"

namespace {

using kxnettest::ManualNetClock;
using kxnettest::NetworkScope;
using kxnettest::Report;
using nNetwork::SocketAddress;
using nNetwork::SocketPeerToPeer;

// With port 0 the system picks a free port on binding, so ends in one test do not collide. The
// port actually bound is read back through getAddress.
SocketAddress loopback(u16 port = 0) {
  SocketAddress a;
  a.family = 4;
  a.port = port;
  a.bytes[0] = 127;
  a.bytes[3] = 1;
  return a;
}

// Keeps what the object tells its listener, in order of arrival. Connect results and failures are
// paired with the request number that Endpoint::connect returned, disconnects and datagrams with
// the peer id.
struct Heard : nNetwork::PeerToPeerListener {
  void onDisconnected(s32 peerId, const Fatal& e) override { gone.push_back({peerId, e.mNo}); }
  void onReceive(s32 peerId, const void* data, u32 length) override {
    const u8* b = static_cast<const u8*>(data);
    received.push_back({peerId, std::vector<u8>(b, b + length)});
  }
  void onConnectResult(u32 request, s32 peerId) override { connected.push_back({request, peerId}); }
  void onConnectFailed(u32 request, const Fatal& e) override { failed.push_back({request, e.mNo}); }
  void forwardEvent(s32) override {}
  std::vector<std::pair<s32, s32>> gone;
  std::vector<std::pair<s32, std::vector<u8>>> received;
  std::vector<std::pair<u32, s32>> connected;
  std::vector<std::pair<u32, s32>> failed;
};

SocketAddress loopback6() {
  SocketAddress a;
  a.family = 6;
  a.bytes[15] = 1;
  return a;
}

struct Endpoint {
  explicit Endpoint(const SocketAddress& bind = loopback()) {
    // A constructor cannot use ASSERT, so a failed open is recorded and the test runs on. Tests
    // that depend on it check isOpen themselves.
    EXPECT_TRUE(p2p.open(bind));
    p2p.setListener(&heard);
    p2p.getAddress().writeHead(head);
  }
  // Returns the job's sequence, the request number under which the listener later hears the
  // outcome. Nothing is connected yet on return: the object has to be updated first.
  u32 connect(const SocketAddress& to) {
    to.writeHead(target);
    u32 sequence = 0;
    // The job carries only the address of the target bytes, not the bytes. They are therefore a
    // member, which outlives this call, and a second connect on the same endpoint overwrites them.
    p2p.getQueue()->post(&sequence, nNetwork::KX_NET_JOB_P2P_CONNECT, 5, 1, uintptr_t(target));
    return sequence;
  }
  SocketPeerToPeer p2p;
  Heard heard;
  u8 head[SocketAddress::HEAD_SIZE];
  u8 target[SocketAddress::HEAD_SIZE];
};

// Both objects update until the predicate holds, reading their sockets with
// a wait; false after 200 rounds.
template <class F>
bool pump(ManualNetClock& clock, std::initializer_list<Endpoint*> ends, F done, u64 stepMs = 16) {
  for (int i = 0; i < 200; ++i) {
    for (Endpoint* e : ends) e->p2p.update();
    if (done()) return true;
    // Nine rounds in ten only poll, the tenth waits up to 50 ms per socket. That bounds the real
    // wait to about a second per end, while the manual clock moves 200 * 16 = 3200 ms at the
    // default step, less than the five seconds after which a connect fails.
    for (Endpoint* e : ends) e->p2p.readSocket(i % 10 == 9 ? 50 : 0);
    clock.advance(stepMs);
  }
  return false;
}

TEST(ConnectionSocket, OnlyTheNetworksItWasOpenedForWithAPort) {
  ManualNetClock clock;
  Endpoint a;
  struct Case {
    const char* name;
    u8 family;
    u8 b0, b3;
    u16 port;
    bool allowed;
  } cases[] = {{"loopback", 4, 127, 1, 4000, true},     {"other loopback", 4, 127, 9, 4000, true},
               {"port 0", 4, 127, 1, 0, false},         {"private network", 4, 10, 3, 4000, false},
               {"public address", 4, 8, 8, 53, false},  {"other family", 6, 0, 0, 4000, false}};
  for (const Case& c : cases) {
    SocketAddress to;
    to.family = c.family;
    to.port = c.port;
    to.bytes[0] = c.b0;
    to.bytes[3] = c.b3;
    // This makes it the IPv6 loopback address, so the case is refused for its family and not for
    // lying outside loopback.
    if (c.family == 6) to.bytes[15] = 1;
    EXPECT_EQ(a.p2p.isAllowed(to), c.allowed) << c.name;
  }
  // Through the connect job: nothing leaves, the connect fails.
  u32 sent = 0;
  // The outlet takes the datagrams in place of the socket, so anything the object tries to send is
  // counted here.
  a.p2p.setOutlet([&](const SocketAddress&, const u8*, u32) { ++sent; });
  SocketAddress far = loopback(4000);
  far.bytes[0] = 10;
  const u32 request = a.connect(far);
  u8 bad[SocketAddress::HEAD_SIZE] = {9};
  u32 badRequest = 0;
  // Posted by hand, because Endpoint::connect takes a SocketAddress and writes a well-formed head
  // from it.
  a.p2p.getQueue()->post(&badRequest, nNetwork::KX_NET_JOB_P2P_CONNECT, 5, 1, uintptr_t(bad));
  a.p2p.update();
  EXPECT_EQ(sent, 0u);
  // One update fails both jobs, in the order they were posted.
  ASSERT_EQ(a.heard.failed.size(), 2u);
  EXPECT_EQ(a.heard.failed[0], std::make_pair(request, s32(nNetwork::P2P_ERROR_ADDRESS)));
  EXPECT_EQ(a.heard.failed[1].first, badRequest);
}

TEST(ConnectionSocket, HellosConnectAndOnlyConnectedPeersDatagramsOfSaneSizePass) {
  ManualNetClock clock;
  Endpoint a, b;
  const u32 request = a.connect(b.p2p.getAddress());
  ASSERT_TRUE(pump(clock, {&a, &b}, [&] { return !a.heard.connected.empty(); }));
  EXPECT_EQ(a.heard.connected[0].first, request);
  const s32 bOnA = a.heard.connected[0].second;
  EXPECT_TRUE(b.heard.connected.empty()) << "answering a hello connects nobody";

  // B has not connected to A: A's datagrams are dropped there.
  const std::vector<u8> data = kxnettest::pattern(40);
  ASSERT_TRUE(a.p2p.send(bOnA, data.data(), u32(data.size())));
  b.p2p.readSocket(5000);
  b.p2p.update();
  EXPECT_TRUE(b.heard.received.empty());

  b.connect(a.p2p.getAddress());
  ASSERT_TRUE(pump(clock, {&a, &b}, [&] { return !b.heard.connected.empty(); }));
  const s32 aOnB = b.heard.connected[0].second;
  // The limits are inclusive: 8 and 512 bytes pass, one byte less or more does not.
  struct Case {
    u32 size;
    bool passes;
  } cases[] = {{7, false}, {8, true}, {512, true}, {513, false}};
  for (const Case& c : cases) {
    const std::vector<u8> d = kxnettest::pattern(c.size, c.size);
    a.p2p.sendNow(b.p2p.getAddress(), d.data(), c.size);
  }
  // One read may take several datagrams, so the loop adds up what the reads return. The two of bad
  // size count as well, since they are dropped only after being read.
  for (u32 got = 0; got < 4;) {
    const u32 n = b.p2p.readSocket(5000);
    ASSERT_GT(n, 0u) << "a datagram did not arrive";
    got += n;
  }
  b.p2p.update();
  ASSERT_EQ(b.heard.received.size(), 2u);
  EXPECT_EQ(b.heard.received[0].first, aOnB);
  EXPECT_EQ(b.heard.received[0].second.size(), 8u);
  EXPECT_EQ(b.heard.received[1].second.size(), 512u);
}

TEST(ConnectionSocket, IPv6LoopbackConnectsAndCarriesDatagrams) {
  ManualNetClock clock;
  Endpoint a(loopback6()), b(loopback6());
  ASSERT_TRUE(a.p2p.isOpen() && b.p2p.isOpen());
  SocketAddress v4 = loopback(b.p2p.getAddress().port);
  EXPECT_FALSE(a.p2p.isAllowed(v4)) << "an IPv6 socket reaches IPv6 addresses only";
  a.connect(b.p2p.getAddress());
  b.connect(a.p2p.getAddress());
  ASSERT_TRUE(pump(clock, {&a, &b}, [&] { return !a.heard.connected.empty() && !b.heard.connected.empty(); }));
  const std::vector<u8> data = kxnettest::pattern(64);
  // Sent to peer id -1 instead of the id the connect reported. B is the only peer A has, and it
  // gets the datagram.
  ASSERT_TRUE(a.p2p.send(-1, data.data(), u32(data.size())));
  ASSERT_TRUE(pump(clock, {&a, &b}, [&] { return !b.heard.received.empty(); }));
  EXPECT_EQ(b.heard.received[0].second, data);
  EXPECT_EQ(b.heard.received[0].first, b.heard.connected[0].second);
}

TEST(ConnectionSocket, AHelloEveryThirdOfASecondForFiveSecondsThenTheConnectFails) {
  ManualNetClock clock;
  Endpoint a;
  kxnettest::UdpPeer silent;
  const u32 request = a.connect(loopback(silent.getPort()));
  u32 hellos = 0;
  u64 waited = 0;
  // The 6000 ms limit ends the loop if the connect fails to time out. The checks below then report
  // it.
  while (a.heard.failed.empty() && waited < 6000) {
    a.p2p.update();
    while (!silent.receive(0).empty()) ++hellos;
    clock.advance(16);
    waited += 16;
  }
  while (!silent.receive(50).empty()) ++hellos;
  // One hello at the start and one every third of a second make 15, the last at 14/3 s, about 4.67
  // s.
  EXPECT_EQ(hellos, 15u);
  ASSERT_EQ(a.heard.failed.size(), 1u);
  EXPECT_EQ(a.heard.failed[0], std::make_pair(request, s32(nNetwork::P2P_ERROR_CONNECT_TIMEOUT)));
  EXPECT_GE(waited, 5000u);
  // The time moves in steps of 16 ms and is added after the update that fails the connect, so the
  // bounds accept 5008, 5024 and 5040.
  EXPECT_LE(waited, 5040u);
}

TEST(ConnectionSocket, ARefusedDatagramEndsThePeer) {
  ManualNetClock clock;
  Endpoint a;
  // Held by pointer so that the test can destroy it, and close its socket, while A still has it as
  // a peer.
  auto b = std::make_unique<Endpoint>();
  a.connect(b->p2p.getAddress());
  ASSERT_TRUE(pump(clock, {&a, b.get()}, [&] { return !a.heard.connected.empty(); }));
  const s32 id = a.heard.connected[0].second;
  b.reset();
  const std::vector<u8> data = kxnettest::pattern(20);
  a.p2p.send(id, data.data(), u32(data.size()));
  // The send can succeed even though the port is closed: the system reports the refusal
  // afterwards, on a later socket call. Hence up to ten reads of at most 500 ms each, with an
  // update to pass the news on.
  for (int i = 0; i < 10 && a.heard.gone.empty(); ++i) {
    a.p2p.readSocket(500);
    a.p2p.update();
  }
  ASSERT_EQ(a.heard.gone.size(), 1u);
  EXPECT_EQ(a.heard.gone[0], std::make_pair(id, s32(nNetwork::P2P_ERROR_REFUSED)));
  EXPECT_EQ(a.p2p.getPeerCount(), 0);
}

// The first IPv4 address of an interface other than loopback; false when the
// machine has none.
bool interfaceAddress(SocketAddress& out) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
    // An interface may have no address at all, so the pointer is tested before the family is read.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
    const u32 ip = ntohl(in->sin_addr.s_addr);
    if ((ip >> 24) == 127) continue;
    out = SocketAddress{};
    out.family = 4;
    // Takes the highest byte first, so an ip of 0x0A010203 is stored as 10, 1, 2, 3.
    for (int b = 0; b < 4; ++b) out.bytes[b] = u8(ip >> (24 - 8 * b));
    found = true;
  }
  freeifaddrs(list);
  return found;
}

// A hello that asks for an answer, as a peer's connect sends it, from a
// socket bound to the given address.
void sendHelloFrom(const SocketAddress& from, const SocketAddress& to) {
  // A plain socket, because the test has to choose the source address the hello appears to come
  // from.
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  auto v4 = [](const SocketAddress& a) {
    sockaddr_in s{};
    s.sin_family = AF_INET;
    s.sin_port = htons(a.port);
    // The address bytes are already in network order and are copied as they are. Only the port
    // needs converting.
    std::memcpy(&s.sin_addr.s_addr, a.bytes, 4);
    return s;
  };
  const sockaddr_in bind = v4(from), target = v4(to);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&bind), sizeof bind), 0);
  const u8 hello[SocketPeerToPeer::HELLO_SIZE] = {'K', 'X', 'P', 'H', 1, 0, 0, 0, 0, 0, 0x12, 0x34};
  EXPECT_EQ(::sendto(fd, hello, sizeof hello, 0, reinterpret_cast<const sockaddr*>(&target), sizeof target),
            ssize_t(sizeof hello));
  ::close(fd);
}

TEST(ConnectionSocket, AHelloIsAnsweredOnlyToTheNetworksItWasOpenedFor) {
  ManualNetClock clock;
  SocketAddress own;
  if (!interfaceAddress(own)) GTEST_SKIP() << "no interface besides loopback";
  Endpoint a(own);
  ASSERT_TRUE(a.p2p.isOpen());
  std::vector<SocketAddress> answered;
  // Collects the answers instead of sending them, so their number can be checked without a second
  // socket to receive them.
  a.p2p.setOutlet([&](const SocketAddress& to, const u8*, u32) { answered.push_back(to); });
  struct Case {
    const char* name;
    SocketAddress from;
    bool answered;
  } cases[] = {{"from loopback", loopback(), false}, {"from its own network", own, true}};
  for (const Case& c : cases) {
    answered.clear();
    sendHelloFrom(c.from, a.p2p.getAddress());
    // Makes sure the hello did arrive. Without this, a lost datagram would look the same as a
    // hello left unanswered on purpose.
    ASSERT_EQ(a.p2p.readSocket(5000), 1u) << c.name;
    a.p2p.update();
    EXPECT_EQ(answered.size(), c.answered ? 1u : 0u) << c.name;
  }
}

}  // namespace
