// Three sessions in slots 0-2 of one network system, each with its own UDP
// loopback socket and the unique id the test gives it, joined by scripted
// drivers: member 0 creates the session, the others join it, and each
// driver connects to the other two and reports a member once its route is
// established. The network system's update runs the frames.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "engine/network/nNetworkConnect.h"
#include "engine/network/nNetworkMatch.h"
#include "engine/network/nNetworkSocketPeerToPeer.h"
#include "engine/network/nNetworkSystemMessage.h"
#include "engine/network/sRemoteProcedure.h"
#include "tests/engine/network/NetworkTransportFixture.h"
#include "tests/engine/network/RemoteCallMessages.h"
#include "tests/support/KxFaultLink.h"
#include "tests/support/KxScriptedDriver.h"

namespace {

using kxnettest::ManualNetClock;
using nNetwork::SocketAddress;

constexpr u32 KEYS[3] = {0xA1A1A1A1, 0xB2B2B2B2, 0xC3C3C3C3};

// Joined members go into a set, which hides repeats, while closes and matches are counted, so that
// a second notification would show.
struct Heard : nNetwork::SessionObserver {
  void onClosed() override { ++closed; }
  void onMemberJoined(s32 m) override { joined.insert(m); }
  void onMatched() override { ++matched; }
  std::set<s32> joined;
  int closed = 0, matched = 0;
};

// Keeps only the sender's index of each message. The receiver holds this object's address, so a
// Collector must stay where it was built.
class Collector : public KxObject {
 public:
  void take(s32 member, const void*, u32) { from.push_back(member); }
  std::vector<s32> from;
  nNetwork::MemberCallback receiver{this, &Collector::take};
};

// The id seed is the member index plus one, the same rule the constructor and route use. If they
// differed, no route would be found for a member.
void memberInfo(s32 of, KxNetMemberInfo& info) {
  info.mFlag = 1;
  const std::vector<u8> id = kxnettest::uniqueIdBytes(u8(of + 1));
  info.mId.copyFrom(id.data(), u32(id.size()));
  info.mExtra[0] = of == 0 ? 1 : 0;
}

struct World {
  // Builds the links first, then sessions and sockets, then the joins. Each step needs the one
  // before: a connect request carries the other socket's address, so all three sockets must be
  // open by then.
  explicit World(const kxtest::FaultSettings& faults = {}) {
    clock.advance(16);
    for (s32 i = 0; i < 3; ++i)
      for (s32 j = 0; j < 3; ++j) {
        kxtest::FaultSettings f = faults;
        // Gives each of the nine links its own seed, so their faults do not run in step. With a
        // base seed of 7, the link from 2 to 1 gets 7 + 2 * 3 + 1 = 14.
        f.seed = faults.seed + u32(i * 3 + j);
        // Runs when the link lets a datagram out. Only then is it really sent and counted for its
        // receiver, so a lost one is never waited for and a doubled one is waited for twice. The
        // sockets are looked up at that moment and need not exist yet.
        link[i][j] = std::make_unique<kxtest::FaultLink>(f, [this, i, j](const std::vector<u8>& d) {
          p2p[i]->sendNow(p2p[j]->getAddress(), d.data(), u32(d.size()));
          ++expected[j];
        });
      }
    network.createSessions(3, &nNetwork::Session::DTI);
    for (s32 i = 0; i < 3; ++i) {
      nNetwork::Session* s = session(i);
      nNetwork::SessionDatabase* db = s->getDatabase();
      db->setSelfKey(KEYS[i]);
      const std::vector<u8> id = kxnettest::uniqueIdBytes(u8(i + 1));
      db->setOwnId(id.data(), u32(id.size()));
      p2p[i] = new nNetwork::SocketPeerToPeer;
      SocketAddress bind;
      bind.family = 4;
      bind.bytes[0] = 127;
      bind.bytes[3] = 1;
      EXPECT_TRUE(p2p[i]->open(bind));
      // Takes outgoing datagrams away from the socket and puts them on the link that belongs to
      // the address. It looks at all three sockets, so nothing may be sent before this loop has
      // opened the last one. A datagram for an unknown address is dropped.
      p2p[i]->setOutlet([this, i](const SocketAddress& to, const u8* d, u32 n) {
        for (s32 j = 0; j < 3; ++j)
          if (p2p[j]->getAddress() == to) link[i][j]->put(std::vector<u8>(d, d + n), now());
      });
      s->getConnect()->setPeerToPeer(p2p[i]);
      driver[i] = new kxtest::ScriptedDriver;
      s->getDriver()->setDriver(driver[i]);
      s->addObserver(&heard[i]);
      // Entry 6 is the one the test messages in agreement are sent to.
      s->getCallback()->setEntry(6, &collector[i].receiver, false, false);
    }
    // Member 0 creates, 1 and 2 join; every driver connects to the others.
    const u8 record[456] = {};
    for (s32 i = 0; i < 3; ++i) {
      KxNetMemberInfo self;
      memberInfo(i, self);
      nNetwork::SessionDriver* sd = session(i)->getDriver();
      // The state has to be set first, because a driver report moves the session only from the
      // state that waits for it.
      sd->setState(i == 0 ? nNetwork::SessionDriver::STATE_CREATING : nNetwork::SessionDriver::STATE_JOINING);
      if (i == 0)
        sd->onCreated(record, 0, self);
      else
        sd->onJoined(record, i, self);
      // Both ends of each pair ask for the connection, six requests in all.
      for (s32 j = 0; j < 3; ++j) {
        if (j == i) continue;
        KxNetUniqueId peer;
        const std::vector<u8> id = kxnettest::uniqueIdBytes(u8(j + 1));
        peer.copyFrom(id.data(), u32(id.size()));
        u8 head[SocketAddress::HEAD_SIZE];
        p2p[j]->getAddress().writeHead(head);
        sd->requestConnect(peer, head);
      }
    }
    // All three databases must name the same host, since the match test depends on telling member
    // 0 from member 2.
    session(0)->getDatabase()->setHost(0);
    session(1)->getDatabase()->setHost(0);
    session(2)->getDatabase()->setHost(0);
  }
  // heard is declared after network and is destroyed before it, so the sessions have to forget the
  // observers here.
  ~World() {
    for (s32 i = 0; i < 3; ++i)
      if (session(i)) session(i)->removeObserver(&heard[i]);
  }
  nNetwork::Session* session(s32 i) { return network.getSession(u32(i)); }
  // Searches by unique id because the index of a route may differ from one session to the next.
  // The result can be null while no such route exists, and frame checks for that.
  nNetwork::Route* route(s32 i, s32 j) {
    const std::vector<u8> id = kxnettest::uniqueIdBytes(u8(j + 1));
    nNetwork::SessionDatabase* db = session(i)->getDatabase();
    return db->getRoute(db->findRouteById(id.data(), u32(id.size())));
  }
  u64 now() const { return KxNetClock::now(); }
  // One step of 16 ms: release what is due on the links, run the sessions, wait for the sockets,
  // report new members, then move the clock.
  void frame() {
    for (auto& row : link)
      for (auto& l : row) l->flush(now());
    network.update();
    // Loopback delivery takes real time although the clock is manual. Waiting until each counted
    // datagram has been read keeps the outcome from depending on the machine's speed. After a
    // failed wait the expected count is lowered to what was read, so the loop ends.
    for (s32 i = 0; i < 3; ++i)
      while (p2p[i]->getReadCount() < expected[i])
        if (!p2p[i]->readSocket(5000)) {
          ADD_FAILURE() << "a datagram did not arrive";
          expected[i] = p2p[i]->getReadCount();
        }
    for (s32 i = 0; i < 3; ++i)
      for (s32 j = 0; j < 3; ++j) {
        const nNetwork::Route* r = route(i, j);
        // A member is reported only over an established route and only while its slot is empty, so
        // each join is reported once.
        if (i == j || !r || !r->isEstablished() || session(i)->getDatabase()->isMemberValid(j)) continue;
        KxNetMemberInfo info;
        memberInfo(j, info);
        session(i)->getDriver()->onMemberJoined(j, info);
      }
    clock.advance(16);
  }
  template <class F>
  bool runUntil(F done, int limit = 2000) {
    for (int n = 0; n < limit; ++n) {
      if (done()) return true;
      frame();
    }
    return done();
  }
  bool allJoined() {
    for (s32 i = 0; i < 3; ++i)
      for (s32 j = 0; j < 3; ++j)
        if (!session(i)->getDatabase()->isMemberValid(j)) return false;
    return true;
  }

  // Declared first and so destroyed last: the clock is there for as long as the sessions that ask
  // it for the time.
  ManualNetClock clock;
  sNetwork network;
  // Registered on callback 0 before the sessions exist: slot 0 takes it.
  sRemoteProcedure procedures;
  nNetwork::SocketPeerToPeer* p2p[3] = {};
  kxtest::ScriptedDriver* driver[3] = {};
  Heard heard[3];
  Collector collector[3];
  u64 expected[3] = {};
  // The first index sends and the second receives, so the two directions of a pair have separate
  // faults.
  std::unique_ptr<kxtest::FaultLink> link[3][3];
};

void agreement(const kxtest::FaultSettings& faults) {
  World w(faults);
  ASSERT_TRUE(w.runUntil([&] { return w.allJoined(); }));
  for (s32 i = 0; i < 3; ++i) EXPECT_EQ(w.heard[i].joined, (std::set<s32>{0, 1, 2})) << i;

  // Every other member, then every member, from member 1.
  const u8 data[8] = {9};
  // 192 reaches members 0 and 2, 128 reaches all three and 2 reaches member 2 alone. That makes
  // two messages for member 0, one for member 1 and three for member 2.
  w.session(1)->send(data, sizeof data, 192, 0x10, 6);
  w.session(1)->send(data, sizeof data, 128, 0x10, 6);
  w.session(1)->send(data, sizeof data, 2, 0x10, 6);
  ASSERT_TRUE(w.runUntil([&] { return w.collector[0].from.size() == 2 && w.collector[2].from.size() == 3; }, 3000));
  EXPECT_EQ(w.collector[1].from, std::vector<s32>{1}) << "only 128 comes back to the sender";
  EXPECT_EQ(w.collector[0].from, (std::vector<s32>{1, 1}));

  // A match from a member that is not the host changes nobody.
  nNetwork::RpcNetSystem_Match fake;
  fake.mFlag = true;
  fake.mMask = 0b0111;
  w.session(2)->sendSystemMessage(128, &fake);
  // The condition never holds, so this runs exactly 200 frames, or 3.2 seconds on the manual
  // clock, to give the message time to arrive. The false result is expected and ignored.
  w.runUntil([] { return false; }, 200);
  for (s32 i = 0; i < 3; ++i) EXPECT_EQ(w.heard[i].matched, 0) << i;

  // The host's reaches everyone.
  ASSERT_TRUE(w.session(0)->getMatch()->enterEntry());
  ASSERT_TRUE(w.session(0)->getMatch()->requestMatch());
  ASSERT_TRUE(w.runUntil([&] { return w.heard[0].matched && w.heard[1].matched && w.heard[2].matched; }, 3000));
  for (s32 i = 0; i < 3; ++i) EXPECT_TRUE(w.session(i)->getDatabase()->getMember(0)->isMatch()) << i;

  // A remote call for procedure 0x77 from member 2 reaches the registry
  // through slot 0's callback 0.
  kxnettest::markTestMessages();
  // No procedure is registered for 0x77 here, so the call can be looked at only if unknown ones
  // are kept. This has to be set before the call arrives.
  w.procedures.setKeepUnknown(true);
  kxnettest::RawCall call;
  // Differs from the default of 5, so finding 4321 in the copy proves that the body travelled with
  // the call.
  call.mA = 4321;
  KxMemoryStream out;
  ASSERT_TRUE(sRemoteProcedure::makeCall(&out, 0x77, &call));
  // The stream's position after writing is the length of the call. The first 0 is the destination,
  // member 0, and the last is the callback entry.
  w.session(2)->send(out.getBuffer(), out.getPosition(), 0, 0x10, 0);
  ASSERT_TRUE(w.runUntil([&] { return !w.procedures.getTemporaryCalls(0x77).empty(); }, 3000));
  const auto kept = w.procedures.getTemporaryCalls(0x77);
  EXPECT_EQ(kept[0]->getSender(), 2);
  EXPECT_EQ(kxCast<kxnettest::RawCall>(kept[0]->getCopy())->mA, 4321);

  // All sessions are closed before any count is checked, so a second notification caused by
  // another session's close would be seen.
  for (s32 i = 0; i < 3; ++i) w.session(i)->close();
  for (s32 i = 0; i < 3; ++i) EXPECT_EQ(w.heard[i].closed, 1) << i;
}

TEST(SessionEndToEnd, ThreeSessionsJoinAddressMatchAndClose) { agreement({}); }

TEST(SessionEndToEnd, TheAgreementHoldsOverAFaultyLink) {
  kxtest::FaultSettings faults;
  faults.loss = 0.1;
  faults.duplicate = 0.05;
  faults.reorder = 0.1;
  faults.reorderWindow = 3;
  // Longer than two frames: a datagram held for 40 ms leaves at the third flush after it was put
  // in, 48 ms later.
  faults.delayMs = 40;
  faults.corrupt = 0.05;
  faults.seed = 7;
  agreement(faults);
}

}  // namespace
