// The network system as the game's main system makes and runs it: sessions
// made through it take the remote procedure registry's callback, their
// passes run in order each frame, and a call written by makeCall and handed
// to callback 0 of the first session reaches its procedure.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/network/KxNetClock.h"
#include "engine/network/cRemoteProcedure.h"
#include "engine/network/nNetworkCallback.h"
#include "engine/network/nNetworkSession.h"
#include "engine/network/sNetwork.h"
#include "engine/network/sRemoteProcedure.h"
#include "tests/support/GameMainFixture.h"

namespace {

std::mutex gCallsMutex;
std::vector<std::string> gCalls;
void note(std::string s) {
  std::lock_guard<std::mutex> lock(gCallsMutex);
  gCalls.push_back(std::move(s));
}
// Hands over the log and leaves it empty under one lock, so each comparison sees just the passes
// noted since the last take.
std::vector<std::string> takeCalls() {
  std::lock_guard<std::mutex> lock(gCallsMutex);
  return std::exchange(gCalls, {});
}

// Its three passes, as "<pass><slot>"; the slot is given after creation.
class RoadSession : public nNetwork::Session {
  KX_DECLARE_DTI(RoadSession)
 public:
  void updateDriver() override { note("D" + std::to_string(mSlot)); }
  void updateConnections() override { note("C" + std::to_string(mSlot)); }
  void updateTransport() override { note("T" + std::to_string(mSlot)); }
  // Until the test sets it, a pass would log "D-1".
  s32 mSlot = -1;
};
KX_DEFINE_DTI(RoadSession, nNetwork::Session, 0);

class RoadProcedure : public cRemoteProcedure {
 public:
  explicit RoadProcedure(u32 id) : cRemoteProcedure(id) {}
  // Notes the type name and sender before the base class handles the message, so the entry is
  // there whatever the base returns.
  bool receive(cRemoteCall* message, s32 sender) override {
    mReceived.push_back(std::string(message->getDTI()->getName()) + " " + std::to_string(sender));
    return cRemoteProcedure::receive(message, sender);
  }
  std::vector<std::string> mReceived;
};

std::atomic<s64> gSeconds{100};
KxNetClock::Reading steppedClock() { return {gSeconds.load(), 0}; }

class NetworkSystemRoadTest : public kxtest::GameMainTest {
 protected:
  // The stepped clock goes in before the base fixture starts, and its seconds are put back to 100
  // because the global keeps the value an earlier test left.
  void SetUp() override {
    gSeconds = 100;
    KxNetClock::setSource(&steppedClock);
    kxtest::GameMainTest::SetUp();
    // A skipped start leaves mpNetwork null.
    if (IsSkipped()) return;
    mpNetwork = mpMain->getNetwork();
  }
  void TearDown() override {
    kxtest::GameMainTest::TearDown();
    KxNetClock::setSource(nullptr);
  }
  sNetwork* mpNetwork = nullptr;
};

}  // namespace

TEST_F(NetworkSystemRoadTest, SessionsProceduresAndTheFrameOrder) {
  ASSERT_NE(mpNetwork, nullptr);
  RoadProcedure procedure(0x0badcafe);
  bool registered = false;
  mpGame->run([&] {
    // The sessions are made from RoadSession's DTI, which is what makes the static_cast below
    // valid.
    mpNetwork->createSessions(2, &RoadSession::DTI);
    for (u32 i = 0; i < 2; ++i) static_cast<RoadSession*>(mpNetwork->getSession(i))->mSlot = s32(i);
    registered = mpMain->getRPC()->registerProcedure(&procedure, "KX_NET_SYSTEM");
  });
  ASSERT_TRUE(registered);
  // Drops passes logged since the sessions were made, so the first frame is compared with its own
  // six entries.
  takeCalls();
  const u64 before = KxNetClock::now();
  for (int i = 0; i < 2; ++i) {
    gSeconds += 1;
    frame();
    // The order goes by pass and not by session: both drivers, then both connections, then both
    // transports.
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"D0", "D1", "C0", "C1", "T0", "T1"})) << i;
  }
  // Two steps of one second read as 2000, so the clock counts milliseconds.
  EXPECT_EQ(KxNetClock::now() - before, 2000u);

  // Each flag starts at the value its check rejects, so a lambda that never ran would fail the
  // test.
  bool slot0 = false, slot1 = true;
  mpGame->run([&] {
    const nNetwork::MemberCallback* first = mpNetwork->getSession(0)->getCallback()->getEntry(0)->getReceiver();
    slot0 = first && first->getTarget() == mpMain->getRPC();
    slot1 = mpNetwork->getSession(1)->getCallback()->getEntry(0)->getReceiver() != nullptr;
    // What a peer's session would hand to callback 0.
    cRemoteProcedureAsync::MsgQXRV_Async answer;
    KxMemoryStream out;
    sRemoteProcedure::makeCall(&out, 0x0badcafe, &answer);
    // The stream's position after writing is the call's length in bytes; the 1 is the sender that
    // ends the noted string.
    if (first) first->invoke(1, out.getBuffer(), out.getPosition());
  });
  EXPECT_TRUE(slot0);
  EXPECT_FALSE(slot1);
  EXPECT_EQ(procedure.mReceived, std::vector<std::string>{"cRemoteProcedureAsync::MsgQXRV_Async 1"});

  bool gone = false;
  mpGame->run([&] {
    mpNetwork->reset();
    gone = !mpNetwork->getSession(0) && !mpNetwork->getSession(1) && !mpNetwork->getBlockPool()->isSetup();
    for (u32 i = 0; i < sNetwork::USER_MAX; ++i)
      gone = gone && mpNetwork->getContext(i)->getService() == 8 && mpNetwork->getContext(i)->getOption() == 0;
    // The registry was given a pointer to a local, so it must let go before the test returns.
    mpMain->getRPC()->unregister(&procedure);
  });
  EXPECT_TRUE(gone);
  // With the sessions gone, a further frame must log nothing.
  frame();
  EXPECT_TRUE(takeCalls().empty());
}
