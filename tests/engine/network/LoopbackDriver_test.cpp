// Three sessions of one network system joined by the TCP session driver:
// session 0 hosts on a loopback port, 1 and 2 join it; each has its own UDP
// loopback socket for its routes. The network system's update runs the
// frames on the manual library clock. A peer's bad records, written on raw
// TCP sockets, close that connection and change nothing else.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "engine/core/KxPropertyList.h"
#include "engine/network/nNetworkConnect.h"
#include "engine/network/nNetworkLoopbackDriver.h"
#include "engine/network/nNetworkMember.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/nNetworkSocketPeerToPeer.h"
#include "engine/network/nNetworkVoiceChat.h"
#include "engine/network/sNetwork.h"
#include "tests/engine/network/NetworkTransportFixture.h"

namespace {

using kxnettest::ManualNetClock;
using nNetwork::LoopbackDriver;
using nNetwork::LoopbackEntry;
using nNetwork::LoopbackRecord;
using nNetwork::SessionDriver;
using nNetwork::SocketAddress;

constexpr u32 KEYS[3] = {0xA1A1A1A1, 0xB2B2B2B2, 0xC3C3C3C3};
// Already in network order, so it can be copied straight into sin_addr without htonl.
constexpr u8 LOOPBACK[4] = {127, 0, 0, 1};
constexpr u32 DATA_CALLBACK = 6;

// Records what one session reports. Joins go into a set, so their order does not matter; leaves
// and host changes go into vectors, so that a comparison with one element also proves there was no
// second notice.
struct Heard : nNetwork::SessionObserver {
  void onMemberJoined(s32 m) override { joined.insert(m); }
  void onMemberLeft(s32 m) override { left.push_back(m); }
  void onHostChanged(s32 m) override { host.push_back(m); }
  void onJoined(bool ok, const Fatal*) override { joinResult.push_back(ok); }
  std::set<s32> joined;
  std::vector<s32> left, host;
  std::vector<bool> joinResult;
};

// Keeps a copy of each message with its sender's index, since the tests look at them after the
// callback has returned. The receiver holds a pointer to this object, so a collector has to stay
// at its address while it is registered.
class Collector : public KxObject {
 public:
  void take(s32 member, const void* data, u32 size) {
    const u8* b = static_cast<const u8*>(data);
    got.push_back({member, std::vector<u8>(b, b + size)});
  }
  std::vector<std::pair<s32, std::vector<u8>>> got;
  nNetwork::MemberCallback receiver{this, &Collector::take};
};

// Reaches the limit through the property the network system registers, because the tests use no
// setter for it. Name and type must match the registration: the result of the search is used
// without a check.
void setUnresponsiveLimit(sNetwork& network, u32 ms) {
  KxPropertyList list;
  network.registerProperties(&list);
  list.findProperty(KX_PROP_U32, "mUnresponsiveLimit")->setInteger(ms);
}

// Holds up to three sessions of one network system with their drivers and sockets, and runs them
// frame by frame. The sockets and drivers are handed to the sessions, so World keeps plain
// pointers, sets them to null once a session has closed, and deletes none of them.
struct World {
  explicit World(u32 sessions = 3) : count(sessions) {
    clock.advance(16);
    network.createSessions(count, &nNetwork::Session::DTI);
    for (u32 i = 0; i < count; ++i) {
      nNetwork::Session* s = session(i);
      s->getDatabase()->setSelfKey(KEYS[i]);
      // Each session needs an id of its own, as the host turns away a joiner whose id a member
      // already has.
      const std::vector<u8> id = kxnettest::uniqueIdBytes(u8(i + 1));
      s->getDatabase()->setOwnId(id.data(), u32(id.size()));
      p2p[i] = new nNetwork::SocketPeerToPeer;
      SocketAddress bind;
      bind.family = 4;
      std::memcpy(bind.bytes, LOOPBACK, 4);
      EXPECT_TRUE(p2p[i]->open(bind));
      // Every datagram of session i passes through here and is dropped, kept for later or sent.
      // Dropping covers both ends: a vanished sender returns at once, and a vanished receiver is
      // not matched by the loop.
      p2p[i]->setOutlet([this, i](const SocketAddress& to, const u8* d, u32 n) {
        if (vanished[i]) return;
        for (u32 j = 0; j < count; ++j)
          if (p2p[j] && p2p[j]->getAddress() == to && !vanished[j]) {
            if (held[i][j]) {
              // The bytes are copied because they go out only in letGo, long after this call has
              // returned.
              kept.push_back({i, j, std::vector<u8>(d, d + n)});
              continue;
            }
            p2p[i]->sendNow(to, d, n);
            // Counted at the sender, so that frame() knows how many datagrams to wait for at
            // session j.
            ++expected[j];
          }
      });
      s->getConnect()->setPeerToPeer(p2p[i]);
      u8 head[SocketAddress::HEAD_SIZE];
      // The address is read after open, when the socket has its port, and goes to the driver,
      // which has to be told where this session takes its datagrams.
      p2p[i]->getAddress().writeHead(head);
      driver[i] = new LoopbackDriver(s, head);
      s->getDriver()->setDriver(driver[i]);
      s->addObserver(&heard[i]);
      s->getCallback()->setEntry(DATA_CALLBACK, &collector[i].receiver, false, false);
    }
  }
  // The observers are members declared after network and so are destroyed before it; they are
  // taken off here while both sides still exist.
  ~World() {
    for (u32 i = 0; i < count; ++i)
      if (session(i)) session(i)->removeObserver(&heard[i]);
  }
  nNetwork::Session* session(u32 i) { return network.getSession(i); }
  nNetwork::SessionDatabase* db(u32 i) { return session(i)->getDatabase(); }
  // Port 0 lets the system pick a free port, which join() reads back from the host's driver.
  bool host() { return driver[0]->create(LOOPBACK, 0); }
  bool join(u32 i) { return driver[i]->join(LOOPBACK, driver[0]->getPort()); }
  // One step of 16 ms for all sessions. The update comes first, then the closed sessions are
  // dropped, then the datagrams it sent are read, and the clock moves last. Waiting for each
  // counted datagram keeps the result independent of how fast the machine delivers them.
  void frame() {
    network.update();
    // A session that closed itself let its socket and driver go.
    for (u32 i = 0; i < count; ++i)
      if (p2p[i] && session(i)->getConnect()->getPeerToPeer() != p2p[i]) {
        p2p[i] = nullptr;
        driver[i] = nullptr;
      }
    for (u32 i = 0; i < count; ++i) {
      if (!p2p[i]) continue;
      while (p2p[i]->getReadCount() < expected[i])
        if (!p2p[i]->readSocket(5000)) {
          ADD_FAILURE() << "a datagram did not arrive";
          // After a failed wait the count is brought down to what arrived, so that later frames do
          // not wait for the same lost datagram again.
          expected[i] = p2p[i]->getReadCount();
        }
    }
    // A short wait for TCP bytes in flight: the next frame takes them.
    for (u32 i = 0; i < count; ++i)
      if (driver[i] && live(i) && driver[i]->wait(1)) break;
    // The manual clock moves nowhere else while frames run, so frames translate into time: the
    // 3,000 of runUntil's default are 48 seconds.
    clock.advance(16);
  }
  // True while the session still has the driver World remembers; the pointer itself is not
  // followed.
  bool live(u32 i) { return session(i)->getDriver()->getDriver() == driver[i]; }
  template <class F>
  bool runUntil(F done, int limit = 3000) {
    for (int n = 0; n < limit; ++n) {
      // Looked at before each frame, so a condition that already holds costs none; the check after
      // the loop covers the last frame.
      if (done()) return true;
      frame();
    }
    return done();
  }
  // Asks each session about each index, its own included: with three sessions all nine answers
  // must be true.
  bool allJoined() {
    for (u32 i = 0; i < count; ++i)
      for (u32 j = 0; j < count; ++j)
        if (!db(i)->isMemberValid(s32(j))) return false;
    return true;
  }
  // The session ends its part: the leave message and END to the others, a
  // frame to send it, then the session closes (its routes go, the driver
  // with them).
  void leave(u32 i) {
    driver[i]->leave();
    // The frame must come before close, which takes away the routes and the connection the
    // messages leave by.
    frame();
    session(i)->close();
    driver[i] = nullptr;
    p2p[i] = nullptr;
  }

  u32 count;
  ManualNetClock clock;
  sNetwork network;
  // Belongs to the session's connect object; null once that session has closed. The same holds for
  // driver, which the session's driver object has.
  nNetwork::SocketPeerToPeer* p2p[3] = {};
  LoopbackDriver* driver[3] = {};
  Heard heard[3];
  Collector collector[3];
  // Datagrams from i to j wait while held[i][j]; letGo sends those kept
  // between the two, in their order, and holds them no longer.
  void letGo(u32 a, u32 b) {
    // Opened first, so that datagrams sent from now on are no longer added to kept.
    held[a][b] = held[b][a] = false;
    std::vector<Kept> still;
    for (Kept& k : kept) {
      // Keeps whatever is not between a and b in either direction, for a later call.
      if ((k.from != a || k.to != b) && (k.from != b || k.to != a)) {
        still.push_back(std::move(k));
        continue;
      }
      // One end may have closed in the meantime; its datagrams are dropped without being counted,
      // or frame() would wait for them.
      if (!p2p[k.from] || !p2p[k.to]) continue;
      p2p[k.from]->sendNow(p2p[k.to]->getAddress(), k.bytes.data(), u32(k.bytes.size()));
      ++expected[k.to];
    }
    kept.swap(still);
  }

  // Running totals of the datagrams sent to each session, compared with the socket's own read
  // count. They are not the number still under way.
  u64 expected[3] = {};
  // Cuts a session's datagrams in both directions and leaves its TCP connection alone.
  bool vanished[3] = {};
  // The first index is the sender and the second the receiver, so one direction of a route can be
  // held by itself.
  bool held[3][3] = {};
  struct Kept {
    u32 from, to;
    std::vector<u8> bytes;
  };
  std::vector<Kept> kept;
};

TEST(LoopbackDriver, TheHostGivesIndicesAndEveryoneMeetsEveryone) {
  World w;
  ASSERT_TRUE(w.host());
  EXPECT_EQ(w.session(0)->getDriver()->getState(), SessionDriver::STATE_IN_SESSION);
  EXPECT_NE(w.driver[0]->getPort(), 0);
  // The session record shows where to join.
  nNetwork::SessionInfo shown;
  // The record is a run of bytes, so the two fields are copied out at their offsets and not read
  // through a cast.
  std::memcpy(&shown.mIp, w.db(0)->getSessionRecord() + offsetof(nNetwork::SessionInfo, mIp), 4);
  std::memcpy(&shown.mPort, w.db(0)->getSessionRecord() + offsetof(nNetwork::SessionInfo, mPort), 2);
  EXPECT_EQ(std::memcmp(shown.mIp, LOOPBACK, 4), 0);
  EXPECT_EQ(shown.mPort, w.driver[0]->getPort());

  ASSERT_TRUE(w.join(1));
  EXPECT_EQ(w.session(1)->getDriver()->getState(), SessionDriver::STATE_JOINING);
  // Waiting for the first joiner before the second starts fixes who gets index 1 and who gets 2.
  ASSERT_TRUE(w.runUntil([&] { return w.db(1)->isJoined(); }));
  ASSERT_TRUE(w.join(2));
  ASSERT_TRUE(w.runUntil([&] { return w.allJoined(); }));
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(w.driver[i]->getOwnIndex(), s32(i)) << "joiners take the host's indices in order";
    EXPECT_EQ(w.db(i)->getOwnIndex(), s32(i));
    EXPECT_EQ(w.db(i)->getHostIndex(), 0) << i;
    EXPECT_EQ(w.session(i)->getDriver()->getState(), SessionDriver::STATE_IN_SESSION) << i;
    EXPECT_EQ(w.heard[i].joined, (std::set<s32>{0, 1, 2})) << i;
  }
  EXPECT_EQ(w.heard[1].joinResult, std::vector<bool>{true});

  // Reliable messages in order, every member to every other.
  for (u8 n = 0; n < 5; ++n)
    for (u32 i = 0; i < 3; ++i) {
      const u8 data[4] = {u8(i), n};
      w.session(i)->send(data, sizeof data, 128 | 64, 0x10, DATA_CALLBACK);
    }
  ASSERT_TRUE(w.runUntil([&] {
    for (auto& c : w.collector)
      if (c.got.size() < 10) return false;
    return true;
  }, 500));
  for (u32 i = 0; i < 3; ++i) {
    // Counts per sender: each one's messages must come as 0 to 4 in order, while the messages of
    // different senders may mix.
    u8 next[3] = {};
    for (const auto& [from, bytes] : w.collector[i].got) {
      // Also guards the index into next, and shows that nobody gets his own message back.
      ASSERT_TRUE(from >= 0 && from < 3 && from != s32(i));
      EXPECT_EQ(bytes[0], from);
      EXPECT_EQ(bytes[1], next[from]++) << "from " << from << " at " << i;
    }
  }
}

// The second joiner arrives while the first one's route to the host is
// still coming up: the datagrams between the host and the first joiner, the
// hellos among them, wait until the second is in with both and a stall of
// two seconds has passed (a loaded machine's), then go on. The route comes
// up then, not a minute later when the connection manager tries again.
TEST(LoopbackDriver, TheFirstJoinersRouteComesUpWhenTheSecondJoinsMeanwhile) {
  // Measured on the manual clock: 125 frames of 16 ms, not two real seconds.
  constexpr u64 STALL_MS = 2000;
  struct Case {
    const char* name;
    bool hostToFirst, firstToHost;
  } cases[] = {
      {"both ways held", true, true},
      {"the host's held", true, false},
      {"the first joiner's held", false, true},
  };
  for (const Case& c : cases) {
    World w;
    // Set before anyone joins, so that the very first datagrams between the two are caught.
    w.held[0][1] = c.hostToFirst;
    w.held[1][0] = c.firstToHost;
    ASSERT_TRUE(w.host());
    ASSERT_TRUE(w.join(1));
    const u64 heldFrom = KxNetClock::now();
    ASSERT_TRUE(w.runUntil([&] { return w.db(1)->isJoined(); })) << c.name;
    ASSERT_TRUE(w.join(2));
    ASSERT_TRUE(w.runUntil([&] {
      // Membership is checked from both ends, since each session finds out about a route by
      // itself.
      return w.db(2)->isMemberValid(0) && w.db(2)->isMemberValid(1) && w.db(0)->isMemberValid(2) &&
             w.db(1)->isMemberValid(2) && KxNetClock::now() - heldFrom >= STALL_MS;
    })) << c.name;
    // Neither side may count the other as a member yet, even where only one direction is held: a
    // route needs both.
    EXPECT_FALSE(w.db(0)->isMemberValid(1) || w.db(1)->isMemberValid(0)) << c.name;
    // Makes sure the case really held something back.
    EXPECT_FALSE(w.kept.empty()) << c.name;
    w.letGo(0, 1);
    const u64 letGo = KxNetClock::now();
    ASSERT_TRUE(w.runUntil([&] { return w.allJoined(); }, 500)) << c.name;
    // 1,000 ms are about 62 frames, far less than the 500 frames allowed above, so a slow recovery
    // shows up here as too late and not as a timeout.
    EXPECT_LE(KxNetClock::now() - letGo, 1000u) << c.name;
  }
}

TEST(LoopbackDriver, VoiceFollowsTheMembersOfRealSessions) {
  World w;
  w.network.createVoiceChat();
  nNetwork::VoiceChat* voice = w.network.getVoiceChat();
  ASSERT_TRUE(w.host());
  ASSERT_TRUE(w.join(1));
  ASSERT_TRUE(w.join(2));
  ASSERT_TRUE(w.runUntil([&] { return w.allJoined(); }));
  ASSERT_TRUE(voice->isOpen());
  // Voice bytes from every member reach the host's voice chat on entry 4.
  // The own member carries no member id (that is a route's key), so only
  // the two others can be held.
  const u8 speech[16] = {1, 2, 3};
  for (u32 i = 0; i < 3; ++i)
    w.session(i)->send(speech, sizeof speech, 128, 0, nNetwork::VoiceChat::CALLBACK_INDEX);
  // A slot counts as held once it carries a member id that is not 0.
  ASSERT_TRUE(w.runUntil([&] { return voice->getVoiceMemberId(1) != 0 && voice->getVoiceMemberId(2) != 0; }, 500));
  for (s32 m = 1; m < 3; ++m) {
    EXPECT_EQ(voice->getVoiceMemberId(m), w.db(0)->getMember(m)->getId()) << m;
    EXPECT_TRUE(w.db(0)->getMember(m)->isVoice()) << m;
  }
  EXPECT_EQ(voice->getVoiceMemberId(0), 0u);

  // Member 2 leaves: the host's voice chat lets its slot go.
  w.leave(2);
  ASSERT_TRUE(w.runUntil([&] { return !w.db(0)->isMemberValid(2) && !w.db(1)->isMemberValid(2); }, 500));
  // One more frame lets the voice chat run after the member has gone from the database.
  w.frame();
  EXPECT_EQ(voice->getVoiceMemberId(2), 0u);
  EXPECT_FALSE(w.db(0)->getMember(2)->isVoice());
  EXPECT_NE(voice->getVoiceMemberId(1), 0u);
  // One entry exactly: the leave message, the END and the lost route must not add up to several
  // notices.
  EXPECT_EQ(w.heard[0].left, std::vector<s32>{2});
  EXPECT_EQ(w.heard[1].left, std::vector<s32>{2});
}

TEST(LoopbackDriver, TheLowestRemainingMemberBecomesHostWhenTheHostLeaves) {
  World w;
  ASSERT_TRUE(w.host());
  ASSERT_TRUE(w.join(1));
  ASSERT_TRUE(w.join(2));
  ASSERT_TRUE(w.runUntil([&] { return w.allJoined(); }));
  w.leave(0);
  ASSERT_TRUE(w.runUntil([&] { return w.db(1)->getHostIndex() == 1 && w.db(2)->getHostIndex() == 1; }, 500));
  for (u32 i = 1; i < 3; ++i) {
    // A single entry also shows that the first host, index 0, was not reported as a change when
    // they joined.
    EXPECT_EQ(w.heard[i].host, std::vector<s32>{1}) << i;
    EXPECT_EQ(w.heard[i].left, std::vector<s32>{0}) << i;
    // The driver and the database each keep a host index, and the two have to agree.
    EXPECT_EQ(w.driver[i]->getHostIndex(), 1) << i;
    EXPECT_TRUE(w.db(i)->getMember(1)->isHost()) << i;
  }
  EXPECT_TRUE(w.driver[1]->isHost());
  EXPECT_FALSE(w.driver[2]->isHost());
  // The two still reach each other.
  const u8 data[4] = {42};
  w.session(2)->send(data, sizeof data, 1, 0x10, DATA_CALLBACK);
  ASSERT_TRUE(w.runUntil([&] { return !w.collector[1].got.empty(); }, 500));
  // The sender is still known as 2: a change of host does not renumber the members.
  EXPECT_EQ(w.collector[1].got[0].first, 2);
}

TEST(LoopbackDriver, AMemberThatFallsSilentLeavesByTheUnresponsiveLimit) {
  World w;
  // Set before the sessions open, so the limit applies from the first route on.
  setUnresponsiveLimit(w.network, 3000);
  ASSERT_TRUE(w.host());
  ASSERT_TRUE(w.join(1));
  ASSERT_TRUE(w.join(2));
  ASSERT_TRUE(w.runUntil([&] { return w.allJoined(); }));
  // Member 2's datagrams stop both ways; its TCP connection stays open.
  w.vanished[2] = true;
  const u64 start = KxNetClock::now();
  ASSERT_TRUE(w.runUntil([&] { return !w.db(1)->isMemberValid(2) && !w.db(0)->isMemberValid(2); }, 2000));
  // The limit plus two health periods. The 2,000 frames above allow 32 seconds, so this line is
  // what checks the time.
  EXPECT_LE(KxNetClock::now() - start, 3000u + 2 * nNetwork::Connect::HEALTH_MS);
  EXPECT_FALSE(w.driver[0]->hasMember(2)) << "the host drops it from its table too";
  EXPECT_EQ(w.heard[1].left, std::vector<s32>{2});
  // The route between the two others is not touched by the loss.
  EXPECT_TRUE(w.db(0)->isMemberValid(1) && w.db(1)->isMemberValid(0));
}

// ---- a peer's bytes ----

s32 rawConnect(u16 port) {
  const s32 fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  std::memcpy(&a.sin_addr.s_addr, LOOPBACK, 4);
  // The system completes the connection from the listener's queue, so this blocking call returns
  // without a frame being run.
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  return fd;
}

std::vector<u8> framed(const std::vector<u8>& body, u32 length) {
  // The length is two bytes, high byte first: 1025 becomes 4, 1. It is passed apart from the body,
  // so that a record can announce a size it does not have.
  std::vector<u8> out = {u8(length >> 8), u8(length)};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// An entry as bytes: index, id length, id, info length, info.
std::vector<u8> entryBytes(u8 index, u32 idLength, u32 infoLength) {
  // The id bytes count up from 0x40 and do not depend on the index, so entries with equal id
  // lengths have the same id and entries with different lengths have different ones. The whole
  // takes 3 + idLength + infoLength bytes.
  std::vector<u8> out = {index, u8(idLength)};
  for (u32 i = 0; i < idLength; ++i) out.push_back(u8(0x40 + i));
  out.push_back(u8(infoLength));
  out.insert(out.end(), infoLength, 0);
  return out;
}

std::vector<u8> withKind(u8 kind, std::vector<u8> rest) {
  // The kind belongs to the body and is counted in its length.
  rest.insert(rest.begin(), kind);
  return rest;
}

std::vector<u8> tableBytes(u8 yourIndex, const std::vector<std::vector<u8>>& entries) {
  // A table names the receiver's own index and the number of entries ahead of the entries. Here
  // the count and the length both match what is given.
  std::vector<u8> body = {LoopbackRecord::TABLE, yourIndex, u8(entries.size())};
  for (const auto& e : entries) body.insert(body.end(), e.begin(), e.end());
  return framed(body, u32(body.size()));
}

// True once the other side closed the connection (within the frames).
bool closedByPeer(World& w, s32 fd) {
  return w.runUntil([&] {
    // Polled without waiting, so that the frames which make the host act keep running.
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    u8 b[4096];
    const ssize_t n = ::recv(fd, b, sizeof b, MSG_DONTWAIT);
    // 0 is an orderly end and an error other than EAGAIN a broken connection; both count as
    // closed. Received bytes are thrown away until then.
    return n == 0 || (n < 0 && errno != EAGAIN);
  }, 200);
}

TEST(LoopbackDriver, AJoinersBadFirstRecordClosesItsConnectionOnly) {
  const std::vector<u8> good = entryBytes(0, 64, 22);
  std::vector<u8> big(1025, 0);
  big[0] = LoopbackRecord::HELLO;
  struct Case {
    const char* name;
    std::vector<u8> bytes;
  } cases[] = {
      {"a length over 1,024", framed(big, 1025)},
      {"a length of 0", framed({}, 0)},
      {"an unknown kind", framed(withKind(9, good), u32(good.size() + 1))},
      {"an index of 4", framed(withKind(LoopbackRecord::HELLO, entryBytes(4, 64, 22)), 88)},
      {"an id of 65 bytes", framed(withKind(LoopbackRecord::HELLO, entryBytes(0, 65, 22)), 89)},
      {"information of 21 bytes", framed(withKind(LoopbackRecord::HELLO, entryBytes(0, 64, 21)), 87)},
      {"a body cut short", framed(withKind(LoopbackRecord::HELLO, entryBytes(0, 64, 22)), 87)},
      {"a table from a joiner", tableBytes(0, {entryBytes(0, 8, 22)})},
      {"an empty id", framed(withKind(LoopbackRecord::HELLO, entryBytes(0, 0, 22)), 25)},
  };
  // Each case gets a new world, so the fault count starts at 0 and must be exactly 1 afterwards.
  for (Case& c : cases) {
    World w(2);
    ASSERT_TRUE(w.host());
    ASSERT_TRUE(w.join(1));
    // A proper member is in before the bad bytes come, so the checks can show that it stays.
    ASSERT_TRUE(w.runUntil([&] { return w.allJoined(); }));
    const s32 fd = rawConnect(w.driver[0]->getPort());
    // Without MSG_NOSIGNAL a connection closed early would end the whole test program with a
    // signal.
    ASSERT_EQ(::send(fd, c.bytes.data(), c.bytes.size(), MSG_NOSIGNAL), ssize_t(c.bytes.size())) << c.name;
    EXPECT_TRUE(closedByPeer(w, fd)) << c.name;
    ::close(fd);
    EXPECT_EQ(w.driver[0]->getFaultCount(), 1u) << c.name;
    // Only the host at 0 and the joiner at 1 may be there; the raw connection must not have taken
    // 2 or 3.
    for (s32 m = 0; m < 4; ++m) EXPECT_EQ(w.driver[0]->hasMember(m), m < 2) << c.name << " " << m;
    EXPECT_TRUE(w.db(0)->isMemberValid(1) && w.db(1)->isMemberValid(0)) << c.name;
    EXPECT_TRUE(w.heard[0].left.empty()) << c.name;
  }
}

TEST(LoopbackDriver, AFloodedConnectionIsCutAtItsFirstLengthWithoutReadingOn) {
  World w(1);
  ASSERT_TRUE(w.host());
  const s32 fd = rawConnect(w.driver[0]->getPort());
  // A length far over the limit, then as much more as the sockets hold: a
  // frame that read everything before looking would read it all.
  const std::vector<u8> chunk(64 * 1024, 0x5a);
  size_t queued = 0;
  for (;;) {
    const ssize_t n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    // No frame runs during this loop, so the host reads nothing and the sending stops when the
    // buffers on both sides are full.
    if (n <= 0) break;
    queued += size_t(n);
  }
  // The test says something only if more is queued than the host would ever hold, so that much is
  // required first.
  ASSERT_GT(queued, 2 * nNetwork::LoopbackRecordStream::PENDING_MAX);
  w.frame();
  EXPECT_EQ(w.driver[0]->getFaultCount(), 1u);
  // Closed with the rest unread, the connection is reset rather than ended.
  pollfd p{fd, POLLIN, 0};
  // Waits in real time, since no more frames are run.
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  u8 b[16];
  // Cleared so that an older error cannot pass for the reset.
  errno = 0;
  const ssize_t n = ::recv(fd, b, sizeof b, MSG_DONTWAIT);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(errno, ECONNRESET);
  ::close(fd);
}

TEST(LoopbackDriver, AJoinerWithTheIdOfAMemberIsNotTakenIn) {
  World w(2);
  ASSERT_TRUE(w.host());
  ASSERT_TRUE(w.join(1));
  ASSERT_TRUE(w.runUntil([&] { return w.allJoined(); }));
  LoopbackRecord hello;
  hello.kind = LoopbackRecord::HELLO;
  hello.count = 1;
  hello.entry[0].idLength = 64;
  // The id of session 1, already a member at index 1, under a new connection.
  std::memcpy(hello.entry[0].id, w.db(1)->getOwnId(), 64);
  std::vector<u8> bytes;
  ASSERT_TRUE(hello.write(bytes));
  const s32 fd = rawConnect(w.driver[0]->getPort());
  ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
  EXPECT_TRUE(closedByPeer(w, fd));
  ::close(fd);
  // Index 2 is the next one the host would have given out.
  EXPECT_FALSE(w.driver[0]->hasMember(2));
  EXPECT_TRUE(w.db(0)->isMemberValid(1));
}

TEST(LoopbackDriver, ASilentConnectionLosesItsPlaceAndASilentHostFailsTheJoin) {
  World w(2);
  ASSERT_TRUE(w.host());
  const s32 fd = rawConnect(w.driver[0]->getPort());
  // The manual clock runs 16 ms a frame: the limit is some 300 frames away.
  EXPECT_TRUE(w.runUntil([&] {
    pollfd p{fd, POLLIN, 0};
    // The pollfd has served its purpose by now and is used as room for the one byte; a result of 0
    // means the host ended the connection.
    return ::poll(&p, 1, 0) > 0 && ::recv(fd, &p, 1, MSG_DONTWAIT) == 0;
  }, 400));
  ::close(fd);
  ASSERT_TRUE(w.join(1)) << "a joiner still gets in";
  ASSERT_TRUE(w.runUntil([&] { return w.allJoined(); }));

  World lone(1);
  const s32 listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  std::memcpy(&a.sin_addr.s_addr, LOOPBACK, 4);
  socklen_t size = sizeof a;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // Nothing is ever accepted here: the connection comes up in the listener's queue, but the joiner
  // gets no answer and has to give up by its own limit.
  ASSERT_EQ(::listen(listener, 1), 0);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size);
  ASSERT_TRUE(lone.driver[0]->join(LOOPBACK, ntohs(a.sin_port)));
  EXPECT_TRUE(lone.runUntil([&] { return !lone.heard[0].joinResult.empty(); }, 400));
  // One result, and a failure: the join must not be reported twice.
  EXPECT_EQ(lone.heard[0].joinResult, std::vector<bool>{false});
  ::close(listener);
}

// A host that is not one: the test listens and answers a joiner's hello.
struct FakeHost {
  FakeHost() {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    std::memcpy(&a.sin_addr.s_addr, LOOPBACK, 4);
    socklen_t size = sizeof a;
    EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(listener, 1), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size);
    port = ntohs(a.sin_port);
  }
  ~FakeHost() {
    // There is no connection to close until greet has accepted one.
    if (peer >= 0) ::close(peer);
    ::close(listener);
  }
  // Takes the joiner's connection and its hello.
  bool greet(World& w) {
    // Frames run while waiting, because the joiner's side may need them to connect.
    if (!w.runUntil([&] {
          pollfd p{listener, POLLIN, 0};
          return ::poll(&p, 1, 0) > 0;
        }, 200))
      return false;
    // Does not block, as poll has just reported a waiting connection.
    peer = ::accept(listener, nullptr, nullptr);
    nNetwork::LoopbackRecordStream in;
    LoopbackRecord r;
    return w.runUntil([&] {
      u8 b[512];
      const ssize_t n = ::recv(peer, b, sizeof b, MSG_DONTWAIT);
      if (n > 0) in.feed(b, u32(n));
      // The hello may come in pieces; anything but RECORD means going round again with another
      // frame. The stream keeps what it has been fed so far.
      if (in.next(r) != nNetwork::LoopbackRecordStream::RECORD) return false;
      // Kept so that a table can repeat the joiner's real id, which is known only from here on.
      hello = r.entry[0];
      return true;
    }, 200) && r.kind == LoopbackRecord::HELLO;
  }
  void answer(const std::vector<u8>& bytes) const {
    EXPECT_EQ(::send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
  }
  s32 listener = -1, peer = -1;
  u16 port = 0;
  LoopbackEntry hello;
};

std::vector<u8> ownEntryBytes(const LoopbackEntry& hello, u8 index) {
  // Echoes the joiner's id and information under a chosen index: the joiner accepts a table only
  // if its own id stands at the index given to it.
  std::vector<u8> out = {index, hello.idLength};
  out.insert(out.end(), hello.id, hello.id + hello.idLength);
  out.push_back(22);
  out.insert(out.end(), hello.info, hello.info + 22);
  return out;
}

TEST(LoopbackDriver, ABadTableFailsTheJoinAndNoIndexIsTaken) {
  struct Case {
    const char* name;
    // A function and not ready bytes, because most tables contain the id from the hello.
    std::vector<u8> (*table)(const LoopbackEntry& hello);
  } cases[] = {
      {"five members",
       [](const LoopbackEntry& h) {
         std::vector<u8> body = {LoopbackRecord::TABLE, 1, 5};
         for (u8 i = 0; i < 5; ++i) {
           // The joiner's true entry stands at index 1, as the table says. The body comes to 224
           // bytes, within the 1,024 allowed, so its length is not what fails it.
           const std::vector<u8> e = i == 1 ? ownEntryBytes(h, 1) : entryBytes(i, 8, 22);
           body.insert(body.end(), e.begin(), e.end());
         }
         return framed(body, u32(body.size()));
       }},
      {"an index given twice",
       [](const LoopbackEntry& h) { return tableBytes(1, {entryBytes(0, 8, 22), ownEntryBytes(h, 1), entryBytes(1, 9, 22)}); }},
      {"the joiner's index not in the table",
       [](const LoopbackEntry&) { return tableBytes(2, {entryBytes(0, 8, 22), entryBytes(1, 9, 22)}); }},
      {"another id at the joiner's index",
       [](const LoopbackEntry&) { return tableBytes(1, {entryBytes(0, 8, 22), entryBytes(1, 9, 22)}); }},
      {"the joiner's own entry first, as if host",
       [](const LoopbackEntry& h) { return tableBytes(0, {ownEntryBytes(h, 0), entryBytes(1, 9, 22)}); }},
      {"the joiner's id twice",
       [](const LoopbackEntry& h) { return tableBytes(1, {ownEntryBytes(h, 0), ownEntryBytes(h, 1)}); }},
      {"two others with one id",
       [](const LoopbackEntry& h) {
         // Entries 0 and 2 both have 8 id bytes, 0x40 to 0x47, and so the same id.
         return tableBytes(1, {entryBytes(0, 8, 22), ownEntryBytes(h, 1), entryBytes(2, 8, 22)});
       }},
      {"an END", [](const LoopbackEntry&) { return framed({LoopbackRecord::END}, 1); }},
      {"a JOINED before the table",
       [](const LoopbackEntry&) { return framed(withKind(LoopbackRecord::JOINED, entryBytes(2, 8, 22)), 33); }},
  };
  for (Case& c : cases) {
    World w(1);
    FakeHost fake;
    ASSERT_TRUE(w.driver[0]->join(LOOPBACK, fake.port)) << c.name;
    ASSERT_TRUE(fake.greet(w)) << c.name;
    EXPECT_EQ(fake.hello.idLength, 64) << c.name;
    fake.answer(c.table(fake.hello));
    ASSERT_TRUE(w.runUntil([&] { return !w.heard[0].joinResult.empty(); }, 200)) << c.name;
    EXPECT_EQ(w.heard[0].joinResult, std::vector<bool>{false}) << c.name;
    EXPECT_EQ(w.session(0)->getDriver()->getState(), SessionDriver::STATE_SETTLED) << c.name;
    // No index may be left over from the refused table.
    EXPECT_EQ(w.driver[0]->getOwnIndex(), -1) << c.name;
    EXPECT_FALSE(w.db(0)->isJoined()) << c.name;
  }
}

TEST(LoopbackDriver, AJoinedRecordThatRepeatsAnIndexClosesTheHostsConnection) {
  World w(1);
  FakeHost fake;
  ASSERT_TRUE(w.driver[0]->join(LOOPBACK, fake.port));
  ASSERT_TRUE(fake.greet(w));
  // A proper table: the fake host at 0 and the joiner at 1.
  fake.answer(tableBytes(1, {entryBytes(0, 8, 22), ownEntryBytes(fake.hello, 1)}));
  ASSERT_TRUE(w.runUntil([&] { return w.db(0)->isJoined(); }, 200));
  EXPECT_EQ(w.driver[0]->getOwnIndex(), 1);
  EXPECT_EQ(w.driver[0]->getHostIndex(), 0);
  // A new member at index 2 is taken; one at the joiner's own index is not.
  fake.answer(framed(withKind(LoopbackRecord::JOINED, entryBytes(2, 10, 22)), 36));
  ASSERT_TRUE(w.runUntil([&] { return w.driver[0]->hasMember(2); }, 200));
  fake.answer(framed(withKind(LoopbackRecord::JOINED, entryBytes(1, 11, 22)), 37));
  // The bad record costs the host its connection, and with it its place at index 0.
  ASSERT_TRUE(w.runUntil([&] { return !w.driver[0]->hasMember(0); }, 200));
  EXPECT_EQ(w.driver[0]->getFaultCount(), 1u);
  // Member 2 stays in the table, as only the host's connection was closed.
  EXPECT_TRUE(w.driver[0]->hasMember(1) && w.driver[0]->hasMember(2));
  EXPECT_EQ(w.driver[0]->getHostIndex(), 1) << "the lowest remaining index";
  u8 b[16];
  // The fake host sees an orderly end; anything sent before it is read and passed over.
  EXPECT_TRUE(w.runUntil([&] { return ::recv(fake.peer, b, sizeof b, MSG_DONTWAIT) == 0; }, 200));
}

TEST(LoopbackDriver, TheEndJobTellsThePeersAndTheSessionCloses) {
  World w(2);
  ASSERT_TRUE(w.host());
  ASSERT_TRUE(w.join(1));
  ASSERT_TRUE(w.runUntil([&] { return w.allJoined(); }));
  nNetwork::SessionDriver* sd = w.session(1)->getDriver();
  KxNetObject::Fatal error;
  error.mNo = s32(0x80010002);
  sd->onTerminated(error);
  // An end time of now makes the job due at once.
  sd->setEndTime(KxNetClock::now());
  // frame() sets the driver to null when it finds that the session has let its socket go, so this
  // waits for the session to close by itself, without World::leave.
  ASSERT_TRUE(w.runUntil([&] { return w.driver[1] == nullptr; }, 200));
  EXPECT_FALSE(w.db(1)->isJoined()) << "the session closed";
  // The host needs frames of its own to read the END.
  ASSERT_TRUE(w.runUntil([&] { return !w.driver[0]->hasMember(1); }, 200));
  EXPECT_EQ(w.driver[0]->getFaultCount(), 0u) << "an END, not a fault";
  EXPECT_FALSE(w.db(0)->isMemberValid(1));
}

}  // namespace
