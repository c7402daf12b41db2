// The match object on a session of three: entry announcements, the host's
// match and terminate, and messages from members that are not the host.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/KxStream.h"
#include "engine/network/nNetworkMatch.h"
#include "engine/network/nNetworkSystemMessage.h"
#include "tests/engine/network/NetworkTransportFixture.h"

namespace {

using kxnettest::ManualNetClock;
using kxnettest::NetworkScope;
using kxnettest::TransportEnd;
using nNetwork::SessionDatabase;

// Keeps each entry call in order and counts the other two, so a callback that comes twice or with
// the wrong member shows up in a comparison.
struct Heard : nNetwork::SessionObserver {
  void onEntryChanged(s32 m, bool on) override { entries.push_back({m, on}); }
  void onMatched() override { ++matched; }
  void onMatchTerminated() override { ++terminated; }
  std::vector<std::pair<s32, bool>> entries;
  int matched = 0, terminated = 0;
};

// This peer is member `own` of three; member 0 is the host; the others are
// on routes 0 and 1 (back end peers 100 and 101).
struct Three : TransportEnd {
  // The id seed is the member index plus one, both here and for the peers below, so the three ids
  // differ.
  explicit Three(s32 own) : TransportEnd(0xA0, u8(own + 1), own) {
    s32 route = 0;
    for (s32 m = 0; m < 3; ++m) {
      db()->setMemberValid(m, true);
      // Skips the own slot without using up a route: for own 1, member 0 gets route 0 (peer 100)
      // and member 2 gets route 1 (peer 101); for own 0, members 1 and 2 get them.
      if (m != own) {
        openRoute(route, 0xB0 + u32(m), u8(m + 1), 100 + route, m);
        ++route;
      }
    }
    db()->setHost(0);
    db()->setStateBit(SessionDatabase::STATE_JOINED, true);
    session.addObserver(&heard);
  }
  // `heard` is destroyed before the base's session, so it has to be taken off the session first.
  ~Three() { session.removeObserver(&heard); }
  nNetwork::Match* match() { return session.getMatch(); }
  // Encodes the message and hands it straight to the session as if `from` had sent it, bypassing
  // routes and transport. If encoding fails, the assertion returns early and nothing is delivered.
  void receive(s32 from, cRemoteCall* m) {
    u8 buffer[64];
    KxMemoryStream s(buffer, sizeof buffer, KxMemoryStream::WRITABLE);
    ASSERT_TRUE(cRemoteCall::encode(&s, m));
    session.receiveSystemMessage(from, buffer, s.getPosition());
  }
  // A frame of the driver and connections; the peers reached by the packets.
  std::set<s32> frame(ManualNetClock& clock) {
    // Cleared first, so the result covers this frame only; as a set it names a peer once however
    // many datagrams went to it.
    session.mSent.clear();
    session.updateDriver();
    session.updateConnections();
    clock.advance(40);
    session.updateTransport();
    std::set<s32> peers;
    for (const auto& d : session.mSent) peers.insert(d.peerId);
    return peers;
  }
  Heard heard;
};

TEST(MatchHost, TheHostsMatchWithMembersZeroAndTwoEnteredReachesEveryone) {
  NetworkScope scope;
  ManualNetClock clock;
  Three host(0);
  host.frame(clock);
  EXPECT_TRUE(host.match()->enterEntry());
  EXPECT_FALSE(host.match()->enterEntry());
  nNetwork::RpcNetSystem_Entry entry;
  entry.mEntry = true;
  host.receive(2, &entry);
  // Member 1 never enters, which is why the match below must leave it out.
  EXPECT_FALSE(host.db()->getMember(1)->isEntry());
  EXPECT_EQ(host.heard.entries, (std::vector<std::pair<s32, bool>>{{0, true}, {2, true}}));
  // The own entry goes to the two others.
  EXPECT_EQ(host.frame(clock), (std::set<s32>{100, 101}));

  EXPECT_TRUE(host.match()->requestMatch());
  EXPECT_FALSE(host.match()->requestMatch());
  EXPECT_EQ(host.frame(clock), (std::set<s32>{100, 101}));
  EXPECT_EQ(host.heard.matched, 1) << "the host's own copy came back through the callback queue";
  EXPECT_TRUE(host.db()->getState() & SessionDatabase::STATE_MATCHED);
  // Indexed by member: 0 and 2 entered, 1 did not.
  const bool bits[3] = {true, false, true};
  for (s32 m = 0; m < 3; ++m) EXPECT_EQ(host.db()->getMember(m)->isMatch(), bits[m]) << m;
  EXPECT_FALSE(host.match()->requestMatch()) << "matched already";

  EXPECT_TRUE(host.match()->requestTerminate());
  host.frame(clock);
  EXPECT_EQ(host.heard.terminated, 1);
  // Masks both bits and expects one, so terminating must also clear the matched bit.
  EXPECT_EQ(host.db()->getState() & (SessionDatabase::STATE_MATCHED | SessionDatabase::STATE_TERMINATED),
            SessionDatabase::STATE_TERMINATED);
}

TEST(MatchHost, OnlyTheHostMovesTheSession) {
  struct Case {
    const char* name;
    s32 sender;
    bool taken;
  } cases[] = {{"from the host", 0, true}, {"from another member", 2, false}, {"from the own member", 1, false},
               {"from no member", 3, false}};
  for (const Case& c : cases) {
    // Built anew for each case, so the counts start at zero; the scope comes first and therefore
    // outlives the peer's session.
    NetworkScope scope;
    ManualNetClock clock;
    Three peer(1);
    nNetwork::RpcNetSystem_Match m;
    m.mFlag = true;
    // One bit per member: 0b0110 names members 1 and 2, so this peer's own bit is set and
    // isMatch() depends only on whether the sender was accepted.
    m.mMask = 0b0110;
    peer.receive(c.sender, &m);
    EXPECT_EQ(peer.heard.matched, c.taken ? 1 : 0) << c.name;
    EXPECT_EQ(peer.db()->getMember(1)->isMatch(), c.taken) << c.name;
    nNetwork::RpcNetSystem_Terminate t;
    t.mFlag = true;
    peer.receive(c.sender, &t);
    EXPECT_EQ(peer.heard.terminated, c.taken ? 1 : 0) << c.name;
  }
}

TEST(MatchHost, MovingBackFailsTheHostsRouteAndAJoiningMemberHearsTheState) {
  NetworkScope scope;
  ManualNetClock clock;
  Three peer(1);
  nNetwork::RpcNetSystem_Match m;
  m.mFlag = true;
  m.mMask = 0b0011;
  peer.receive(0, &m);
  // The same message with its flag off, after the match was taken, is the step backward.
  m.mFlag = false;
  peer.receive(0, &m);
  // For own member 1, route 0 leads to the host and route 1 to member 2, which sent nothing and
  // must stay without an error.
  EXPECT_EQ(peer.route(0)->getError().mNo, s32(nNetwork::Match::ERROR_BACKWARD));
  EXPECT_EQ(peer.route(1)->getError().mNo, 0);

  Three host(0);
  host.match()->enterEntry();
  host.frame(clock);
  // Member 2 is on route 1, hence peer 101 below.
  host.match()->onMemberJoined(2);
  EXPECT_EQ(host.frame(clock).count(101), 1u) << "entry, match and terminate go to the new member";
}

}  // namespace
