// The protocols: how a message is queued in pieces, what a section carries,
// acknowledgements and retransmission by redundancy level and timeout,
// dropping under congestion, reassembly in the block or the large buffer,
// what a damaged or hostile section does, and the broadcast and minimum
// kinds. Sections go from one protocol's write to the other's read, as the
// transport hands them over.
#include "engine/network/nNetworkProtocol.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/network/nNetworkSectionEntry.h"
#include "tests/engine/network/NetworkProtocolFixture.h"

namespace {

using kxnettest::ManualNetClock;
using kxnettest::NetworkScope;
using kxnettest::pattern;
using kxnettest::ProtocolEnd;
using nNetwork::ProtocolStandard;

// Two ends in one process whose sections are handed over directly, with no loss, on the manual
// clock. Route 0 is the one exchange uses. Both ends hold a ProtocolStandard, which is what makes
// the casts in pa and pb valid.
struct StandardPair {
  explicit StandardPair(u32 redundancy = 0)
      : a(new ProtocolStandard(false, redundancy)), b(new ProtocolStandard(false, redundancy)) {}
  ProtocolStandard* pa() { return static_cast<ProtocolStandard*>(a.protocol); }
  ProtocolStandard* pb() { return static_cast<ProtocolStandard*>(b.protocol); }
  // One section each way on route 0, then the frame's update; true when
  // anything was written.
  bool exchange(ManualNetClock& clock, u64 ms = 16) {
    // a's section is read by b before b writes, so b's section can acknowledge it within the same
    // frame. The updates follow, and the clock moves last, so that all steps of one frame share
    // one time.
    const std::vector<u8> ab = a.writeSection(0);
    if (!ab.empty()) b.protocol->read(0, ab.data(), u32(ab.size()));
    const std::vector<u8> ba = b.writeSection(0);
    if (!ba.empty()) a.protocol->read(0, ba.data(), u32(ba.size()));
    a.protocol->update();
    b.protocol->update();
    clock.advance(ms);
    return !ab.empty() || !ba.empty();
  }
  // Stops at the first frame in which neither end writes, not when the queues are empty. An entry
  // waiting for its timeout also gives a silent frame, so this suits exchanges where nothing gets
  // lost.
  void pump(ManualNetClock& clock, int frames = 400) {
    for (int i = 0; i < frames && exchange(clock); ++i) {
    }
  }
  // Members are built in this order and destroyed in reverse, whatever the constructor's list
  // says, so the scope and the clock exist before both ends and outlast them.
  NetworkScope scope;
  ManualNetClock clock;
  ProtocolEnd a, b;
};

// The entries of one standard section.
struct ParsedSection {
  nNetwork::StandardSectionHead head;
  std::vector<nNetwork::SectionEntry> entries;
};
ParsedSection parse(const std::vector<u8>& data) {
  ParsedSection p;
  nNetwork::StandardEntryReader r(data.data(), u32(data.size()));
  EXPECT_TRUE(r.readHead(p.head));
  nNetwork::SectionEntry e;
  while (r.next(e)) p.entries.push_back(e);
  EXPECT_FALSE(r.isFailed());
  return p;
}

TEST(ProtocolStandardSend, MessagesBecomePiecesWithTagAndTrailer) {
  // getCount goes up by two for each entry on the wire, while the tail sequence grows by one for
  // each reliable entry only. So 400 unreliable bytes become 192 + 192 + 16 and a trailer: eight
  // counted, but one number, the trailer's. A tag (0x100) without the reliable flag (0x10) is left
  // out.
  struct Case {
    const char* name;
    u32 length, flags;
    u32 entries, tailGrowth;
    std::vector<u8> codes;
  } cases[] = {
      {"193 reliable", 193, 0x10, 6, 3, {192, 1, 254}},
      {"192 reliable", 192, 0x10, 2, 1, {192}},
      {"tagged 10", 10, 0x110, 4, 2, {255, 10}},
      {"tag needs reliable", 10, 0x100, 2, 0, {10}},
      {"empty", 0, 0x10, 2, 1, {0}},
      {"400 unreliable", 400, 0x05, 8, 1, {192, 192, 16, 254}},
  };
  for (const Case& c : cases) {
    StandardPair p;
    const std::vector<u8> data = pattern(c.length);
    ASSERT_TRUE(p.pa()->send(data.data(), c.length, 0, c.flags, 3, 0x01020304)) << c.name;
    const ProtocolStandard::Queue* q = p.pa()->getQueue(0);
    EXPECT_EQ(q->getCount(), s32(c.entries)) << c.name;
    EXPECT_EQ(u16(q->mTailSequence - 1), c.tailGrowth) << c.name;
    const ParsedSection s = parse(p.a.writeSection(0));
    ASSERT_EQ(s.entries.size(), c.codes.size()) << c.name;
    for (size_t i = 0; i < c.codes.size(); ++i) {
      const nNetwork::SectionEntry& e = s.entries[i];
      EXPECT_EQ(e.lengthCode, c.codes[i]) << c.name << " " << i;
      EXPECT_EQ(e.getCallbackIndex(), 3) << c.name;
      EXPECT_TRUE(e.flags & nNetwork::ENTRY_FIRST_SEND) << c.name;
      const bool piece = e.lengthCode <= 192;
      // Tag and trailer entries are always reliable.
      const bool reliable = piece ? bool(c.flags & 0x10) : true;
      EXPECT_EQ(bool(e.flags & nNetwork::ENTRY_RELIABLE), reliable) << c.name << " " << i;
      EXPECT_EQ(bool(e.flags & nNetwork::ENTRY_FRAGMENT), piece && c.length > 192) << c.name << " " << i;
    }
    const u32 last = c.codes.back() == 254 ? s.entries.back().value : c.length;
    const u32 tag = c.codes.front() == 255 ? s.entries.front().value : 0x01020304u;
    EXPECT_EQ(last, c.length) << c.name;
    EXPECT_EQ(tag, 0x01020304u) << c.name;
  }
}

TEST(ProtocolStandardSend, RefusedWhenTheRouteIsClosedOrThePoolIsOut) {
  StandardPair p;
  const std::vector<u8> data = pattern(100);
  p.pa()->closeRoute(1);
  EXPECT_FALSE(p.pa()->send(data.data(), 100, 1, 0x10, 0, 0));
  EXPECT_FALSE(p.pa()->send(data.data(), 100, 4, 0x10, 0, 0));
  EXPECT_FALSE(p.pa()->send(nullptr, 100, 0, 0x10, 0, 0));
  // A message the pool cannot hold is refused whole: nothing of it is queued.
  nNetwork::BlockPool* pool = p.a.session.getBlockPool();
  std::vector<u8*> taken;
  while (pool->getFreeCount() > 2) taken.push_back(pool->takeBlock());
  const std::vector<u8> big = pattern(5000);
  EXPECT_FALSE(p.pa()->send(big.data(), 5000, 0, 0x10, 0, 0));
  // Count and tail as before show that the failed send leaves no pieces behind and uses no
  // sequence number; a skipped number would leave the receiver waiting for an entry that never
  // comes.
  EXPECT_EQ(p.pa()->getQueue(0)->getCount(), 0);
  EXPECT_EQ(p.pa()->getQueue(0)->mTailSequence, 1);
  for (u8* b : taken) pool->giveBack(b);
}

TEST(ProtocolStandardRoundTrip, ReliableMessagesArriveWholeAndInOrder) {
  StandardPair p;
  // The lengths sit on both sides of each limit: 192 and 193 around the split into pieces, 1,024
  // and 1,025 around the change from block to large buffer, and 16,384 as the longest message
  // accepted.
  const u32 lengths[] = {1, 192, 193, 1000, 1024, 1025, 10000, 16384};
  for (u32 i = 0; i < std::size(lengths); ++i) {
    const std::vector<u8> data = pattern(lengths[i], i);
    ASSERT_TRUE(p.pa()->send(data.data(), lengths[i], 0, 0x10, i % 16, 0));
  }
  p.pump(p.clock);
  ASSERT_EQ(p.b.session.mDelivered.size(), std::size(lengths));
  for (u32 i = 0; i < std::size(lengths); ++i) {
    const kxnettest::Delivered& d = p.b.session.mDelivered[i];
    EXPECT_EQ(d.data, pattern(lengths[i], i)) << lengths[i];
    EXPECT_EQ(d.callbackIndex, i % 16);
    EXPECT_EQ(d.route, 0);
    // Up to 1,024 bytes the message is put together in the route's block.
    EXPECT_EQ(d.fromPool, lengths[i] <= 1024) << lengths[i];
  }
  // Everything was acknowledged: the sender's queue is empty.
  EXPECT_EQ(p.pa()->getQueue(0)->getCount(), 0);
  EXPECT_EQ(p.pa()->getQueue(0)->mHeadSequence, p.pa()->getQueue(0)->mTailSequence);
  EXPECT_EQ(p.a.route(0)->getError().mNo, 0);
}

TEST(ProtocolStandardRoundTrip, TheTagGoesToTheMemberBehindTheRoute) {
  StandardPair p;
  p.b.route(0)->setMemberIndex(2);
  const std::vector<u8> data = pattern(300);
  ASSERT_TRUE(p.pa()->send(data.data(), 300, 0, 0x110, 1, 77));
  p.pump(p.clock);
  ASSERT_EQ(p.b.session.mDelivered.size(), 1u);
  EXPECT_EQ(p.b.session.getDatabase()->getMember(2)->getTag(), 77u);
}

TEST(ProtocolStandardRoundTrip, ARefusedDeliveryFailsTheRoute) {
  StandardPair p;
  p.b.session.mRefuse = true;
  const u8 one = 1;
  ASSERT_TRUE(p.pa()->send(&one, 1, 0, 0x10, 0, 0));
  p.pump(p.clock);
  EXPECT_EQ(p.b.route(0)->getError().mNo, s32(nNetwork::ROUTE_ERROR_SEND));
}

TEST(ProtocolStandardRoundTrip, AReceiverMayCloseTheRouteWhileTakingAMessage) {
  StandardPair p;
  const std::vector<u8> m = pattern(50), big = pattern(2000);
  ASSERT_TRUE(p.pa()->send(m.data(), 50, 0, 0x10, 0, 0));
  ASSERT_TRUE(p.pa()->send(big.data(), 2000, 0, 0x10, 0, 0));
  // Runs inside read, with pieces of the 2,000-byte message still to come in the same section.
  // read must notice the closed route and stop, or it would start reassembly and take a large
  // buffer for a route already shut.
  p.b.session.mOnDeliver = [&] { p.pb()->closeRoute(0); };
  const std::vector<u8> section = p.a.writeSection(0);
  p.pb()->read(0, section.data(), u32(section.size()));
  ASSERT_EQ(p.b.session.mDelivered.size(), 1u);
  EXPECT_FALSE(p.pb()->getQueue(0)->mOpen);
  EXPECT_EQ(p.pb()->getReassembly(0)->length, 0u);
  EXPECT_EQ(p.pb()->getReassembly(0)->large, nullptr);
}

TEST(ProtocolStandardRetransmission, TheLevelSetsCopiesThenTheTimeoutRules) {
  struct Case {
    const char* name;
    u32 redundancy;
    bool stats;
    u32 rto;
    std::vector<bool> sentAt;  // each write 16 ms apart, no acknowledgement
  } cases[] = {
      // Level 0 without statistics: once, then after 1,024 ms.
      {"no statistics", 1, false, 1024, {true, false, false}},
      // Level 1 from the redundancy: two consecutive packets, then after RttQ3.
      {"level 1", 1, true, 256, {true, true, false}},
  };
  for (const Case& c : cases) {
    StandardPair p(c.redundancy);
    const u8 one = 1;
    ASSERT_TRUE(p.pa()->send(&one, 1, 0, 0x10, 0, 0));
    for (size_t i = 0; i < c.sentAt.size(); ++i) {
      EXPECT_EQ(!p.a.writeSection(0, 512, c.stats).empty(), c.sentAt[i]) << c.name << " " << i;
      p.clock.advance(16);
    }
    // The timeout counts from the last transmission.
    const u32 copies = c.redundancy && c.stats ? 2 : 1;
    // Lands 1 ms before the timeout. At level 1 the second copy left at 16 and the clock stands at
    // 48, so 32 ms have passed; 256 - 32 - 1 = 223 brings it to 255. Without statistics the one
    // copy left at 0, and 1,024 - 48 - 1 = 975 is added.
    p.clock.advance(c.rto - 16 * (c.sentAt.size() - copies + 1) - 1);
    EXPECT_TRUE(p.a.writeSection(0, 512, c.stats).empty()) << c.name;
    p.clock.advance(1);
    const std::vector<u8> again = p.a.writeSection(0, 512, c.stats);
    ASSERT_FALSE(again.empty()) << c.name;
    const ParsedSection s = parse(again);
    ASSERT_EQ(s.entries.size(), 1u);
    EXPECT_FALSE(s.entries[0].flags & nNetwork::ENTRY_FIRST_SEND) << c.name;
    EXPECT_EQ(p.pa()->getLevel(c.stats ? p.a.route(0) : nullptr, nullptr), c.stats ? c.redundancy : 0u);
  }
}

TEST(ProtocolStandardRetransmission, LossAndUseRaiseOrLowerTheLevel) {
  // Loss 0.06 gives (245 + 256) / 256, still 1, and 0.07 gives (286 + 256) / 256 = 2; at 0.2 the 4
  // is held to level 3. Redundancy 3 lifts the level where loss alone gives 1. Bandwidth use takes
  // levels away: at loss 0.2, 60% leaves 2, 80% leaves 1 and 95% none.
  struct Case {
    f32 sendLoss;
    u32 redundancy;
    u32 bytesInASecond;  // bandwidth use is bytes / 8,000 at 65,536 bits a second
    u32 level;
  } cases[] = {
      // RttQ3 256: h = (loss x 4,096 + 256) / 256.
      {0.0f, 0, 0, 1},    {0.06f, 0, 0, 1},   {0.07f, 0, 0, 2},   {0.2f, 0, 0, 3},
      {0.0f, 3, 0, 3},    {0.2f, 0, 4800, 2}, {0.2f, 0, 6400, 1}, {0.2f, 0, 7600, 0},
  };
  for (const Case& c : cases) {
    StandardPair p(c.redundancy);
    nNetwork::Route* r = p.a.route(0);
    r->addReportedLoss(c.sendLoss);
    r->tick(1);
    r->onPacketSent(c.bytesInASecond);
    r->tick(1001);
    EXPECT_EQ(p.pa()->getLevel(r, nullptr), c.level) << c.sendLoss << " " << c.bytesInASecond;
  }
}

TEST(ProtocolStandardAcknowledgement, OnlyNumbersInsideTheWindowCount) {
  StandardPair p;
  const std::vector<u8> data = pattern(10);
  ASSERT_TRUE(p.pa()->send(data.data(), 10, 0, 0x10, 0, 0));
  ASSERT_TRUE(p.pa()->send(data.data(), 10, 0, 0x10, 0, 0));
  ASSERT_FALSE(p.a.writeSection(0).empty());
  // Numbers 1 and 2 are outstanding, so head is 1 and tail 3. 3 was never sent, and 0 and 0x8000
  // lie outside the window; all three are ignored. 1 frees the first message, its repeat changes
  // nothing, and 2 frees the other, each taking two off the count.
  struct Case {
    u16 ack;
    s32 countAfter;
    u16 headAfter;
  } cases[] = {{3, 4, 1}, {0, 4, 1}, {0x8000, 4, 1}, {1, 2, 2}, {1, 2, 2}, {2, 0, 3}};
  for (const Case& c : cases) {
    const u8 section[6] = {0, 1, u8(c.ack >> 8), u8(c.ack), 255, 0};
    p.pa()->read(0, section, 6);
    EXPECT_EQ(p.pa()->getQueue(0)->getCount(), c.countAfter) << c.ack;
    EXPECT_EQ(p.pa()->getQueue(0)->mHeadSequence, c.headAfter) << c.ack;
  }
}

TEST(ProtocolStandardAcknowledgement, TheDelayComesOffTheRoundTrip) {
  StandardPair p;
  const u8 one = 1;
  ASSERT_TRUE(p.pa()->send(&one, 1, 0, 0x10, 0, 0));
  const std::vector<u8> ab = p.a.writeSection(0);
  p.clock.advance(8);
  p.pb()->read(0, ab.data(), u32(ab.size()));
  // The peer waits 40 ms but can report only whole units of 16: 2 units, or 32 ms. The other 8 ms
  // stay in the measured round trip.
  p.clock.advance(40);
  const std::vector<u8> ba = p.b.writeSection(0);
  // A pure acknowledgement: no entries, the delay in 16 ms units.
  const ParsedSection s = parse(ba);
  EXPECT_EQ(s.head.entryCount, 0);
  EXPECT_EQ(s.head.acknowledgement, 1);
  EXPECT_EQ(s.head.acknowledgementDelay, 40 / 16);
  p.clock.advance(4);
  p.pa()->read(0, ba.data(), u32(ba.size()));
  // 52 ms on the way, 32 of them waiting at the peer.
  EXPECT_EQ(p.a.route(0)->getRttSampleCount(), 1u);
  // The sample is 52 - 32 = 20 ms and counts for one sixteenth against the starting 256: (3,840 +
  // 20) / 16 = 241.
  EXPECT_EQ(p.a.route(0)->getRtt(), (15u * 256 + 20) / 16);
  // Nothing more to say: no section.
  EXPECT_TRUE(p.b.writeSection(0).empty());
}

TEST(ProtocolStandardCongestion, LowClassesGoFirstAndFragmentsStay) {
  StandardPair p;
  // 256 bytes of class 15 use the whole byte budget: class 0 is over it.
  const std::vector<u8> small = pattern(50), high = pattern(128, 1), frag = pattern(200, 2);
  // All of these are unreliable; the low four bits of the flags are the class. The three small
  // class-0 messages are first in the queue but get passed over, while the 200-byte one, also
  // class 0, goes out because its pieces are fragments and one missing piece would spoil the whole
  // message.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(p.pa()->send(small.data(), 50, 0, 0x00, 0, 0));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(p.pa()->send(high.data(), 128, 0, 0x0f, 1, 0));
  ASSERT_TRUE(p.pa()->send(frag.data(), 200, 0, 0x00, 2, 0));
  const std::vector<u8> ab = p.a.writeSection(0);
  EXPECT_EQ(p.pa()->getQueue(0)->mDropThreshold, 1024u);
  EXPECT_EQ(p.pa()->getQueue(0)->mCongested, 1u);
  p.pb()->read(0, ab.data(), u32(ab.size()));
  ASSERT_EQ(p.b.session.mDelivered.size(), 3u);
  EXPECT_EQ(p.b.session.mDelivered[0].data, high);
  EXPECT_EQ(p.b.session.mDelivered[1].data, high);
  EXPECT_EQ(p.b.session.mDelivered[2].data, frag);
  // Above the threshold a new class-0 message is dropped at once; a send
  // still reports success.
  const s32 before = p.pa()->getQueue(0)->getCount();
  // A true result does not mean the message was queued; here the unchanged count is the only sign
  // of the drop. Class 1 is still taken, and its one entry raises the count by two.
  EXPECT_TRUE(p.pa()->send(small.data(), 50, 0, 0x00, 0, 0));
  EXPECT_EQ(p.pa()->getQueue(0)->getCount(), before);
  EXPECT_TRUE(p.pa()->send(small.data(), 50, 0, 0x01, 0, 0));
  EXPECT_EQ(p.pa()->getQueue(0)->getCount(), before + 2);
}

TEST(ProtocolStandardCongestion, OldUnreliableMessagesAreDropped) {
  StandardPair p;
  const std::vector<u8> data = pattern(20);
  ASSERT_TRUE(p.pa()->send(data.data(), 20, 0, 0x0f, 0, 0));
  // Class 15 and an otherwise empty queue leave age as the one reason to drop the message. The
  // write passes over the old entry, and after update it is gone from the queue.
  p.clock.advance(513);
  EXPECT_TRUE(p.a.writeSection(0).empty());
  p.pa()->update();
  EXPECT_EQ(p.pa()->getQueue(0)->getCount(), 0);
}

TEST(ProtocolStandardUpdate, ReportsTheOldestWaitingEntryAsQueueDelay) {
  StandardPair p;
  const std::vector<u8> data = pattern(20);
  ASSERT_TRUE(p.pa()->send(data.data(), 20, 0, 0x0f, 0, 0));
  ASSERT_TRUE(p.pa()->send(data.data(), 20, 0, 0x10, 0, 0));
  // One write puts both entries on the wire. The unreliable one is done with that; the reliable
  // one stays until it is acknowledged, and its age is the 300 ms reported.
  ASSERT_FALSE(p.a.writeSection(0).empty());
  p.clock.advance(300);
  p.pa()->update();
  // The sent unreliable entry left; the reliable one waits.
  EXPECT_EQ(p.pa()->getQueue(0)->getCount(), 2);
  p.a.route(0)->tick(1);
  EXPECT_EQ(p.a.route(0)->getQueueDelay(), 300u);
}

// Reliable pieces of one message as a peer without the send limit would
// write them: every piece carries the fragment flag, numbered from first.
std::vector<u8> fragmentSection(u16 first, u32 pieces, u32 seed) {
  // Head bytes: first sequence number, acknowledgement 0, its delay and the entry count. No
  // trailer follows the pieces, so the receiver never sees an end of the message and keeps
  // collecting.
  std::vector<u8> s = {u8(first >> 8), u8(first), 0, 0, 255, u8(pieces)};
  for (u32 i = 0; i < pieces; ++i) {
    s.push_back(nNetwork::ENTRY_RELIABLE | nNetwork::ENTRY_FIRST_SEND | nNetwork::ENTRY_FRAGMENT);
    s.push_back(192);
    const std::vector<u8> body = pattern(192, seed + i);
    s.insert(s.end(), body.begin(), body.end());
  }
  return s;
}

TEST(ProtocolStandardReassembly, AMessageThePeerCannotPutTogetherIsRefusedAtTheSender) {
  StandardPair p;
  // One message at the limit and one a byte past it. The longer has to be refused before anything
  // is queued, because the receiver would fail the whole route over it, not just lose a message.
  const std::vector<u8> longest = pattern(ProtocolStandard::LARGE_SIZE, 1), tooLong = pattern(16385);
  const s32 before = p.pa()->getQueue(0)->getCount();
  const u16 tail = p.pa()->getQueue(0)->mTailSequence;
  EXPECT_FALSE(p.pa()->send(tooLong.data(), 16385, 0, 0x10, 0, 0));
  EXPECT_FALSE(p.pa()->send(tooLong.data(), 16385, 0, 0x00, 0, 0)) << "an unreliable one is put together too";
  EXPECT_EQ(p.pa()->getQueue(0)->getCount(), before);
  EXPECT_EQ(p.pa()->getQueue(0)->mTailSequence, tail);
  ASSERT_TRUE(p.pa()->send(longest.data(), u32(longest.size()), 0, 0x10, 0, 0));
  p.pump(p.clock, 4000);
  ASSERT_EQ(p.b.session.mDelivered.size(), 1u);
  EXPECT_EQ(p.b.session.mDelivered[0].data, longest);
  EXPECT_FALSE(p.b.route(0)->hasError());
}

TEST(ProtocolStandardReassembly, PastTheLargeBufferTheReceiverFailsTheRouteUntilReopened) {
  StandardPair p;
  // 88 pieces of 192 bytes pass 16,384 at the 86th.
  u16 next = 1;
  // Two pieces a section, numbered 1 and 2, then 3 and 4, so nothing is out of order. 85 x 192 =
  // 16,320 still fits and 86 x 192 = 16,512 does not; the 44th section arrives after the failure
  // and must not start a new message.
  for (u32 s = 0; s < 44; ++s, next = u16(next + 2)) {
    const std::vector<u8> section = fragmentSection(next, 2, s * 2);
    p.pb()->read(0, section.data(), u32(section.size()));
  }
  EXPECT_TRUE(p.b.session.mDelivered.empty());
  EXPECT_TRUE(p.pb()->getReassembly(0)->error);
  EXPECT_EQ(p.pb()->getReassembly(0)->large, nullptr);
  // Not silent: the route carries the error of a failed delivery, which the
  // connection manager closes it for.
  ASSERT_TRUE(p.b.route(0)->hasError());
  EXPECT_EQ(u32(p.b.route(0)->getError().mNo), nNetwork::ROUTE_ERROR_SEND);
  EXPECT_FALSE(p.b.route(1)->hasError());
  // Reopened, the route takes messages again.
  p.pa()->openRoute(0);
  // Reopening starts the numbering afresh. b had taken numbers into the eighties, so without it
  // a's message, numbered 1, would be skipped as old.
  p.pb()->openRoute(0);
  const std::vector<u8> after = pattern(30, 4);
  ASSERT_TRUE(p.pa()->send(after.data(), 30, 0, 0x10, 0, 0));
  p.pump(p.clock);
  ASSERT_EQ(p.b.session.mDelivered.size(), 1u);
  EXPECT_EQ(p.b.session.mDelivered[0].data, after);
}

TEST(ProtocolStandardRead, ADamagedSectionActsNotAtAll) {
  StandardPair p;
  const std::vector<u8> data = pattern(100);
  ASSERT_TRUE(p.pa()->send(data.data(), 100, 0, 0x10, 0, 0));
  ASSERT_TRUE(p.pa()->send(data.data(), 100, 0, 0x10, 0, 0));
  // Two entries of 2 + 100 bytes behind a 6-byte head. The first is intact in three of the four
  // damaged forms, and still nothing may be delivered or acknowledged: the whole section has to
  // check out before any entry acts.
  const std::vector<u8> whole = p.a.writeSection(0);
  ASSERT_EQ(parse(whole).entries.size(), 2u);
  struct Case {
    const char* name;
    std::vector<u8> bytes;
  } cases[] = {
      {"last byte cut", std::vector<u8>(whole.begin(), whole.end() - 1)},
      {"head only", std::vector<u8>(whole.begin(), whole.begin() + 5)},
      {"count above entries", [&] {
         std::vector<u8> v = whole;
         v[5] = 3;
         return v;
       }()},
      {"length past the end", [&] {
         std::vector<u8> v = whole;
         v[6 + 2 + 100 + 1] = 192;
         return v;
       }()},
  };
  for (const Case& c : cases) {
    p.pb()->read(0, c.bytes.data(), u32(c.bytes.size()));
    EXPECT_TRUE(p.b.session.mDelivered.empty()) << c.name;
    EXPECT_EQ(p.pb()->getQueue(0)->mRecvSequence, 0) << c.name;
    EXPECT_EQ(p.pb()->getQueue(0)->mAckPending, 0u) << c.name;
  }
  // Invalid length codes carry no body and are passed over.
  std::vector<u8> odd = {0, 1, 0, 0, 255, 2, 0x30, 200, 0x30, 3, 'a', 'b', 'c'};
  p.pb()->read(0, odd.data(), u32(odd.size()));
  ASSERT_EQ(p.b.session.mDelivered.size(), 1u);
  EXPECT_EQ(p.b.session.mDelivered[0].data, (std::vector<u8>{'a', 'b', 'c'}));
  p.pb()->read(0, whole.data(), u32(whole.size()));
  // Numbered 1 and 2 while 1 and 2 were taken: out of order, skipped.
  EXPECT_EQ(p.b.session.mDelivered.size(), 1u);
}

TEST(ProtocolStandardThreads, SendsFromAnotherThreadDuringFrames) {
  StandardPair p(1);
  constexpr u32 COUNT = 300;
  std::atomic<bool> done{false};
  std::thread sender([&] {
    // A send refused while the pool is out has queued nothing, so repeating it cannot deliver a
    // message twice or in part. The frames on the test's own thread free blocks meanwhile, through
    // acknowledgements.
    for (u32 i = 0; i < COUNT; ++i) {
      const std::vector<u8> data = pattern(40 + i % 300, i);
      while (!p.pa()->send(data.data(), u32(data.size()), 0, 0x10, 0, 0)) std::this_thread::yield();
    }
    done = true;
  });
  // Both conditions are needed: the ends can be quiet while the sender has yet to finish, and
  // messages can be on the way after it has. The bound keeps a stuck exchange from running
  // forever.
  for (int frame = 0; frame < 20000 && (!done || p.b.session.mDelivered.size() < COUNT); ++frame) p.exchange(p.clock);
  sender.join();
  p.pump(p.clock);
  ASSERT_EQ(p.b.session.mDelivered.size(), COUNT);
  for (u32 i = 0; i < COUNT; ++i) EXPECT_EQ(p.b.session.mDelivered[i].data, pattern(40 + i % 300, i)) << i;
}

TEST(ProtocolBroadcast, OneBatchForEveryPeer) {
  NetworkScope scope;
  ProtocolEnd a(new nNetwork::ProtocolBroadcast), b(new nNetwork::ProtocolBroadcast);
  auto* pa = static_cast<nNetwork::ProtocolBroadcast*>(a.protocol);
  EXPECT_TRUE(pa->isBroadcast());
  const std::vector<u8> big = pattern(256), m1 = pattern(255), m2 = pattern(3, 1);
  // Too long: dropped, and the send still succeeds.
  EXPECT_TRUE(pa->send(big.data(), 256, 0, 0, 1, 0));
  EXPECT_EQ(pa->getBatchLength(), 0u);
  // Each entry costs its body plus two bytes: 257 and 5 make 262, and another 257 would reach 519.
  EXPECT_TRUE(pa->send(m1.data(), 255, 0, 0, 1, 0));
  EXPECT_TRUE(pa->send(m2.data(), 3, 0, 0, 2, 0));
  EXPECT_TRUE(pa->send(m1.data(), 255, 0, 0, 1, 0));  // past 448 bytes: dropped
  EXPECT_EQ(pa->getBatchLength(), 262u);
  const std::vector<u8> section = a.writeSection(3);
  EXPECT_EQ(pa->getBatchLength(), 0u);
  ASSERT_EQ(section.size(), 262u);
  // Read as route 2 although written for route 3: the delivered route is the one the section came
  // in on, not anything in its bytes.
  b.protocol->read(2, section.data(), u32(section.size()));
  ASSERT_EQ(b.session.mDelivered.size(), 2u);
  EXPECT_EQ(b.session.mDelivered[0].data, m1);
  EXPECT_EQ(b.session.mDelivered[1].callbackIndex, 2u);
  EXPECT_EQ(b.session.mDelivered[1].route, 2);
  // A batch the packet cannot hold is discarded.
  EXPECT_TRUE(pa->send(m1.data(), 255, 0, 0, 1, 0));
  EXPECT_TRUE(a.writeSection(0, 512, true, 200).empty());
  EXPECT_EQ(pa->getBatchLength(), 0u);
  // A batch without its last mark, or cut short, delivers nothing.
  const std::vector<u8> unmarked = {1, 2, 'a', 'b'}, cut = {0x11, 5, 'a'};
  // The first lacks the mark although its entry is whole; the second is marked but promises 5
  // bytes and has 1. Each is judged as a batch before anything is delivered.
  b.protocol->read(0, unmarked.data(), 4);
  b.protocol->read(0, cut.data(), 3);
  EXPECT_EQ(b.session.mDelivered.size(), 2u);
}

TEST(ProtocolMinimum, OnlyTheLatestMessagePerRoute) {
  NetworkScope scope;
  ProtocolEnd a(new nNetwork::ProtocolMinimum), b(new nNetwork::ProtocolMinimum);
  auto* pa = static_cast<nNetwork::ProtocolMinimum*>(a.protocol);
  const std::vector<u8> big = pattern(256), m1 = pattern(10), m2 = pattern(20, 1);
  EXPECT_FALSE(pa->send(big.data(), 256, 0, 0, 1, 0));
  EXPECT_TRUE(pa->send(m1.data(), 10, 1, 0, 1, 0));
  // Takes the place of m1 in route 1's slot. Losing the older message is normal here, and route 0
  // has a slot of its own, which stays empty.
  EXPECT_TRUE(pa->send(m2.data(), 20, 1, 0, 4, 0));
  EXPECT_TRUE(a.writeSection(0).empty());
  const std::vector<u8> section = a.writeSection(1);
  EXPECT_EQ(pa->getSlotLength(1), 0u);
  b.protocol->read(1, section.data(), u32(section.size()));
  ASSERT_EQ(b.session.mDelivered.size(), 1u);
  EXPECT_EQ(b.session.mDelivered[0].data, m2);
  EXPECT_EQ(b.session.mDelivered[0].callbackIndex, 4u);
  // No room: the slot empties.
  EXPECT_TRUE(pa->send(big.data(), 255, 2, 0, 1, 0));
  EXPECT_TRUE(a.writeSection(2, 512, true, 200).empty());
  EXPECT_EQ(pa->getSlotLength(2), 0u);
  EXPECT_TRUE(pa->send(m1.data(), 10, 3, 0, 1, 0));
  pa->closeRoute(3);
  EXPECT_EQ(pa->getSlotLength(3), 0u);
  const std::vector<u8> cut = {1, 9, 'a'};
  b.protocol->read(0, cut.data(), 3);
  EXPECT_EQ(b.session.mDelivered.size(), 1u);
}

}  // namespace
