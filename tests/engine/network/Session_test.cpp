// The session's addressed send, its observers, and the talker's tick.
#include <gtest/gtest.h>

#include <set>

#include "engine/network/nNetworkMatch.h"
#include "engine/network/nNetworkProtocol.h"
#include "engine/network/nNetworkTalker.h"
#include "tests/engine/network/NetworkTransportFixture.h"

namespace {

using kxnettest::ManualNetClock;
using kxnettest::NetworkScope;
using kxnettest::TransportEnd;

// Keeps the member index of each delivery and drops the payload, so a test can count deliveries as
// well as see whom they name. The receiver is bound to this object's address, so a Collector has
// to stay in place while a callback entry points at its receiver.
class Collector : public KxObject {
 public:
  void take(s32 member, const void*, u32) { got.push_back(member); }
  std::vector<s32> got;
  nNetwork::MemberCallback receiver{this, &Collector::take};
};

// This peer is member 0 of three; members 1 and 2 on routes 0 and 1 (back
// end peers 100 and 101).
struct Three : TransportEnd {
  Three() : TransportEnd(0xA0, 1, 0) {
    openRoute(0, 0xB0, 2, 100, 1);
    openRoute(1, 0xC0, 3, 101, 2);
    for (s32 m = 0; m < 3; ++m) db()->setMemberValid(m, true);
    // The own tag starts at 1, the base for the 2 and 3 expected by the tagged send test.
    db()->getMember(0)->setTag(1);
    // Without the joined bit a send reaches no peer; the not-joined test clears it for that
    // reason.
    db()->setStateBit(nNetwork::SessionDatabase::STATE_JOINED, true);
    // Entry 5 is the last argument of each send below; a send on another entry would never reach
    // the Collector.
    session.getCallback()->setEntry(5, &local.receiver, false, false);
  }
  // The peers the next packets go to.
  std::set<s32> peersReached(ManualNetClock& clock) {
    // Dropping the earlier packets first makes the result show this one tick alone; the set folds
    // several packets to one peer into one element.
    session.mSent.clear();
    clock.advance(40);
    session.updateTransport();
    std::set<s32> peers;
    for (const auto& d : session.mSent) peers.insert(d.peerId);
    return peers;
  }
  Collector local;
};

// Each case gets its own session, so nothing queued or delivered by one can be counted for the
// next. The group bits of a destination lie eight above the member's own group mask: member 2 has
// group 0x02, so 0x0200 finds it. Flag 0x20 turns the destination into a route number: 1 alone is
// member 1 on peer 100, while 1 with the flag is route 1 and so peer 101.
TEST(SessionSend, EveryDestinationCodeReachesTheMembersItNames) {
  struct Case {
    const char* name;
    s32 destination;
    u32 flags;
    std::set<s32> peers;
    bool local;
  } cases[] = {
      {"every other member", 192, 0, {100, 101}, false},
      {"every member", 128, 0, {100, 101}, true},
      {"every member but the muted", 0x10080, 0, {100}, true},
      {"every member and groups 1 and 2", 0x0380, 0, {100, 101}, true},
      {"group 2 only", 0x0200, 0, {101}, false},
      {"member 1", 1, 0, {100}, false},
      {"the own member", 64, 0, {}, true},
      {"member 0, the own", 0, 0, {}, true},
      {"a member that is not there", 3, 0, {}, false},
      {"route 1", 1, 0x20, {101}, false},
      {"route 5", 5, 0x20, {}, false},
  };
  for (const Case& c : cases) {
    NetworkScope scope;
    ManualNetClock clock;
    Three e;
    // Being muted takes member 2 out of a send only when the code carries 0x10000; plain 128 and
    // 192 still reach it on peer 101.
    e.db()->getMember(2)->setMute(true);
    e.db()->getMember(2)->setGroup(0x02);
    e.db()->getMember(1)->setGroup(0x01);
    // One tick ahead of the send lets out whatever is already due, so the peers collected
    // afterwards belong to the send.
    e.peersReached(clock);
    const u8 data[12] = {1, 2, 3};
    e.session.send(data, sizeof data, c.destination, 0x10 | c.flags, 5);
    EXPECT_EQ(e.peersReached(clock), c.peers) << c.name;
    e.session.getCallback()->update();
    // A count of exactly one also rules out a second local copy when a code names both every
    // member and groups.
    EXPECT_EQ(e.local.got.size(), c.local ? 1u : 0u) << c.name;
    if (c.local && !e.local.got.empty()) {
      // The local copy names the own member, 0, as its sender; out of a session it is -1 instead.
      EXPECT_EQ(e.local.got[0], 0) << c.name;
    }
  }
}

// The cases share one session, so their order matters: the tag goes from 1 to 2 and then to 3 with
// flags 0x110, and stays at 3 when only 0x100 or only 0x10 is given. Destination 192 covers two
// peers, yet the tag rises once for the send and not once for each peer.
TEST(SessionSend, ATaggedReliableSendRaisesTheOwnTagByOne) {
  NetworkScope scope;
  ManualNetClock clock;
  Three e;
  const u8 data[4] = {};
  struct Case {
    u32 flags;
    u32 tagAfter;
  } cases[] = {{0x110, 2}, {0x110, 3}, {0x100, 3}, {0x10, 3}};
  for (const Case& c : cases) {
    e.session.send(data, sizeof data, 192, c.flags, 5);
    EXPECT_EQ(e.db()->getMember(0)->getTag(), c.tagAfter) << std::hex << c.flags;
  }
}

TEST(SessionSend, AMessageTooLongForThePeersIsRefusedToTheCaller) {
  NetworkScope scope;
  ManualNetClock clock;
  Three e;
  // The two sizes differ by a single byte, so the cases pin the limit itself: LARGE_SIZE bytes go
  // out and one more does not. The longest comes last on the same session, which shows that the
  // refusals before it leave the routes able to send.
  const std::vector<u8> longest(nNetwork::ProtocolStandard::LARGE_SIZE, 7), tooLong(longest.size() + 1, 7);
  struct Case {
    const char* name;
    const std::vector<u8>* data;
    s32 destination;
    u32 flags;
    bool sent;
  } cases[] = {
      {"every other member", &tooLong, 192, 0x10, false},
      {"one member", &tooLong, 1, 0x10, false},
      {"a route", &tooLong, 1, 0x30, false},
      {"unreliably", &tooLong, 2, 0x00, false},
      {"the longest", &longest, 192, 0x10, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(e.session.send(c.data->data(), u32(c.data->size()), c.destination, c.flags, 5), c.sent) << c.name;
    // Refusing the message is no fault of the routes.
    EXPECT_FALSE(e.route(0)->hasError()) << c.name;
    EXPECT_FALSE(e.route(1)->hasError()) << c.name;
  }
}

TEST(SessionSend, NotJoinedOnlyDeliversLocallyAndAfterCloseNobodyIsADestination) {
  NetworkScope scope;
  ManualNetClock clock;
  Three e;
  e.db()->setStateBit(nNetwork::SessionDatabase::STATE_JOINED, false);
  const u8 data[4] = {};
  // Only 128 and 64 include the own member, so four sends leave two local deliveries, each with
  // sender -1.
  for (s32 d : {128, 64, 1, 192}) e.session.send(data, sizeof data, d, 0x10, 5);
  EXPECT_TRUE(e.peersReached(clock).empty());
  e.session.getCallback()->update();
  EXPECT_EQ(e.local.got, (std::vector<s32>{-1, -1}));

  struct Observer : nNetwork::SessionObserver {
    void onClosed() override { ++closed; }
    int closed = 0;
  } first, second;
  EXPECT_TRUE(e.session.addObserver(&first));
  EXPECT_TRUE(e.session.addObserver(&second));
  // An observer already on the list is refused; otherwise the close below would call it twice.
  EXPECT_FALSE(e.session.addObserver(&first));
  e.session.close();
  // Index 3 was never made valid, while 0 to 2 were; after the close even the own member answers
  // to no code.
  for (s32 m = 0; m < 4; ++m)
    for (s32 d : {m, 64, 128, 192}) EXPECT_FALSE(e.session.isDestination(m, d));
  EXPECT_EQ(first.closed, 1);
  EXPECT_EQ(second.closed, 1);
  // Closing a session that is already closed still tells the observers left on the list, so the
  // second one counts to 2 while the removed one stays at 1.
  e.session.removeObserver(&first);
  e.session.close();
  EXPECT_EQ(first.closed, 1);
  EXPECT_EQ(second.closed, 2);
  // The observers are locals built after the session's owner and so are destroyed before it;
  // taking this one off keeps the session from holding a pointer to a dead object.
  e.session.removeObserver(&second);
}

TEST(SessionTalker, TicksEveryHundredMillisecondsAndCatchesUp) {
  ManualNetClock clock;
  clock.advance(1000);
  const u64 start = KxNetClock::now();
  nNetwork::Talker t;
  EXPECT_FALSE(t.update()) << "not set up";
  t.setLoopback(true);
  EXPECT_FALSE(t.isLoopback()) << "taken only while set up";
  t.setInit(true);
  // With no earlier tick on record the first update is due at once and sets the next one from the
  // present time.
  EXPECT_TRUE(t.update());
  EXPECT_EQ(t.getSendTime(), start + 100) << "fallen behind: now + 100";
  clock.advance(50);
  EXPECT_FALSE(t.update());
  // Now 110 ms after the start, so the tick due at 100 runs. The next is set at start + 200 and
  // not at start + 210, because a tick that is only a little late keeps to the schedule.
  clock.advance(60);
  EXPECT_TRUE(t.update());
  EXPECT_EQ(t.getSendTime(), start + 200);
  EXPECT_EQ(t.getDestination(), 192);
}

}  // namespace

namespace {

TEST(SessionTalker, FinalTakesTheTalkingBitOffTheFirstSessionsOwnMember) {
  kxnettest::NetworkScope scope;
  kxnettest::ManualNetClock clock;
  nNetwork::SessionDatabase* db = scope.network.getSessionDatabase();
  ASSERT_NE(db, nullptr);
  // An own index other than 0 shows that the talker looks the member up by it and does not simply
  // take the first slot.
  db->setOwnIndex(1);
  db->setMemberValid(1, true);
  db->getMember(1)->setTalking(true);
  {
    nNetwork::Talker t;
    t.setInit(true);
    t.setLoopback(true);
    EXPECT_TRUE(t.isLoopback());
    t.final();
    EXPECT_FALSE(t.isInit());
    EXPECT_FALSE(db->getMember(1)->isTalking());
    // Both the bit and the set-up state are put back, so that the destructor at the end of this
    // block has something to undo.
    db->getMember(1)->setTalking(true);
    t.setInit(true);
  }
  EXPECT_FALSE(db->getMember(1)->isTalking()) << "destruction does the same";
}

}  // namespace
