// The transport: packets paced by send credit, the keep-alive, section
// numbers and stale sections, who a section is from and for, relaying
// through forward queues with the hop checks, send failures, and the
// bandwidth control.
#include "engine/network/nNetworkTransport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/network/nNetworkProtocol.h"
#include "engine/network/nNetworkSectionEntry.h"
#include "tests/engine/network/NetworkPacketFixture.h"
#include "tests/engine/network/NetworkTransportFixture.h"
#include "tools/builders/SectionDataBuilder.h"

namespace {

using kxnettest::ManualNetClock;
using kxnettest::NetworkScope;
using kxnettest::pattern;
using kxnettest::TransportEnd;
using nNetwork::Route;

// Sections name their ends by these keys. They differ pairwise, and so do their XORs, which tell
// the relay streams apart further down.
constexpr u32 KEY_A = 0xA0A0A0A0, KEY_B = 0xB0B0B0B0, KEY_C = 0xC0C0C0C0;

// A and B with a route each way: A is member 0, B member 1.
struct Pair {
  // The back end's peer ids differ by side: A reaches B as 100, and B reaches A as 200. receive()
  // must therefore get the id the receiving end knows, not the one the sender used.
  Pair() : a(KEY_A, 1, 0), b(KEY_B, 2, 1) {
    a.openRoute(0, KEY_B, 2, 100, 1);
    b.openRoute(0, KEY_A, 1, 200, 0);
  }
  // Frames: both transports update; every datagram goes to the other end.
  void frames(int n, u64 ms = 16) {
    for (int i = 0; i < n; ++i) {
      // Both ends update before anything is delivered, so what one end receives in a frame can
      // affect the other's packets in the next frame at the earliest. The clock moves last, which
      // puts the first update at 0 ms and the third at 32 ms.
      a.transport()->update();
      b.transport()->update();
      for (const auto& d : a.session.mSent) b.transport()->receive(d.bytes.data(), u32(d.bytes.size()), 200);
      for (const auto& d : b.session.mSent) a.transport()->receive(d.bytes.data(), u32(d.bytes.size()), 100);
      sentA += u32(a.session.mSent.size());
      a.session.mSent.clear();
      b.session.mSent.clear();
      clock.advance(ms);
    }
  }
  // Declaration order matters: the scope and the clock are built before the two ends and destroyed
  // after them.
  NetworkScope scope;
  ManualNetClock clock;
  TransportEnd a, b;
  u32 sentA = 0;
};

// first numbers the messages inside one protocol slot and is separate from the section number in
// the header. Two sections for different slots can therefore both start at 1.
std::vector<u8> standardSection(u16 first, const std::vector<u8>& body, u8 flags = 0x31) {
  kxtest::StandardSectionBuilder s;
  s.firstSequence = first;
  s.entries = {{flags, std::nullopt, body}};
  return s.build();
}

TEST(TransportSend, ThroughTheSlotTheFlagsName) {
  Pair p;
  const std::vector<u8> m = pattern(40);
  // The slot is in the bits of the flags from 16 up: 0x30010 goes to slot 3, 0x10010 to slot 1 and
  // 0x10 to slot 0. The third argument is a route index, so 0 here is the route to B, although B
  // is member 1.
  EXPECT_TRUE(p.a.transport()->send(m.data(), 40, 0, 0x30010, 2, 0));
  EXPECT_FALSE(p.a.transport()->send(m.data(), 40, 0, 0x10010, 2, 0));  // slot 1 is empty
  // Naming an empty slot is refused without harm to the route, unlike the failure inside an
  // existing protocol below.
  EXPECT_EQ(p.a.route(0)->getError().mNo, 0);
  // The updates fall at 0, 16 and 32 ms. A freshly opened route holds its sections back at first,
  // and by the third update that wait is over.
  p.frames(3);
  ASSERT_EQ(p.b.session.mDelivered.size(), 1u);
  EXPECT_EQ(p.b.session.mDelivered[0].data, m);
  EXPECT_EQ(p.b.session.mDelivered[0].callbackIndex, 2u);
  // A failed send fails the route in use.
  p.a.transport()->getProtocol(0)->closeRoute(0);
  EXPECT_FALSE(p.a.transport()->send(m.data(), 40, 0, 0x10, 0, 0));
  EXPECT_EQ(p.a.route(0)->getError().mNo, s32(nNetwork::ROUTE_ERROR_SEND));
}

TEST(TransportReceive, APeerOfAnotherPacketKeyIsRefusedAtOnceAndDamageIsNot) {
  struct Case {
    const char* name;
    const char* keyOfB;
    bool damageAfterFirst;  // every datagram from A after its first has a byte changed
    bool refused;
  } cases[] = {
      {"another key or version", "KxDgram02", false, true},
      {"the same key, damaged after a good one", nNetwork::PacketKey::DEFAULT_TAG, true, false},
  };
  for (const Case& c : cases) {
    Pair p;
    nNetwork::PacketKey key;
    ASSERT_TRUE(nNetwork::PacketKey::fromText(key, c.keyOfB));
    p.b.transport()->setKey(key);
    const std::vector<u8> m = pattern(40);
    u32 delivered = 0;
    // Four times the limit leaves a wide margin for updates that send no packet, such as the
    // first, which comes at 0 ms. In both rows B sees a long run of datagrams that fail the check;
    // they differ in whether a good one came first.
    for (u32 i = 0; i < 4 * nNetwork::Route::FOREIGN_LIMIT; ++i) {
      ASSERT_TRUE(p.a.transport()->send(m.data(), 40, 0, 0x10, 2, 0));
      p.a.transport()->update();
      for (auto& d : p.a.session.mSent) {
        // The count moves on only in the damage row, because && stops early otherwise. The first
        // datagram passes whole and each later one has a single bit flipped in its middle byte.
        if (c.damageAfterFirst && delivered++ > 0) d.bytes[d.bytes.size() / 2] ^= 0x40;
        p.b.transport()->receive(d.bytes.data(), u32(d.bytes.size()), 200);
      }
      p.a.session.mSent.clear();
      p.clock.advance(40);
    }
    EXPECT_EQ(p.b.route(0)->hasError(), c.refused) << c.name;
    if (c.refused) {
      EXPECT_EQ(u32(p.b.route(0)->getError().mNo), nNetwork::ROUTE_ERROR_UNRESPONSIVE) << c.name;
    }
  }
}

TEST(TransportSend, AMessageLongerThanThePeerCanTakeIsRefusedAndTheRouteStaysUp) {
  Pair p;
  // One byte over the limit. The refusal has to leave the route without an error, since a route
  // error would cost the peer its link over one bad call.
  const std::vector<u8> m = pattern(nNetwork::ProtocolStandard::LARGE_SIZE + 1);
  EXPECT_FALSE(p.a.transport()->send(m.data(), u32(m.size()), 0, 0x10, 2, 0));
  EXPECT_FALSE(p.a.route(0)->hasError());
}

TEST(TransportPacing, OnePacketWhileTheCreditLastsAndAKeepAlive) {
  Pair p;
  const std::vector<u8> m = pattern(300);
  // 1,200 bytes are more than one packet of at most 512 holds, so messages are still queued when
  // the later update sends nothing. With an empty queue that check would prove nothing.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(p.a.transport()->send(m.data(), 300, 0, 0x30010, 1, 0));
  // A route's sections wait for the shortest interval after it opened.
  p.a.transport()->update();
  EXPECT_TRUE(p.a.session.mSent.empty());
  p.clock.advance(32);
  p.a.transport()->update();
  ASSERT_EQ(p.a.session.mSent.size(), 1u);
  const u32 size = u32(p.a.session.mSent[0].bytes.size());
  // The credit works as a debt: sending raises it by the packet's size times 8,192, so a 320-byte
  // packet would leave 2,621,440. Time pays it off, and the next packet has to wait until then.
  EXPECT_EQ(p.a.route(0)->getSendCredit(), s32(size * 8192));
  EXPECT_LE(size, 512u);
  // Credit above 0: no packet however much is queued.
  p.a.session.mSent.clear();
  // At the starting 65,536 bits a second, 300 bytes take about 37 ms to pay off, so one frame of
  // 16 ms leaves part of the debt.
  p.clock.advance(16);
  p.a.transport()->update();
  EXPECT_TRUE(p.a.session.mSent.empty());
  EXPECT_GT(p.a.route(0)->getSendCredit(), 0);

  // An idle route gets a packet of digest and padding after 1,000 ms.
  Pair q;
  q.a.transport()->update();
  EXPECT_TRUE(q.a.session.mSent.empty());
  // 62 frames of 16 ms make 992 ms, just short of the limit. The frame after the loop reaches
  // 1,008 ms and brings the packet.
  for (int i = 0; i < 62; ++i) {
    q.clock.advance(16);
    q.a.transport()->update();
  }
  EXPECT_TRUE(q.a.session.mSent.empty());
  q.clock.advance(16);
  q.a.transport()->update();
  ASSERT_EQ(q.a.session.mSent.size(), 1u);
  EXPECT_EQ(q.a.session.mSent[0].bytes.size(), 8u);
  EXPECT_EQ(q.a.session.mSent[0].peerId, 100);
}

TEST(TransportReceive, ConsecutiveSectionNumbersAndAReplayedDatagram) {
  Pair p;
  const std::vector<u8> m = pattern(20);
  ASSERT_TRUE(p.a.transport()->send(m.data(), 20, 0, 0x30010, 1, 0));
  ASSERT_TRUE(p.a.transport()->send(m.data(), 20, 0, 0x00010, 2, 0));
  p.a.transport()->update();
  p.clock.advance(32);
  p.a.transport()->update();
  ASSERT_EQ(p.a.session.mSent.size(), 1u);
  // A copy, because the same bytes are first parsed here and then given to B twice.
  const std::vector<u8> datagram = p.a.session.mSent[0].bytes;
  nNetwork::PacketReader reader(datagram.data(), u32(datagram.size()));
  ASSERT_TRUE(reader.verify(nNetwork::PacketKey::makeDefault()));
  nNetwork::SectionHeader h;
  nNetwork::SectionData d;
  std::vector<u32> numbers, slots;
  while (reader.nextSection(h, d)) {
    numbers.push_back(h.sequence);
    slots.push_back(h.slot);
    // Established routes name sender and receiver by their 32-bit keys instead of the 64-byte ids
    // of the long form.
    EXPECT_FALSE(h.sender.longForm);
    EXPECT_EQ(h.sender.key, KEY_A);
    EXPECT_EQ(h.receiver.key, KEY_B);
  }
  // The numbers run over the route, not over each slot: slot 3 got 1 and slot 0 got 2.
  EXPECT_EQ(numbers, (std::vector<u32>{1, 2}));
  EXPECT_EQ(slots, (std::vector<u32>{3, 0}));
  // The second pass brings numbers 1 and 2 again when the route has already reached 2. Both
  // sections are passed over, so the counts stay at 2 instead of rising to 4, and the protocols do
  // not see them again.
  for (int i = 0; i < 2; ++i) p.b.transport()->receive(datagram.data(), u32(datagram.size()), 200);
  EXPECT_EQ(p.b.session.mDelivered.size(), 2u);
  EXPECT_EQ(p.b.route(0)->getRecvSequence(), 2u);
  EXPECT_EQ(p.b.route(0)->getSectionsReceived(), 2u);
}

TEST(TransportReceive, WhoASectionIsFromAndFor) {
  // Each datagram holds two sections, and the second is a good one from A to B. The delivered
  // count thus shows how far a refusal reaches: 1 means only the first section was skipped, while
  // 0 means the rest of the datagram was given up too.
  struct Case {
    const char* name;
    u32 firstSender, firstReceiver;
    s32 peerId;
    bool terminated, damaged;
    u32 delivered;
  } cases[] = {
      {"both for B", KEY_A, KEY_B, 200, false, false, 2},
      {"first for another peer", KEY_A, KEY_C, 200, false, false, 1},
      {"first from an unknown key", KEY_C, KEY_B, 200, false, false, 0},
      {"first from key 0", 0, KEY_B, 200, false, false, 0},
      {"unknown peer", KEY_A, KEY_B, 7, false, false, 0},
      {"session ended", KEY_A, KEY_B, 200, true, false, 0},
      {"damaged", KEY_A, KEY_B, 200, false, true, 0},
  };
  for (const Case& c : cases) {
    Pair p;
    p.b.session.setTerminated(c.terminated);
    std::vector<u8> datagram = kxnettest::writePacket(
        {{3, standardSection(1, pattern(8, 1)), c.firstSender, c.firstReceiver},
         {0, standardSection(1, pattern(8, 2)), KEY_A, KEY_B}},
        nNetwork::PacketKey::makeDefault(), 0x1234);
    // Without this check, a packet that could not be written would let the rows expecting 0
    // deliveries pass for the wrong reason.
    ASSERT_FALSE(datagram.empty());
    if (c.damaged) datagram[10] ^= 1;
    p.b.transport()->receive(datagram.data(), u32(datagram.size()), c.peerId);
    EXPECT_EQ(p.b.session.mDelivered.size(), c.delivered) << c.name;
  }
}

TEST(TransportReceive, AMembersProtocolTakesNothingFromANonMember) {
  Pair p;
  // The route stays open and keeps A's key, but belongs to no member. Slot 0 then refuses its
  // section while slot 3 still takes its own, and the refusal does not stop the reading of the
  // datagram.
  p.b.route(0)->setMemberIndex(-1);
  const std::vector<u8> datagram = kxnettest::writePacket(
      {{0, standardSection(1, pattern(8, 1)), KEY_A, KEY_B}, {3, standardSection(1, pattern(8, 2)), KEY_A, KEY_B}},
      nNetwork::PacketKey::makeDefault(), 0x1234);
  p.b.transport()->receive(datagram.data(), u32(datagram.size()), 200);
  ASSERT_EQ(p.b.session.mDelivered.size(), 1u);
  EXPECT_EQ(p.b.session.mDelivered[0].data, pattern(8, 2));
}

TEST(TransportReceive, LongFormSendersOnlyForRoutesNotEstablished) {
  for (bool established : {false, true}) {
    NetworkScope scope;
    ManualNetClock clock;
    TransportEnd b(KEY_B, 2, 1);
    // The route is opened with key 0, so the sender can be matched by its id alone. Id seed 1 here
    // gives the same 64 bytes that the header carries as sender.
    b.openRoute(0, 0, 1, 200, 0, established);
    nNetwork::PacketWriter writer;
    nNetwork::SectionHeader h;
    h.slot = 3;
    const std::vector<u8> sender = kxnettest::uniqueIdBytes(1), receiver = kxnettest::uniqueIdBytes(2);
    h.sender.setId(sender.data(), 64);
    h.receiver.setId(receiver.data(), 64);
    h.sequence = 1;
    ASSERT_TRUE(writer.beginSection(h));
    {
      const std::vector<u8> data = standardSection(1, pattern(6));
      // The bit writer sits in a block of its own and is destroyed before endSection() closes the
      // section it writes into. Keep that order when adding data.
      nNetwork::BitWriter w(writer.getPrimaryStream());
      w.writeBytes(data.data(), u32(data.size()));
    }
    ASSERT_TRUE(writer.endSection(h));
    ASSERT_TRUE(writer.finish(nNetwork::PacketKey::makeDefault()));
    b.transport()->receive(writer.getData(), writer.getLength(), 200);
    EXPECT_EQ(b.session.mDelivered.size(), established ? 0u : 1u) << established;
  }
}

// A (member 0) reaches C (member 2) through B (member 1).
struct Relay {
  // Only B gets routes here: route 0 to A and route 1 to C. The datagrams from A are written by
  // hand, so A needs none, and the test that lets C receive opens C's routes itself.
  Relay() : a(KEY_A, 1, 0), b(KEY_B, 2, 1), c(KEY_C, 3, 2) {
    b.openRoute(0, KEY_A, 1, 100, 0);
    b.openRoute(1, KEY_C, 3, 300, 2);
  }
  // Writes one datagram as if from A. The hop fields are taken as given, without a check that they
  // agree, so that a test can put broken lists on the wire. The hops are member indexes, not route
  // indexes.
  std::vector<u8> relayed(u8 count, u8 index, std::vector<u8> hops, u32 sequence = 1) {
    nNetwork::PacketWriter writer;
    nNetwork::SectionHeader h;
    h.slot = 3;
    h.sender.setKey(KEY_A);
    h.receiver.setKey(KEY_C);
    h.hopCount = count;
    h.hopIndex = index;
    for (size_t i = 0; i < hops.size(); ++i) h.hops[i] = hops[i];
    h.sequence = sequence;
    // EXPECT instead of ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(writer.beginSection(h));
    {
      const std::vector<u8> data = standardSection(1, pattern(10));
      nNetwork::BitWriter w(writer.getPrimaryStream());
      w.writeBytes(data.data(), u32(data.size()));
    }
    EXPECT_TRUE(writer.endSection(h));
    // A plain section for B after it: read only when the relayed one passed.
    h = nNetwork::SectionHeader{};
    h.slot = 3;
    h.sender.setKey(KEY_A);
    h.receiver.setKey(KEY_B);
    // Both sections come over A's one route, so the second must have the higher number, or B would
    // pass it over as stale.
    h.sequence = sequence + 1;
    EXPECT_TRUE(writer.beginSection(h));
    {
      const std::vector<u8> data = standardSection(1, pattern(5, 9));
      nNetwork::BitWriter w(writer.getPrimaryStream());
      w.writeBytes(data.data(), u32(data.size()));
    }
    EXPECT_TRUE(writer.endSection(h));
    EXPECT_TRUE(writer.finish(nNetwork::PacketKey::makeDefault()));
    return std::vector<u8>(writer.getData(), writer.getData() + writer.getLength());
  }
  NetworkScope scope;
  ManualNetClock clock;
  TransportEnd a, b, c;
};

TEST(TransportRelay, HopCountAndIndexFromTheWireAreChecked) {
  // In both accepted rows count minus index is 0 (1 - 1 and 2 - 2), and hops[0] is 1, B's member
  // index. In the row that is not B's place the same entry is 2. A failed hop check also ends the
  // reading of the datagram, which is why nextRead is false in those rows.
  struct Case {
    const char* name;
    u8 count, index;
    std::vector<u8> hops;
    bool queued, nextRead;
  } cases[] = {
      {"through B", 1, 1, {1}, true, true},
      {"index above count", 1, 3, {1}, false, false},
      {"hop past the members", 2, 1, {1, 9}, false, false},
      {"not B's place", 1, 1, {2}, false, false},
      {"index 2 of 2, previous is the sender", 2, 2, {1, 2}, true, true},
  };
  for (const Case& c : cases) {
    Relay r;
    const std::vector<u8> d = r.relayed(c.count, c.index, c.hops);
    r.b.transport()->receive(d.data(), u32(d.size()), 100);
    // A single relayed section gives a count of 3, both for the 10-byte message here and for the
    // one-byte body in the test that fills the queues.
    EXPECT_EQ(r.b.transport()->getForwardQueue(0)->getCount(), c.queued ? 3 : 0) << c.name;
    EXPECT_EQ(r.b.session.mDelivered.size(), c.nextRead ? 1u : 0u) << c.name;
  }
}

TEST(TransportRelay, ASectionGoesOnThroughTheForwardQueue) {
  Relay r;
  const std::vector<u8> d = r.relayed(1, 1, {1});
  r.b.transport()->receive(d.data(), u32(d.size()), 100);
  const nNetwork::Transport::ForwardInfo info = r.b.transport()->getForwardInfo(0);
  EXPECT_EQ(info.routeIndex, 1);
  // A queue belongs to a stream between two ends, named by the XOR of their keys: here 0xA0A0A0A0
  // ^ 0xC0C0C0C0 = 0x60606060. XOR does not depend on the order of the two.
  EXPECT_EQ(info.routeKey, KEY_A ^ KEY_C);
  // The clock has not moved since the routes were opened, so a relayed section leaves in the first
  // update, without the initial wait that a route's own sections have.
  r.b.transport()->update();
  // Route 0 has nothing and no keep-alive is due; route 1 carries the relayed section.
  ASSERT_EQ(r.b.session.mSent.size(), 1u);
  EXPECT_EQ(r.b.session.mSent[0].peerId, 300);
  EXPECT_EQ(r.b.transport()->getForwardQueue(0)->getCount(), 0);
  // C takes it as from A, through B.
  r.c.openRoute(0, KEY_B, 2, 200, 1);
  r.c.openRoute(1, KEY_A, 1, 100, 0);
  // C knows A but has no link to it. The datagram arrives with B's peer id 200, yet the section
  // must be credited to route 1, which is found by the sender key.
  r.c.route(1)->clearConnection();
  const std::vector<u8>& out = r.b.session.mSent[0].bytes;
  r.c.transport()->receive(out.data(), u32(out.size()), 200);
  ASSERT_EQ(r.c.session.mDelivered.size(), 1u);
  EXPECT_EQ(r.c.session.mDelivered[0].data, pattern(10));
  EXPECT_EQ(r.c.session.mDelivered[0].route, 1);
  // The route to A now counts two hops, A to B and B to C, learned from the section that came in.
  EXPECT_EQ(r.c.route(1)->getHopCount(), 2u);
}

TEST(TransportRelay, WithoutAFreeQueueAmongTheFirstFourTheSectionIsDropped) {
  Relay r;
  // Route 2 is opened anew on each pass with another key, id and peer id. The four sender keys
  // give four different XORs with KEY_C, and so four separate streams, each with its own queue.
  for (u32 i = 0; i < 4; ++i) {
    // Four streams from different senders' ids fill the four queues.
    r.b.openRoute(2, 0x1000 + i, u8(10 + i), 400 + s32(i), 3);
    nNetwork::PacketWriter writer;
    nNetwork::SectionHeader h;
    h.slot = 3;
    h.sender.setKey(0x1000 + i);
    h.receiver.setKey(KEY_C);
    h.hopCount = 1;
    h.hopIndex = 1;
    h.hops[0] = 1;
    h.sequence = 1;
    ASSERT_TRUE(writer.beginSection(h));
    {
      nNetwork::BitWriter w(writer.getPrimaryStream());
      w.writeU8(1);
    }
    ASSERT_TRUE(writer.endSection(h));
    ASSERT_TRUE(writer.finish(nNetwork::PacketKey::makeDefault()));
    r.b.transport()->receive(writer.getData(), writer.getLength(), 400 + s32(i));
  }
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(r.b.transport()->getForwardQueue(i)->getCount(), 3) << i;
  // A fifth stream, from A to C. Queues 4 to 7 are free but a relayed section may not use them, so
  // it is lost. Unlike a failed hop check, this does not end the reading of the datagram.
  const std::vector<u8> d = r.relayed(1, 1, {1});
  r.b.transport()->receive(d.data(), u32(d.size()), 100);
  for (u32 i = 4; i < 8; ++i) EXPECT_TRUE(r.b.transport()->getForwardQueue(i)->isFree()) << i;
  // The plain section after it is still read.
  EXPECT_EQ(r.b.session.mDelivered.size(), 1u);
}

TEST(TransportBandwidth, DecreasesHoldOffsAndIncreases) {
  NetworkScope scope;
  TransportEnd e(KEY_A, 1, 0);
  e.openRoute(0, KEY_B, 2, 100, 1);
  nNetwork::Transport* t = e.transport();
  Route* r = e.route(0);
  // Time reaches the route through tick() alone in this test. The tick after the report matters,
  // as later losses are judged against the base it takes.
  auto report = [&](f32 loss) {
    r->addReportedLoss(loss);
    r->tick(1);  // takes the base loss
  };
  // The first check with bad statistics: four fifths.
  r->tick(1);
  report(0.1f);
  t->controlBandwidth(r);
  // 65,536 * 4 / 5 is 52,428.8, cut to 52,428. The second step below works the same way: 52,428 *
  // 4 / 5 is 41,942.4, cut to 41,942.
  EXPECT_EQ(r->getBandwidth(), 52428u);
  EXPECT_EQ(r->getDecreaseHoldOff(), 8000);
  EXPECT_EQ(r->getDecreaseState(), 1u);
  // Within the hold-off: no further fall, no rise.
  r->tick(4000);
  // 4,000 of the 8,000 ms have passed, so the hold-off is still in force.
  t->controlBandwidth(r);
  EXPECT_EQ(r->getBandwidth(), 52428u);
  // ... unless the excess loss passes 0.15 in state 1: once more.
  r->addReportedLoss(0.3f);
  t->controlBandwidth(r);
  EXPECT_EQ(r->getBandwidth(), 41942u);
  EXPECT_EQ(r->getDecreaseState(), 2u);
  // The loss is still as high, but state 2 allows no further early step, so the rate holds until
  // the hold-off runs out.
  t->controlBandwidth(r);
  EXPECT_EQ(r->getBandwidth(), 41942u);

  // Both at once on a fresh route: 65,536 to 41,942.
  e.openRoute(1, KEY_C, 3, 300, 2);
  Route* s = e.route(1);
  s->tick(1);
  s->addReportedLoss(0.2f);
  s->tick(1);
  // A reported loss of 0.1 gave route r one step. With 0.2 a single call takes both, from 65,536
  // over 52,428 to 41,942.
  t->controlBandwidth(s);
  EXPECT_EQ(s->getBandwidth(), 41942u);

  // Clean statistics, a packet just in, some use: an eighth more, then
  // held for 4,000 ms.
  e.openRoute(2, 0x1234, 4, 400, 3);
  Route* u = e.route(2);
  u->tick(1);
  u->onPacketSent(5000);  // use 0.625 of the bandwidth
  u->tick(1001);
  // The tick has just added 1,001 ms to the time since the last packet. Clearing it makes the
  // route look live again, which a rise requires.
  u->clearSinceReceived();
  t->controlBandwidth(u);
  EXPECT_EQ(u->getBandwidth(), 65536u + 8192u);
  EXPECT_EQ(u->getIncreaseHoldOff(), 4000);
  u->tick(10);
  // Cleared again so that the hold-off, with 3,990 ms left, is what blocks the second rise, not a
  // lack of incoming packets.
  u->clearSinceReceived();
  t->controlBandwidth(u);
  EXPECT_EQ(u->getBandwidth(), 65536u + 8192u);
  // Never below the minimum.
  u->setBandwidth(9000);
  // Lifts any hold-off so that the fall can happen. Four fifths of 9,000 would be 7,200, and two
  // steps 5,760, but the minimum is what comes out.
  u->setDecreaseHoldOff(-1);
  u->addReportedLoss(0.5f);
  t->controlBandwidth(u);
  EXPECT_EQ(u->getBandwidth(), t->getBandwidthMin());
}

}  // namespace

namespace {

TEST(TransportRouteKey, KeysAlreadyHeldRefusedOrZeroFailTheRoute) {
  struct Case {
    const char* name;
    u32 key;
    bool taken;
  } cases[] = {{"new key", 0x1234, true}, {"held by route 0", KEY_B, false}, {"refused", 0x5555, false},
               {"zero", 0, false}};
  for (const Case& c : cases) {
    NetworkScope scope;
    TransportEnd e(KEY_A, 1, 0);
    e.openRoute(0, KEY_B, 2, 100, 1);
    // Route 1 starts with key 0, no member and not established, so it has yet to take a key.
    e.openRoute(1, 0, 3, 300, -1, false);
    e.db()->addRefusedKey(0x5555);
    const std::vector<u8> id = kxnettest::uniqueIdBytes(3);
    // The key is checked before anything is stored. On a refusal the route keeps key 0, its
    // received id is not filled in, and the route itself is failed.
    EXPECT_EQ(e.db()->takeRouteKey(1, c.key, id.data()), c.taken) << c.name;
    EXPECT_EQ(e.route(1)->getRouteKey(), c.taken ? c.key : 0u) << c.name;
    EXPECT_EQ(e.route(1)->getError().mNo, c.taken ? 0 : s32(nNetwork::ROUTE_ERROR_UNRESPONSIVE)) << c.name;
    EXPECT_EQ(e.route(1)->getReceivedIdBytes()[4], c.taken ? id[4] : 0) << c.name;
  }
}

}  // namespace

namespace {

TEST(TransportThreads, SendsFromAPlainThreadDuringFrames) {
  Pair p;
  constexpr u32 COUNT = 200;
  std::atomic<bool> done{false};
  std::thread sender([&] {
    // The lengths run from 30 to 229 bytes and the content depends on i, so a lost, swapped or
    // mixed-up message shows in the comparison at the end.
    for (u32 i = 0; i < COUNT; ++i) {
      const std::vector<u8> m = pattern(30 + i % 200, i);
      // The pool may be short for a moment: the route then carries the
      // error, so the test waits for room instead.
      while (p.a.session.getBlockPool()->getFreeCount() < 8) std::this_thread::yield();
      // EXPECT lets the thread go on after a failed send. ASSERT would leave the lambda before
      // done is set, and the main loop would run to its frame limit.
      EXPECT_TRUE(p.a.transport()->send(m.data(), u32(m.size()), 0, 0x30010, 1, 0));
    }
    done = true;
  });
  // The frames run on this thread and make the room in the pool that the sender waits for, so they
  // must go on while it is sending. After done they continue until the last message is in; the
  // limit keeps a lost message from hanging the test.
  for (int frame = 0; frame < 20000 && (!done || p.b.session.mDelivered.size() < COUNT); ++frame) p.frames(1);
  // The join has to come before the ASSERT below, because returning with a thread still joinable
  // would end the whole program.
  sender.join();
  ASSERT_EQ(p.b.session.mDelivered.size(), COUNT);
  for (u32 i = 0; i < COUNT; ++i) EXPECT_EQ(p.b.session.mDelivered[i].data, pattern(30 + i % 200, i)) << i;
  EXPECT_EQ(p.a.route(0)->getError().mNo, 0);
}

}  // namespace

namespace {

TEST(TransportBroadcast, OnePacketForEveryPeerNumberedByItsOwnStream) {
  Pair p;
  for (TransportEnd* e : {&p.a, &p.b}) {
    auto* broadcast = new nNetwork::ProtocolBroadcast;
    // Slot 1 is empty by default, as the first test shows, so both ends need the protocol before a
    // broadcast can be sent or read.
    e->transport()->setProtocol(1, broadcast);
  }
  const std::vector<u8> m = pattern(30);
  EXPECT_TRUE(p.a.transport()->send(m.data(), 30, 0, 0x10000, 6, 0));
  // The broadcast leaves in the first update, at 0 ms, because it does not wait for a route's
  // initial interval.
  p.a.transport()->update();
  ASSERT_EQ(p.a.session.mSent.size(), 1u);
  // The peer id -1 addresses no single peer.
  EXPECT_EQ(p.a.session.mSent[0].peerId, -1);
  // The counter holds the next number to use: the packet went out as 1, which is what B's route
  // records below.
  EXPECT_EQ(p.a.transport()->getBroadcastSendSequence(), 2u);
  const std::vector<u8> first = p.a.session.mSent[0].bytes;
  p.b.transport()->receive(first.data(), u32(first.size()), 200);
  ASSERT_EQ(p.b.session.mDelivered.size(), 1u);
  EXPECT_EQ(p.b.session.mDelivered[0].callbackIndex, 6u);
  EXPECT_EQ(p.b.route(0)->getBroadcastRecvSequence(), 1u);
  // The same number again passes; an older one stops the datagram.
  p.b.transport()->receive(first.data(), u32(first.size()), 200);
  // Here broadcasts differ from route sections, where a repeated number is passed over. An equal
  // number is let through, so the message is delivered a second time.
  EXPECT_EQ(p.b.session.mDelivered.size(), 2u);
  // Moves A's broadcast stream on to 5 by hand, which makes the datagram's number 1 an old one.
  p.b.route(0)->setBroadcastRecvSequence(5);
  p.b.transport()->receive(first.data(), u32(first.size()), 200);
  EXPECT_EQ(p.b.session.mDelivered.size(), 2u);
  // From a peer whose key is not the route's: refused.
  const std::vector<u8> foreign = kxnettest::writePacket({{1, {0x11, 1, 'x'}, KEY_C, 0}},
                                                         nNetwork::PacketKey::makeDefault(), 0, 9);
  p.b.transport()->receive(foreign.data(), u32(foreign.size()), 200);
  EXPECT_EQ(p.b.session.mDelivered.size(), 2u);
}

}  // namespace
