// The voice chat follows the members of the first session: voice data on
// callback entry 4 adds its sender, a slot that changes hands or a session
// that ends takes the member out again.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/network/nNetworkSession.h"
#include "engine/network/nNetworkSessionDatabase.h"
#include "engine/network/nNetworkVoiceChat.h"
#include "engine/network/sNetwork.h"
#include "tests/engine/network/NetworkProtocolFixture.h"

namespace {

using kxnettest::ManualNetClock;
using nNetwork::VoiceChat;

// The ids are distinct and none is 0, because getVoiceMemberId gives 0 for a slot that holds
// nobody.
constexpr u32 IDS[4] = {0x1111, 0x2222, 0x3333, 0x4444};

// This peer is member 0 of four; members 1-3 are on routes 0-2.
struct Room {
  // The session has to come first, as db() hands out the database of the network's session. The
  // voice chat is left to the tests; created at this point it opens by itself, since a session
  // exists.
  Room() {
    network.createSession();
    for (s32 m = 0; m < 4; ++m) {
      db()->setMemberValid(m, true);
      db()->getMember(m)->setId(IDS[m]);
    }
    // Voice names a route and the database turns it into a member: route 1 stands for member 2,
    // and the own member 0 has no route.
    for (s32 r = 0; r < 3; ++r) db()->getRoute(r)->setMemberIndex(r + 1);
    db()->setOwnIndex(0);
    db()->setStateBit(nNetwork::SessionDatabase::STATE_JOINED, true);
  }
  nNetwork::Session* session() { return network.getSession(0); }
  nNetwork::SessionDatabase* db() { return network.getSessionDatabase(); }
  VoiceChat* voice() { return network.getVoiceChat(); }
  // Voice bytes from a member's route, as the protocols hand them over.
  void voiceFrom(s32 route) {
    const u8 bytes[8] = {7};
    // Goes straight to the callback entry with no transport between, and returns after the entry
    // has been served.
    session()->deliver(VoiceChat::CALLBACK_INDEX, route, bytes, sizeof bytes);
  }
  ManualNetClock clock;
  sNetwork network;
};

TEST(VoiceChat, OpensOnlyWithAFirstSessionAndTakesEntryFour) {
  ManualNetClock clock;
  sNetwork network;
  // With no session there is no callback to take an entry in, so the voice chat exists but stays
  // closed until open is called again.
  network.createVoiceChat();
  VoiceChat* voice = network.getVoiceChat();
  EXPECT_FALSE(voice->isOpen());
  network.createSession();
  // Set before open, because the entry is registered with this choice; it shows up below as
  // isRoute.
  voice->setRouteEvents(true);
  voice->open();
  EXPECT_TRUE(voice->isOpen());
  const nNetwork::Callback::Entry* e = network.getSession(0)->getCallback()->getEntry(4);
  ASSERT_NE(e->getReceiver(), nullptr);
  EXPECT_EQ(e->getParent(), voice);
  EXPECT_FALSE(e->isBuffering());
  EXPECT_TRUE(e->isRoute());
  // Deleting the voice chat has to clear its entry, or the session would go on calling a receiver
  // that no longer exists.
  network.deleteVoiceChat();
  EXPECT_EQ(network.getSession(0)->getCallback()->getEntry(4)->getReceiver(), nullptr);
}

TEST(VoiceChat, VoiceDataAddsItsSenderUnlessMutedRestrictedOrHeld) {
  struct Case {
    const char* name;
    // A mute always keeps the member out, while a restriction counts only together with
    // honourRestrict. The route event setting changes how the sender is named and not whether it
    // is added.
    bool mute, restrict, honourRestrict, autoAdd, routeEvents, joined;
    bool added;
  } cases[] = {
      {"a plain member", false, false, true, true, false, true, true},
      {"events that name the route", false, false, true, true, true, true, true},
      {"a muted member", true, false, true, true, false, true, false},
      {"a restricted member", false, true, true, true, false, true, false},
      {"restricted, the restriction not honoured", false, true, false, true, false, true, true},
      {"automatic adding off", false, false, true, false, false, true, false},
      {"the database out of a session", false, false, true, true, false, false, false},
  };
  for (const Case& c : cases) {
    Room room;
    room.network.createVoiceChat();
    VoiceChat* voice = room.voice();
    // Creation has already opened it, so it is closed, given its settings and opened again for the
    // entry to be registered with them.
    voice->close();
    voice->setRouteEvents(c.routeEvents);
    voice->setHonourRestrict(c.honourRestrict);
    voice->setAutoAdd(c.autoAdd);
    voice->open();
    nNetwork::Member* m = room.db()->getMember(2);
    m->setMute(c.mute);
    m->setRestrict(c.restrict);
    // Changed only after open, so the last case tests the check made when voice arrives and not
    // one made on opening.
    room.db()->setStateBit(nNetwork::SessionDatabase::STATE_JOINED, c.joined);
    room.voiceFrom(1);  // route 1 carries member 2
    room.session()->getCallback()->update();
    EXPECT_EQ(m->isVoice(), c.added) << c.name;
    // The member's flag and the voice chat's own record must agree: id 0x2222 when added, 0 when
    // not. The loop after it shows that no other slot was touched.
    EXPECT_EQ(voice->getVoiceMemberId(2), c.added ? IDS[2] : 0u) << c.name;
    for (s32 other : {0, 1, 3}) EXPECT_EQ(voice->getVoiceMemberId(other), 0u) << c.name;
  }
}

TEST(VoiceChat, AMemberAlreadyInTheVoiceChatIsNotAddedAgain) {
  Room room;
  room.network.createVoiceChat();
  VoiceChat* voice = room.voice();
  room.db()->getMember(1)->setVoice(true);  // its voice is held elsewhere
  room.voiceFrom(0);
  // The voice flag alone stops the adding: the record stays 0 although the member is valid and
  // neither muted nor restricted.
  EXPECT_EQ(voice->getVoiceMemberId(1), 0u);
}

TEST(VoiceChat, UpdateTakesOutASlotThatChangedHandsAndEveryoneWhenTheSessionEnds) {
  Room room;
  room.network.createVoiceChat();
  VoiceChat* voice = room.voice();
  for (s32 r = 0; r < 3; ++r) room.voiceFrom(r);
  for (s32 m = 1; m < 4; ++m) {
    ASSERT_EQ(voice->getVoiceMemberId(m), IDS[m]);
    // Talking is set by hand so that its clearing can be seen when a member is taken out.
    room.db()->getMember(m)->setTalking(true);
  }
  // Member 2 left and another peer took its slot between two updates.
  room.db()->getMember(2)->setId(0x9999);
  // Update compares the id recorded on adding with the one now in the slot: 0x2222 against 0x9999
  // for member 2, so that slot is dropped and its voice and talking flags are cleared. The ids of
  // 1 and 3 still match.
  voice->update();
  EXPECT_EQ(voice->getVoiceMemberId(2), 0u);
  EXPECT_FALSE(room.db()->getMember(2)->isVoice());
  EXPECT_FALSE(room.db()->getMember(2)->isTalking());
  EXPECT_EQ(voice->getVoiceMemberId(1), IDS[1]);
  EXPECT_TRUE(room.db()->getMember(1)->isVoice());
  EXPECT_TRUE(room.db()->getMember(1)->isTalking());
  // The newcomer in slot 2 is added by its own voice.
  room.voiceFrom(1);
  // This works only because the update cleared the voice flag first; a member whose flag is still
  // set is not added.
  EXPECT_EQ(voice->getVoiceMemberId(2), 0x9999u);

  room.db()->setStateBit(nNetwork::SessionDatabase::STATE_JOINED, false);
  // With the joined bit gone, matching ids no longer keep anyone: all the slots are emptied and
  // their flags cleared.
  voice->update();
  for (s32 m = 0; m < 4; ++m) {
    EXPECT_EQ(voice->getVoiceMemberId(m), 0u) << m;
    EXPECT_FALSE(room.db()->getMember(m)->isVoice()) << m;
  }
}

TEST(VoiceChat, AClosedVoiceChatNeitherAddsNorRemoves) {
  Room room;
  room.network.createVoiceChat();
  VoiceChat* voice = room.voice();
  room.voiceFrom(0);
  voice->close();
  EXPECT_FALSE(voice->isOpen());
  // Closing leaves the members in place, and removal is ignored while closed, so both the record
  // and the flag survive.
  voice->removeMember(1);
  EXPECT_EQ(voice->getVoiceMemberId(1), IDS[1]);
  EXPECT_TRUE(room.db()->getMember(1)->isVoice());
  room.voiceFrom(2);
  // Neither voice data nor a direct call adds a member while the chat is closed.
  voice->addMember(3);
  EXPECT_EQ(voice->getVoiceMemberId(3), 0u);
  // Out-of-range slots are nothing.
  voice->open();
  // Opened again first, so that the range check and not the closed state decides. Valid slots are
  // 0 to 3, and asking for slot 4 gives 0.
  voice->addMember(4);
  voice->removeMember(-1);
  EXPECT_EQ(voice->getVoiceMemberId(4), 0u);
}

TEST(VoiceChat, AfterDeletionVoiceDataFindsNoReceiver) {
  Room room;
  room.network.createVoiceChat();
  room.network.deleteVoiceChat();
  room.voiceFrom(0);
  EXPECT_FALSE(room.db()->getMember(1)->isVoice());
  EXPECT_EQ(room.network.getCallback(4).getTarget(), nullptr);
}

// Voice data arrives on a network thread under the session's lock while the
// game thread updates the voice chat and members come and go.
TEST(VoiceChatThreads, VoiceFromANetworkThreadDuringUpdates) {
  Room room;
  room.network.createVoiceChat();
  VoiceChat* voice = room.voice();
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  std::thread worker([&] {
    while (!stop.load()) {
      // The worker holds the session's lock across the delivery; the counter modulo 3 takes the
      // three routes in turn.
      nNetwork::Session::Lock lock(room.session());
      room.voiceFrom(sent.load() % 3);
      sent.fetch_add(1);
    }
  });
  // At least 200 rounds, and more until the worker has delivered 50 times, so the two threads
  // really overlap even if the worker starts late.
  for (int i = 0; i < 200 || sent.load() < 50; ++i) {
    {
      nNetwork::Session::Lock lock(room.session());
      // Each round gives one slot a new id under the same lock. No id comes twice, so a stale
      // record can never match its slot by chance.
      room.db()->getMember(1 + i % 3)->setId(0x5000 + u32(i));
    }
    // Runs after the block above has given up the lock, so deliveries from the worker can fall
    // between the id change and the update.
    voice->update();
  }
  stop = true;
  worker.join();
  // The worker has been joined, so nothing can be added any more and this last update settles the
  // state: each slot is empty or holds the id its member has now.
  voice->update();
  for (s32 m = 1; m < 4; ++m) {
    const u32 held = voice->getVoiceMemberId(m);
    EXPECT_TRUE(held == 0 || held == room.db()->getMember(m)->getId()) << m;
  }
}

}  // namespace
