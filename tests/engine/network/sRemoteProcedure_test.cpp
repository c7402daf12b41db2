// The remote procedure registry: groups, registration and unregistration,
// receipt through the network system's callback 0, the two passes, the
// asynchronous answers, the keep-unknown store and the purge.
#include "engine/network/sRemoteProcedure.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/network/cRemoteProcedure.h"
#include "engine/network/nNetworkSession.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/sNetwork.h"
#include "tests/engine/network/RemoteCallMessages.h"

namespace {

using namespace kxnettest;

// Records what each pass offers it; handles the passes it is told to.
class RecordingProcedure : public cRemoteProcedure {
 public:
  // The two flags are the answers for the first and second pass. deaths points to a counter of the
  // test, which must outlive the procedure.
  explicit RecordingProcedure(u32 id, bool first = true, bool second = false, s32* deaths = nullptr)
      : cRemoteProcedure(id), mHandleFirst(first), mHandleSecond(second), mpDeaths(deaths) {}
  ~RecordingProcedure() override {
    // A deleted procedure can no longer be asked, so its end is counted outside the object.
    if (mpDeaths) *mpDeaths += 1;
  }
  // Logs the pass, the class name and the sender as one string, such as "first kxnettest::RawCall
  // 2", then answers with the flag set for that pass.
  bool onReceive(cRemoteCall* message, bool firstPass, s32 sender) override {
    mSeen.push_back(std::string(firstPass ? "first " : "second ") + message->getDTI()->getName() + " " +
                    std::to_string(sender));
    // Another message class leaves mLastA at its previous value.
    if (auto* raw = kxCast<RawCall>(message)) mLastA = raw->mA;
    return firstPass ? mHandleFirst : mHandleSecond;
  }
  bool dispatch(cRemoteCall* message, bool firstPass, s32 sender) override {
    return onReceive(message, firstPass, sender);
  }
  bool mHandleFirst;
  bool mHandleSecond;
  s32* mpDeaths;
  s32 mLastA = 0;
  std::vector<std::string> mSeen;
};

// A receiver that takes the first pass.
class FirstPassReceiver : public cRemoteProcedure::Receiver {
 public:
  // Counts both passes but claims only the first, so the second falls through to the procedure's
  // dispatch.
  bool onRemoteCall(cRemoteCall*, bool firstPass, s32) override {
    mCalls += 1;
    return firstPass;
  }
  s32 mCalls = 0;
};

class ReceiverProcedure : public RecordingProcedure {
 public:
  using RecordingProcedure::RecordingProcedure;
  // Offers the same member for any message and pass; it lives exactly as long as the procedure.
  Receiver* getReceiver(cRemoteCall*, bool, s32) override { return &mReceiver; }
  FirstPassReceiver mReceiver;
};

// Returns the bytes makeCall writes for this id and message. They are copied out up to the write
// position, because the stream and its buffer end with this function.
std::vector<u8> callBytes(u32 id, cRemoteCall* message) {
  KxMemoryStream out;
  // EXPECT and not ASSERT: a gtest ASSERT returns without a value, which a function with a result
  // cannot do.
  EXPECT_TRUE(sRemoteProcedure::makeCall(&out, id, message));
  const u8* b = static_cast<const u8*>(out.getBuffer());
  return std::vector<u8>(b, b + out.getPosition());
}

class RemoteProcedureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    markTestMessages();
    // The network must exist first, since the registry takes its callback 0 when it is
    // constructed.
    mpNetwork = std::make_unique<sNetwork>();
    mpSystem = std::make_unique<sRemoteProcedure>();
  }
  void TearDown() override {
    // The registry goes first, as it gives callback 0 back to the network when destroyed. A test
    // may have reset it already; a second reset of an empty unique_ptr does nothing.
    mpSystem.reset();
    mpNetwork.reset();
  }
  // As a session hands application data to callback 0.
  void hand(s32 sender, const std::vector<u8>& bytes) {
    // Invokes the callback directly, so a test can choose any sender, even an invalid one, and
    // needs no session.
    mpNetwork->getCallback(0).invoke(sender, bytes.data(), u32(bytes.size()));
  }

  std::unique_ptr<sNetwork> mpNetwork;
  std::unique_ptr<sRemoteProcedure> mpSystem;
};

}  // namespace

TEST_F(RemoteProcedureTest, ConstructionMakesTheThreeGroupsAndTakesCallback0) {
  for (const char* name : {"", "KX_NET_SYSTEM", "KX_NET_SHARED_MEMRY"}) EXPECT_TRUE(mpSystem->hasGroup(name)) << name;
  EXPECT_EQ(mpNetwork->getCallback(0).getTarget(), mpSystem.get());
  EXPECT_FALSE(mpSystem->isKeepUnknown());
  mpSystem.reset();
  // Nothing is left to call once the registry is gone.
  EXPECT_TRUE(mpNetwork->getCallback(0).isFree());
}

TEST_F(RemoteProcedureTest, ACallReachesTheProcedureOfItsId) {
  RecordingProcedure procedure(0x1234);
  ASSERT_TRUE(mpSystem->registerProcedure(&procedure, "KX_NET_SYSTEM"));
  RawCall call;
  call.mA = 77;
  hand(2, callBytes(0x1234, &call));
  // The procedure claims the first pass and is still offered the second: a handled pass does not
  // end the call.
  EXPECT_EQ(procedure.mSeen, (std::vector<std::string>{"first kxnettest::RawCall 2", "second kxnettest::RawCall 2"}));
  EXPECT_EQ(procedure.mLastA, 77);
  // Another id, cut data and a refused class reach nothing.
  hand(2, callBytes(0x1235, &call));
  // Three bytes are fewer than the four of a u32 id.
  hand(2, {0x00, 0x00, 0x12});
  UnmarkedCall unmarked;
  KxMemoryStream out;
  // callBytes would expect makeCall to succeed. Here its result is left open, and whatever it
  // wrote is handed in.
  sRemoteProcedure::makeCall(&out, 0x1234, &unmarked);
  const u8* b = static_cast<const u8*>(out.getBuffer());
  hand(2, std::vector<u8>(b, b + out.getPosition()));
  EXPECT_EQ(procedure.mSeen.size(), 2u);
}

TEST_F(RemoteProcedureTest, BothPassesRunAndEitherHandles) {
  struct Case {
    bool first;
    bool second;
    bool result;
  };
  // The result is true when at least one pass was handled; only the last case, with neither, gives
  // false.
  const Case cases[] = {{true, false, true}, {false, true, true}, {true, true, true}, {false, false, false}};
  RawCall call;
  for (const Case& c : cases) {
    // A new procedure for each case starts with an empty log, so two entries mean both passes of
    // this case. It need not be registered, as receive is called directly.
    RecordingProcedure procedure(1, c.first, c.second);
    EXPECT_EQ(procedure.receive(&call, 3), c.result) << c.first << c.second;
    EXPECT_EQ(procedure.mSeen.size(), 2u);
  }
  // A receiver that takes the first pass: dispatch sees only the second.
  ReceiverProcedure withReceiver(2, false, false);
  // The procedure itself refuses both passes, so the true result can only come from its receiver.
  EXPECT_TRUE(withReceiver.receive(&call, 1));
  EXPECT_EQ(withReceiver.mReceiver.mCalls, 2);
  EXPECT_EQ(withReceiver.mSeen, std::vector<std::string>{"second kxnettest::RawCall 1"});
}

TEST_F(RemoteProcedureTest, RegistrationUnregistrationAndTheirSlots) {
  RecordingProcedure a(10), b(11), taken(10);
  EXPECT_TRUE(mpSystem->registerProcedure(&a, ""));
  // One procedure may stand in several groups; the id check refuses another object with the same
  // id, not the same object again.
  EXPECT_TRUE(mpSystem->registerProcedure(&a, "KX_NET_SYSTEM"));
  EXPECT_FALSE(mpSystem->registerProcedure(&taken, ""));  // the id is a's
  RecordingProcedure zero(0);
  // Id 0 is refused; it is also the id a procedure is left with after unregister.
  EXPECT_FALSE(mpSystem->registerProcedure(&zero, ""));
  EXPECT_EQ(mpSystem->findProcedure(10), &a);
  EXPECT_EQ(a.getGroupNames().size(), 2u);
  mpSystem->unregister(&a);
  EXPECT_EQ(a.getId(), 0u);
  EXPECT_TRUE(a.getGroupNames().empty());
  EXPECT_EQ(mpSystem->findProcedure(10), nullptr);
  // The freed slot is taken again, and the property lists what is registered.
  EXPECT_TRUE(mpSystem->registerProcedure(&b, ""));
  taken.setId(12);
  EXPECT_TRUE(mpSystem->registerProcedure(&taken, "a new group"));
  EXPECT_TRUE(mpSystem->hasGroup("a new group"));
  KxPropertyList list;
  mpSystem->registerProcedureProperty(&list);
  KxProperty* p = list.findProperty(KX_PROP_CLASSREF, "cRemoteProcedure");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(mpSystem->getElementNum(), 2u);
  // b sits at index 0, ahead of the later registration, and an index past the last entry gives
  // null.
  EXPECT_EQ(mpSystem->getElement(0), &b);
  EXPECT_EQ(mpSystem->getElement(1), &taken);
  EXPECT_EQ(mpSystem->getElement(2), nullptr);
}

TEST_F(RemoteProcedureTest, APurgeDeletesAKilledProcedureOnceThoughTwoGroupsListIt) {
  s32 deaths = 0;
  // Made with new because the purge deletes it. kept can live on the stack, as it is not marked
  // for killing.
  auto* killed = new RecordingProcedure(20, true, false, &deaths);
  RecordingProcedure kept(21);
  ASSERT_TRUE(mpSystem->registerProcedure(killed, "KX_NET_SYSTEM"));
  ASSERT_TRUE(mpSystem->registerProcedure(killed, "KX_NET_SHARED_MEMRY"));
  ASSERT_TRUE(mpSystem->registerProcedure(&kept, "KX_NET_SYSTEM"));
  killed->setKill(true);
  mpSystem->update();
  EXPECT_EQ(deaths, 1);
  // killed is a dangling pointer by now, so the checks go by its id and the death counter.
  EXPECT_EQ(mpSystem->findProcedure(20), nullptr);
  EXPECT_EQ(mpSystem->findProcedure(21), &kept);
  // A further purge finds no leftover entry in the second group, which would have meant a second
  // delete.
  mpSystem->purgeUnlocked();
  EXPECT_EQ(deaths, 1);
}

TEST_F(RemoteProcedureTest, AnswersCompleteAnAsynchronousProcedureWhenEveryMemberAnswered) {
  mpNetwork->createSession();
  // Three members make the full mask 0x7. The count comes from the session's database, so a
  // session has to exist first.
  mpNetwork->getSessionDatabase()->setMemberCount(3);
  cRemoteProcedureAsync procedure(30);
  ASSERT_TRUE(mpSystem->registerProcedure(&procedure, ""));
  cRemoteProcedureAsync::MsgQXRV_Async answer;
  const std::vector<u8> bytes = callBytes(30, &answer);
  struct Step {
    s32 sender;
    u32 mask;
    bool complete;
  };
  // The steps build on each other: sender 0 sets bit 0 (0x1) and sender 2 adds bit 2 (0x5).
  // Senders -1 and 32 have no bit in a 32-bit mask and change nothing; sender 1 then completes
  // 0x7.
  const Step steps[] = {
      {0, 0x1, false}, {2, 0x5, false}, {-1, 0x5, false},  // the own member before it joined
      {32, 0x5, false}, {1, 0x7, true},
  };
  for (const Step& s : steps) {
    hand(s.sender, bytes);
    EXPECT_EQ(procedure.getAnsweredMask(), s.mask) << s.sender;
    EXPECT_EQ(procedure.isComplete(), s.complete) << s.sender;
  }
}

TEST_F(RemoteProcedureTest, UnknownIdsAreKeptOnlyWhenAskedAndAtMost64) {
  RawCall call;
  call.mA = 1;
  hand(0, callBytes(40, &call));
  // This call came before keeping was switched on, so it is gone and does not count below.
  EXPECT_EQ(mpSystem->getTemporaryCallCount(), 0u);
  mpSystem->setKeepUnknown(true);
  for (s32 i = 1; i <= 70; ++i) {
    call.mA = i;
    // Odd numbers go to id 41 and even ones to 42. The limit covers both ids together: of 70
    // calls, 7 to 70 remain, 32 for each id. Call 7 came from sender 7 % 4 = 3.
    hand(i % 4, callBytes(i % 2 ? 41 : 42, &call));
  }
  EXPECT_EQ(mpSystem->getTemporaryCallCount(), sRemoteProcedure::KEPT_MAX);
  // The six oldest (1-6) went first; each id keeps its own order.
  const auto odd = mpSystem->getTemporaryCalls(41);
  const auto even = mpSystem->getTemporaryCalls(42);
  ASSERT_EQ(odd.size() + even.size(), 64u);
  EXPECT_EQ(kxCast<RawCall>(odd.front()->getCopy())->mA, 7);
  EXPECT_EQ(odd.front()->getSender(), 3);
  EXPECT_EQ(kxCast<RawCall>(even.front()->getCopy())->mA, 8);
  EXPECT_EQ(kxCast<RawCall>(even.back()->getCopy())->mA, 70);
  // A serialized message is kept as its own copy, text included.
  SerializedCall text;
  text.mText = "kept apart";
  // The store already holds 64 calls at this point; a new one is still accepted.
  hand(1, callBytes(43, &text));
  const auto kept = mpSystem->getTemporaryCalls(43);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_STREQ(kxCast<SerializedCall>(kept.front()->getCopy())->mText.c_str(), "kept apart");
  // Reset empties the store and also switches keeping off, so it has to be asked for again
  // afterwards.
  mpSystem->reset();
  EXPECT_EQ(mpSystem->getTemporaryCallCount(), 0u);
  EXPECT_FALSE(mpSystem->isKeepUnknown());
}
