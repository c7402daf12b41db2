/*
 * Drives an sNetwork by hand and reads back what its sessions, contexts, callbacks, block pool and
 * properties hold after each step. The tests create sessions by count and class descriptor, run
 * update, closeSessions or reset, and compare the states before and after. RecordingSession notes
 * its update passes in the global gSessionCalls, and EventCounter keeps the events and fatal
 * reports that arrive at its virtual hooks. That list and the counter sMade live on from test to
 * test, so the frame test clears the list first and takes the session number from the session
 * itself.
 */
#include "engine/network/sNetwork.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/KxPropertyList.h"
#include "engine/network/KxNetNativeLayer.h"
#include "engine/network/nNetworkAchievement.h"
#include "engine/network/nNetworkBlockBuffer.h"
#include "engine/network/nNetworkCallback.h"
#include "engine/network/nNetworkRanking.h"
#include "engine/network/nNetworkSession.h"
#include "engine/network/nNetworkVoiceChat.h"
#include "tests/engine/network/NetworkPacketFixture.h"

namespace {

TEST(sNetwork, OwnsThePoolOf255BlocksWhileASessionExists) {
  sNetwork network;
  nNetwork::BlockPool* pool = network.getBlockPool();
  EXPECT_FALSE(pool->isSetup());
  network.createSession();
  ASSERT_TRUE(pool->isSetup());
  EXPECT_EQ(pool->getTotalSize(), 262144u);
  EXPECT_EQ(pool->getBlockCount(), 255u);
  // The session's tag checker holds one block for its records.
  EXPECT_EQ(pool->getFreeCount(), 254u);
  // The queue works on this array of the caller's, so the array is declared first and outlives it.
  u8* table[8];
  nNetwork::BlockQueue queue;
  queue.setup(pool, 8, table);
  const u8 data[3] = {1, 2, 3};
  // Three bytes still cost one whole block: the free count goes from 254 to 253, and clear gives
  // the block back before reset takes the pool's memory away.
  EXPECT_TRUE(queue.push(data, 3));
  EXPECT_EQ(pool->getFreeCount(), 253u);
  queue.clear();
  EXPECT_EQ(pool->getFreeCount(), 254u);
  network.reset();
  EXPECT_FALSE(pool->isSetup());
}

TEST(sNetwork, TheDatagramKeyIsASetting) {
  sNetwork network;
  EXPECT_EQ(std::string(network.getNetworkKey()), nNetwork::PacketKey::DEFAULT_TAG);
  KxPropertyList list;
  network.registerProperties(&list);
  KxProperty* setting = list.findProperty(KX_PROP_CSTRING, "NetworkKey");
  ASSERT_NE(setting, nullptr);
  EXPECT_TRUE(setting->getFlags() & KX_PROP_CONFIG);
  EXPECT_EQ(std::string(setting->getString()), nNetwork::PacketKey::DEFAULT_TAG);

  // Signed while the default key is in force. The same bytes are checked again after each change
  // of key below, so only the key can alter the outcome.
  const std::vector<u8> packet =
      kxnettest::writePacket({{0, {1, 2, 3, 4, 5}}}, network.getPacketKey(), 0x12345678);
  ASSERT_FALSE(packet.empty());
  // One character over the limit of 64, then null: both are refused, and the key in force stays as
  // it was.
  EXPECT_FALSE(network.setNetworkKey(std::string(65, 'k').c_str()));
  EXPECT_FALSE(network.setNetworkKey(nullptr));
  EXPECT_EQ(std::string(network.getNetworkKey()), nNetwork::PacketKey::DEFAULT_TAG);
  EXPECT_TRUE(network.setNetworkKey("another tag"));
  // The property was looked up before the change and still reads the new key, so it follows the
  // live setting and not a copy made at registration.
  EXPECT_EQ(std::string(setting->getString()), "another tag");
  // Peers with another key ignore what the old key signed.
  nNetwork::PacketReader other(packet.data(), u32(packet.size()));
  EXPECT_FALSE(other.verify(network.getPacketKey()));
  // Setting the old text again brings back a key that accepts the old packet: the key depends on
  // the text alone, not on the changes in between.
  network.setNetworkKey(nNetwork::PacketKey::DEFAULT_TAG);
  nNetwork::PacketReader same(packet.data(), u32(packet.size()));
  EXPECT_TRUE(same.verify(network.getPacketKey()));
  // A key of all 64 characters keeps them all.
  const std::string full(64, 'z');
  EXPECT_TRUE(network.setNetworkKey(full.c_str()));
  EXPECT_EQ(std::string(network.getNetworkKey()), full);
  // Index 63 is the last of the 64 key bytes; a terminator stored there would have cost the last
  // character.
  EXPECT_EQ(network.getPacketKey().bytes[63], 'z');
}

// ---- the system proper ----

std::vector<std::string> gSessionCalls;

// Notes its three updates as "<pass><number>", numbered by creation.
class RecordingSession : public nNetwork::Session {
  KX_DECLARE_DTI(RecordingSession)
 public:
  // createSessions is given only the class descriptor and can pass no number, so each object draws
  // its own from the counter. Nothing sets the counter back, so the numbers a test sees depend on
  // the sessions made before it.
  RecordingSession() : mNumber(sMade++) {}
  // The three overrides do not call the base class, so these sessions only log the pass and do no
  // driver, connection or transport work.
  void updateDriver() override { gSessionCalls.push_back("D" + std::to_string(mNumber)); }
  void updateConnections() override { gSessionCalls.push_back("C" + std::to_string(mNumber)); }
  void updateTransport() override { gSessionCalls.push_back("T" + std::to_string(mNumber)); }
  static s32 sMade;
  s32 mNumber;
};
KX_DEFINE_DTI(RecordingSession, nNetwork::Session, 0);
s32 RecordingSession::sMade = 0;

class EventCounter : public sNetwork {
 public:
  using sNetwork::sNetwork;
  // The record may be null, which is noted as number 0. Only the number is copied, so no pointer
  // to the record is held after the call.
  void onEvent(u32 userIndex, s32 kind, const Fatal* record) override {
    mEvents.push_back({userIndex, kind, record ? record->mNo : 0});
  }
  void onFatal(const Fatal*) override { mFatals += 1; }
  struct Event {
    u32 user;
    s32 kind;
    s32 no;
  };
  std::vector<Event> mEvents;
  u32 mFatals = 0;
};

class Receiver : public KxObject {
 public:
  // Empty on purpose of the tests: they look at where a registration is entered, and no message is
  // delivered to it.
  void take(s32, const void*, u32) {}
};

const KxNetCore::Setup kMainSetup{1, 0, 0, 0, "tessarine", "tessarine"};

TEST(sNetworkSystem, TheMainRecordGivesService8AndOption0Everywhere) {
  sNetwork network(&kMainSetup);
  network.setService(8, network.getOption());
  for (u32 i = 0; i < sNetwork::USER_MAX; ++i) {
    EXPECT_EQ(network.getContext(i)->getService(), 8);
    EXPECT_EQ(network.getContext(i)->getOption(), 0);
    EXPECT_EQ(network.getContext(i)->getUserIndex(), i);
  }
  EXPECT_EQ(network.getOption(), 0);
  EXPECT_EQ(network.getUnresponsiveLimit(), 20000u);
  ASSERT_NE(network.getCore(), nullptr);
  EXPECT_EQ(KxNetCore::get(), network.getCore());
  struct Case {
    s32 option0;
    u32 changed;  // the context whose pair differs, or 4 for none
    s32 expected;
  };
  // getOption gives the option the four contexts share, and 0 once one differs. With 5 everywhere
  // it is 5; with context 2 raised to 6 it is 0. Raising context 0 also gives 0, so its value is
  // not simply taken for the rest.
  const Case cases[] = {{5, 4, 5}, {5, 2, 0}, {5, 0, 0}, {0, 3, 0}};
  for (const Case& c : cases) {
    // Writes the pair to all four contexts again, so the one changed in the previous round does
    // not spoil this one.
    network.setService(14, c.option0);
    if (c.changed < 4) network.getContext(c.changed)->setOption(c.option0 + 1);
    EXPECT_EQ(network.getOption(), c.expected) << c.option0 << " " << c.changed;
  }
  // A busy context is reset by setService.
  network.getContext(1)->bootup();
  // Without a state other than 0 here, the check for 0 after setService would prove nothing.
  ASSERT_NE(network.getContext(1)->getState(), 0);
  network.setService(12, 0);
  EXPECT_EQ(network.getContext(1)->getState(), 0);
  EXPECT_EQ(network.getContext(1)->getServiceContext(), nullptr);
  EXPECT_EQ(network.getContext(1)->getService(), 12);
}

TEST(sNetworkSystem, SessionsTakeTheCallbacksInSlot0Only) {
  sNetwork network;
  Receiver a, b;
  network.setCallback(0, &a, &Receiver::take);
  network.setCallback(5, &b, &Receiver::take);  // before any session
  network.createSessions(2, &RecordingSession::DTI);
  nNetwork::Session* first = network.getSession(0);
  nNetwork::Session* second = network.getSession(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(network.getSession(2), nullptr);
  for (u32 i : {0u, 5u}) {
    const nNetwork::Callback::Entry* e = first->getCallback()->getEntry(i);
    // The session's entry points at the network's own callback object, not at a or b, so the
    // network stays between the session and the registered receiver.
    EXPECT_EQ(e->getReceiver(), &network.getCallback(i)) << i;
    EXPECT_TRUE(e->isBuffering());
    EXPECT_FALSE(e->isRoute());
    EXPECT_EQ(second->getCallback()->getEntry(i)->getReceiver(), nullptr) << i;
  }
  // Entry 1 is the session driver's own, not a registration.
  EXPECT_EQ(first->getCallback()->getEntry(1)->getParent(), first->getDriver());
  EXPECT_EQ(first->getBlockPool(), network.getBlockPool());
  // Registered after the session: entered at once; cleared: gone.
  network.setCallback(7, &a, &Receiver::take);
  EXPECT_EQ(first->getCallback()->getEntry(7)->getReceiver(), &network.getCallback(7));
  network.clearCallback(5);
  EXPECT_EQ(first->getCallback()->getEntry(5)->getReceiver(), nullptr);
  // Occupied slots are skipped and do not count.
  network.createSession();
  EXPECT_NE(network.getSession(2), nullptr);
  EXPECT_EQ(network.getSession(0), first);
}

// The session in slot 0 releases registrations 1 and 3 when it goes; the
// others stay for the next sessions.
TEST(sNetworkSystem, ClosingTheSessionsReleasesRegistrationsOneAndThree) {
  sNetwork network;
  Receiver a;
  // Registrations 0 and 2 are there for contrast: they show that closing does not simply clear the
  // whole table.
  for (u32 i : {0u, 1u, 2u, 3u}) network.setCallback(i, &a, &Receiver::take);
  network.createSessions(2, &RecordingSession::DTI);
  network.closeSessions();
  for (u32 i : {1u, 3u}) EXPECT_TRUE(network.getCallback(i).isFree()) << i;
  for (u32 i : {0u, 2u}) EXPECT_FALSE(network.getCallback(i).isFree()) << i;
}

TEST(sNetworkSystem, ThePoolHasMemoryOnlyWhileSessionsExist) {
  sNetwork network;
  // Closing with no session open is allowed and leaves the pool without memory.
  network.closeSessions();
  EXPECT_FALSE(network.getBlockPool()->isSetup());
  network.createSessions(4, &nNetwork::Session::DTI);
  EXPECT_TRUE(network.getBlockPool()->isSetup());
  // A session holds a block of its own, so an extra one would lower this count. Finding it
  // unchanged shows that the call with full slots made nothing.
  const u32 free = network.getBlockPool()->getFreeCount();
  network.createSessions(1, &nNetwork::Session::DTI);  // every slot taken
  EXPECT_TRUE(network.getBlockPool()->isSetup());
  EXPECT_EQ(network.getBlockPool()->getFreeCount(), free);
  network.createSessions(1, &KxNetUniqueId::DTI);  // not a session class
  network.closeSessions();
  for (u32 i = 0; i < sNetwork::SESSION_MAX; ++i) EXPECT_EQ(network.getSession(i), nullptr);
  EXPECT_FALSE(network.getBlockPool()->isSetup());
}

TEST(sNetworkSystem, AFrameRunsTheSessionPassesInOrderAndClearsTheMuteFlag) {
  sNetwork network;
  network.createSessions(2, &RecordingSession::DTI);
  network.createRanking();
  network.createVoiceChat();
  network.createAchievement();
  EXPECT_TRUE(network.getRanking()->isStarted());
  EXPECT_TRUE(network.getVoiceChat()->isOpen());
  ASSERT_NE(network.getAchievement(), nullptr);
  // Drops what earlier tests logged, so that the list holds exactly the one frame run below.
  gSessionCalls.clear();
  network.setMuteListChange(true);
  network.update();
  // The cast holds because the sessions were made from RecordingSession's descriptor. The two are
  // created one after the other, so the second has the next number.
  const s32 first = static_cast<RecordingSession*>(network.getSession(0))->mNumber;
  const std::string a = std::to_string(first), b = std::to_string(first + 1);
  // One pass goes over both sessions before the next pass starts. With numbers 4 and 5 the list
  // reads D4 D5 C4 C5 T4 T5, not D4 C4 T4 D5 C5 T5.
  EXPECT_EQ(gSessionCalls, (std::vector<std::string>{"D" + a, "D" + b, "C" + a, "C" + b, "T" + a, "T" + b}));
  EXPECT_FALSE(network.isMuteListChange());
  network.reset();
  EXPECT_EQ(network.getSession(0), nullptr);
  EXPECT_EQ(network.getRanking(), nullptr);
  EXPECT_EQ(network.getVoiceChat(), nullptr);
  EXPECT_EQ(network.getAchievement(), nullptr);
  EXPECT_FALSE(network.getBlockPool()->isSetup());
  // Without a session the voice chat stays closed.
  network.createVoiceChat();
  EXPECT_FALSE(network.getVoiceChat()->isOpen());
  network.deleteVoiceChat();
  EXPECT_EQ(network.getVoiceChat(), nullptr);
}

TEST(sNetworkSystem, ACoreThatTurnsFatalIsReportedOnceAndSilencesTheContexts) {
  EventCounter network(&kMainSetup);
  // A frame with a healthy core comes first, to show that the event counted later stems from the
  // fatal state alone.
  network.update();
  EXPECT_TRUE(network.mEvents.empty());
  // The number has its top bit set and is negative as an s32, which is why the checks below cast
  // back to u32 before they compare.
  network.getCore()->getNativeLayer()->setFatal(s32(0x80000032), 0, 0);
  network.update();
  ASSERT_EQ(network.mEvents.size(), 1u);
  EXPECT_EQ(network.mEvents[0].user, 0u);
  EXPECT_EQ(network.mEvents[0].kind, 7);
  EXPECT_EQ(u32(network.mEvents[0].no), 0x80000032u);
  EXPECT_EQ(network.mFatals, 1u);
  EXPECT_EQ(u32(network.getFatal().mNo), 0x80000032u);
  network.update();
  EXPECT_EQ(network.mEvents.size(), 1u);
  // Context state changes are not passed on while the core is fatal.
  network.getContext(2)->setService(14);
  network.getContext(2)->bootup();
  network.update();
  EXPECT_EQ(network.mEvents.size(), 1u);
  // The change is not queued for later either: the list of service events stays empty.
  EXPECT_TRUE(network.getServiceEvents().empty());
  // The fatal record outlives a reset.
  network.reset();
  EXPECT_EQ(u32(network.getFatal().mNo), 0x80000032u);
}

TEST(sNetworkSystem, ThePropertiesInTheirOrder) {
  sNetwork network;
  KxPropertyList list;
  network.registerProperties(&list);
  std::vector<std::string> names;
  for (KxProperty* p = list.getFirst(); p; p = p->getNewer()) names.push_back(p->getName());
  const std::vector<std::string> expected = {"LogLevel",  "mUnresponsiveLimit", "mMuteListChange",
                                             "mpCore",    "mContext",           "mpSession",
                                             "mpRanking", "mpVoiceChat",        "NetworkKey"};
  // Compares just the last nine names, so properties registered ahead of them do not matter. The
  // list must hold at least nine, or the start of this range would lie before names.begin().
  std::vector<std::string> tail(names.end() - s32(expected.size()), names.end());
  EXPECT_EQ(tail, expected);
  // The mute flag can be set by a property write, and the next frame clears it.
  list.findProperty(KX_PROP_BOOL, "mMuteListChange")->setInteger(1);
  EXPECT_TRUE(network.isMuteListChange());
  network.update();
  EXPECT_FALSE(network.isMuteListChange());
}

}  // namespace
