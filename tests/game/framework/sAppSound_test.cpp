// The game's sound layer over the real SE and stream controllers on the
// stepped road: SE plays and stops by kind and their filters, the two
// stream channels, the faders into the master gains, the BGM lock, the
// remembered BGM number, the override SE, the 160-byte save record and the
// calls the game makes.
#include "game/framework/sAppSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/KxBytes.h"
#include "engine/core/KxPropertyList.h"
#include "engine/sound/NativeAudioDevice.h"
#include "engine/sound/NativeSystemApple.h"
#include "game/framework/cSoundEqCtrl.h"
#include "game/framework/cSoundStreamCtrl.h"
#include "tests/game/framework/AppSoundRoad.h"

namespace {

// The two owner keys only have to differ from each other. Owner filters are tested by giving the
// same SE or stream number to both and seeing whose voice is left.
constexpr u64 kOwnerA = 0x1000;
constexpr u64 kOwnerB = 0x2000;

using AppSoundTest = AppSoundRoad;
using R = SoundSaveRecord;

// Offsets in these three helpers count bytes, with no bounds test, so offset + 4 must stay within
// the vector. Signed fields go through the unsigned 32-bit read and write, which keeps values such
// as -1 and INT_MIN bit for bit.
f32 f32At(const std::vector<u8>& r, u32 offset) { return kxReadF32(r.data() + offset); }
s32 s32At(const std::vector<u8>& r, u32 offset) { return s32(kxRead32(r.data() + offset)); }
void putS32(std::vector<u8>& r, u32 offset, s32 v) { kxWrite32(r.data() + offset, u32(v)); }

}  // namespace

// Both lookup directions are covered here: kind or channel to number and path, and table pointer
// back to its kind or channel. The stream lookup answers -1 for an SE table and for null.
TEST_F(AppSoundTest, InitLoadsTheTablesTheStreamTablesAndTheResidentKinds) {
  EXPECT_NE(app->getStreamCtrl()->getChannel(0)->getTable(), nullptr);
  EXPECT_NE(app->getStreamCtrl()->getChannel(1)->getTable(), nullptr);
  for (s32 kind : {0, 1, 2, 32, 33, 35}) EXPECT_TRUE(app->isSeLoaded(kind)) << kind;
  EXPECT_FALSE(app->isSeLoaded(3)) << "not resident";
  EXPECT_EQ(app->getSeNo(0, 3), 3);
  EXPECT_EQ(app->getSeNo(8, 0), -1) << "kind 8 has no group table";
  EXPECT_EQ(app->getStreamNo(0, 1), 305);
  EXPECT_EQ(app->getStreamNo(1, 1), 102);
  EXPECT_STREQ(app->getSePath(3), "se\\kind3");
  EXPECT_STREQ(app->getStreamPath(1), "sound\\sestrm");
  EXPECT_EQ(app->findSeKind(app->getSeCtrl()->getObject(2)->getTable()), 2);
  EXPECT_EQ(app->findStreamChannel(app->getStreamCtrl()->getChannel(1)->getTable()), 1);
  EXPECT_EQ(app->findStreamChannel(app->getSeCtrl()->getObject(2)->getTable()), -1);
  EXPECT_EQ(app->findStreamChannel(nullptr), -1);

  // Without tables the lookups answer -1 or an empty path.
  sound.reset();
  // The fixture's sound pointer owns the layer and app only borrows it, so app is cleared once its
  // object is gone. The replacement is merely constructed and handed back to the fixture, and
  // therefore has no tables to look in.
  app = nullptr;
  sSound::setStartThreads(false);
  app = new sAppSound;
  sound.reset(app);
  EXPECT_EQ(app->getSeNo(0, 3), -1);
  EXPECT_EQ(app->getStreamNo(0, 0), -1);
  EXPECT_STREQ(app->getSePath(0), "");
  EXPECT_EQ(app->findPlayingStreamNo(0), -1);
}

// Two plays are made for each row, so an accepted row adds 2 voices. During a restore the plain
// play is turned away but the faded-in one still passes, which leaves 1.
TEST_F(AppSoundTest, SeRequestsOutsideTheKindsOrWithoutANumberPlayNothing) {
  app->loadSe(158);
  app->loadSe(7);
  app->releaseSe(7);
  struct Row {
    const char* name;
    s32 kind, no;
    bool restore;
    u32 voices;  // the plain play and the faded-in one
  } rows[] = {
      {"plain", 0, 1, false, 2},
      {"last kind", 158, 1, false, 2},
      {"kind 159", 159, 1, false, 0},
      {"negative kind", -1, 1, false, 0},
      {"number -1", 0, -1, false, 0},
      {"during a restore the plain play waits", 0, 1, true, 1},
      {"released kind", 7, 1, false, 0},
      {"kind without a table", 3, 1, false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    app->setSaveDataRestore(r.restore);
    // The count is compared as an unsigned difference. A voice left from the previous row that
    // ended between the two readings would wrap it, so each row closes with a stop and 20 frames
    // to drain.
    const u32 before = seVoicesInUse();
    app->playSe(r.kind, r.no);
    app->playSeFadeIn(r.kind, r.no, 200);
    // The restore flag is dropped before any frame runs, so the row shows that a play is accepted
    // or refused when it is called, not when the voice would start.
    app->setSaveDataRestore(false);
    frames(2);
    EXPECT_EQ(seVoicesInUse() - before, r.voices);
    EXPECT_EQ(app->isSePlaying(r.kind, r.no), r.voices > 0);
    app->stopAllSe();
    frames(20);
  }
  // Loading the kind again lets it play.
  app->loadSe(7);
  app->playSe(7, 1);
  frames(2);
  EXPECT_TRUE(app->isSePlaying(7, 1));
}

// The two queries are not opposites. Number -1 is neither playing nor stopped, while kind 200
// counts as stopped, so code waiting for a stop does not hang on a kind that cannot play.
TEST_F(AppSoundTest, IsSeStoppedIsFalseForNumberMinusOneAndTrueForAKindThatCannotPlay) {
  EXPECT_FALSE(app->isSeStopped(0, -1));
  EXPECT_FALSE(app->isSePlaying(0, -1));
  EXPECT_TRUE(app->isSeStopped(0, 4));
  EXPECT_TRUE(app->isSeStopped(200, 4));
  EXPECT_FALSE(app->isSePlaying(200, 4));
  app->playSe(0, 4, kOwnerA);
  frames(1);
  // A query without an owner matches any voice of the number, so owner A's voice answers it.
  // Asking for owner B finds none and reports stopped.
  EXPECT_FALSE(app->isSeStopped(0, 4));
  EXPECT_FALSE(app->isSeStopped(0, 4, kOwnerA));
  EXPECT_TRUE(app->isSeStopped(0, 4, kOwnerB));
  // Number 4 runs out by itself.
  for (u32 i = 0; i < 40 && !app->isSeStopped(0, 4); ++i) frame();
  EXPECT_TRUE(app->isSeStopped(0, 4));
}

TEST_F(AppSoundTest, SeStopsTakeOnlyTheVoicesTheirFilterNames) {
  // The stopSeExcept row captures this array by reference, so it must outlive the table of rows.
  const s32 numbers[] = {3};
  struct Row {
    const char* name;
    std::function<void(sAppSound&)> stop;
    u32 left11A, left11B, left13Own, left21A;
  } rows[] = {
      {"stopSe any owner", [](sAppSound& s) { s.stopSe(1, 1); }, 0, 0, 1, 1},
      {"stopSe owner A", [](sAppSound& s) { s.stopSe(1, 1, kOwnerA); }, 0, 1, 1, 1},
      {"stopSeFade at once", [](sAppSound& s) { s.stopSeFade(1, 1, 0); }, 0, 0, 1, 1},
      {"stopObjectSe A", [](sAppSound& s) { s.stopObjectSe(kOwnerA); }, 0, 1, 1, 0},
      {"stopObjectSe2 B", [](sAppSound& s) { s.stopObjectSe2(kOwnerB); }, 1, 0, 1, 1},
      {"stopAllLoopSe takes the layer's own", [](sAppSound& s) { s.stopAllLoopSe(); }, 1, 1, 0, 1},
      {"stopSeExcept keeps the listed", [&](sAppSound& s) { s.stopSeExcept(1, numbers, 1, sSound::ANY_OWNER); }, 0,
       0, 1, 1},
      {"stopAllSe", [](sAppSound& s) { s.stopAllSe(); }, 0, 0, 0, 0},
      {"stopRequest number 1", [](sAppSound& s) { s.stopRequest(nullptr, 1, sSound::ANY_OWNER, 0); }, 0, 0, 1, 0},
      {"stopRequest all", [](sAppSound& s) { s.stopRequest(nullptr, -1, sSound::ANY_OWNER, 0); }, 0, 0, 0, 0},
  };
  // A play without an owner is filed under the layer's own key, which is how the voice of number 3
  // is looked up below.
  const u64 own = app->getSelfOwner();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Four voices that differ in kind, number or owner let each filter be read from what remains.
    // For example, stopObjectSe for A removes (1, 1, A) and (2, 1, A), leaving 0, 1, 1, 0, whereas
    // stopSe of kind 1 number 1 for A spares kind 2 and leaves 0, 1, 1, 1.
    app->playSe(1, 1, kOwnerA);
    app->playSe(1, 1, kOwnerB);
    app->playSe(1, 3);
    app->playSe(2, 1, kOwnerA);
    frames(2);
    // All four must be sounding before the stop. Otherwise an expected 0 could come from a voice
    // that never started.
    ASSERT_EQ(seVoicesInUse(), 4u);
    r.stop(*app);
    frames(30);  // the voices' own release
    EXPECT_EQ(seVoices(1, 1, kOwnerA), r.left11A);
    EXPECT_EQ(seVoices(1, 1, kOwnerB), r.left11B);
    EXPECT_EQ(seVoices(1, 3, own), r.left13Own);
    EXPECT_EQ(seVoices(2, 1, kOwnerA), r.left21A);
    app->stopAllSe();
    frames(30);
  }
  // Every SE has been stopped by now, so the loop property is answered without a playing voice.
  // Kind 159 and number -1 answer false.
  EXPECT_TRUE(app->isLoopSe(1, 3));
  EXPECT_FALSE(app->isLoopSe(1, 2));
  EXPECT_FALSE(app->isLoopSe(159, 3));
  EXPECT_FALSE(app->isLoopSe(1, -1));
}

// How long a release lasts is the bank's; the layer's stops reach the voice.
TEST_F(AppSoundTest, AFadingStopEndsTheVoiceItNames) {
  app->loadSe(3);
  app->playSe(3, 1);
  app->playSe(3, 3);
  frames(2);
  ASSERT_TRUE(app->isSePlaying(3, 1));
  app->stopSeFade(3, 1, 100);
  // The wait is bounded at 40 frames instead of being a fixed count, because the release length is
  // not the layer's to choose.
  for (u32 i = 0; i < 40 && !app->isSeStopped(3, 1); ++i) frame();
  EXPECT_TRUE(app->isSeStopped(3, 1));
  // Number 3 loops and was not named, so it must survive. This separates a stop by number from one
  // that takes the whole kind.
  EXPECT_TRUE(app->isSePlaying(3, 3));
}

// A BGM stopped with a fade plays again when asked once it has stopped.
TEST_F(AppSoundTest, AFadedOutBgmPlaysAgain) {
  app->playStream(0, 300);
  ASSERT_TRUE(untilStream(0, 300));
  app->stopAllStreamFade(400);
  for (u32 i = 0; i < 300 && app->isStreamPlaying(0, 300); ++i) frame();
  // A play of a number that is still playing is not taken as a request, so the old stream has to
  // be gone before the second play can prove anything.
  ASSERT_FALSE(app->isStreamPlaying(0, 300));
  app->playStream(0, 300);
  EXPECT_TRUE(untilStream(0, 300));
  EXPECT_TRUE(app->isStreamPlaying(0, 300));
}

TEST_F(AppSoundTest, TheVoicesStayBounded) {
  // The numbers run over the odd values 1 to 31 and then repeat: i = 15 asks for 31 and i = 16 for
  // 1 again. The owner changes with every request, so no two share both number and owner.
  for (s32 i = 0; i < s32(sSound::SE_VOICE_MAX) + 6; ++i) app->playSe(0, 1 + 2 * (i % 16), kOwnerA + u64(i));
  frames(3);
  // Six more requests than the limit are made, but only the upper bound and a non-zero count are
  // checked. How many of them get a voice is left open.
  EXPECT_LE(seVoicesInUse(), sSound::SE_VOICE_MAX);
  EXPECT_GT(seVoicesInUse(), 0u);
}

TEST_F(AppSoundTest, ScriptVolumesFadeOneStepEachUpdate) {
  // The last two fields hold the state after framesRun updates. 800 ms is 24 updates at 30 a
  // second, so a fade from 1 to 0 steps by -1/24 and stands at 1 - 12/24 = 0.5 half way. A
  // finished fade reports a step of 0.
  struct Row {
    const char* name;
    u32 ms;
    f32 to;
    int framesRun;
    f32 value, step;
  } rows[] = {
      {"at once", 0, 0.4f, 0, 0.4f, 0.0f},
      {"shorter than a frame ends at the first update", 16, 0.2f, 1, 0.2f, 0.0f},
      {"half of 800 ms", 800, 0.0f, 12, 0.5f, -1.0f / 24},
      {"all of 800 ms", 800, 0.0f, 24, 0.0f, 0.0f},
      {"past the end", 100, 0.7f, 10, 0.7f, 0.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Both faders go back to 1 first, as the expected steps are worked out from that start and the
    // previous row ended elsewhere.
    app->resetBgmVolume();
    app->resetSeVolume();
    app->setBgmScriptVolume(r.to, r.ms);
    app->setSeScriptVolume(r.to, r.ms);
    // The layer's update is called directly, so the fader advances exactly framesRun times, with
    // no further updates from the fixture's frame helper.
    for (int i = 0; i < r.framesRun; ++i) app->update();
    EXPECT_NEAR(app->getBgmScriptVolume(), r.value, 1e-5f);
    EXPECT_NEAR(app->getBgmScriptVolumeStep(), r.step, 1e-6f);
    EXPECT_NEAR(app->getSeScriptVolume(), r.value, 1e-5f);
    EXPECT_NEAR(app->getSeScriptVolumeStep(), r.step, 1e-6f);
  }
}

TEST_F(AppSoundTest, TheBgmLockFreezesChannelZerosStopsAndTheRememberedNumber) {
  app->playStream(0, 300);
  app->playStream(1, 102);
  ASSERT_TRUE(untilStream(0, 300));
  ASSERT_TRUE(untilStream(1, 102));
  // The number is remembered before the lock is set. The checks below then show that the lock
  // neither hands it out nor drops it.
  app->checkPlayingBgm();
  ASSERT_EQ(app->getKeptBgmNo(), 300);
  flags->onFlag(0, sAppSound::SYS_FLAG_BGM_LOCK);
  // While the lock is on, a new play and three forms of stop are aimed at channel 0, and one stop
  // at channel 1. Only the last may take effect.
  app->playStream(0, 305);
  app->stopStream(0, -5);
  app->stopStreamFade(0, 300, 0);
  app->stopStreamFadeOrAll(0, -1, 0);
  app->stopStream(1, -1);
  // Forty frames give an accepted stop time to finish its fade, so a stream still playing after
  // them was really left alone.
  frames(40);
  EXPECT_TRUE(app->isStreamPlaying(0, 300)) << "a locked stop";
  EXPECT_FALSE(app->isStreamPlaying(0, 305)) << "a locked play";
  EXPECT_FALSE(app->isStreamPlaying(1, 102)) << "the stream SE channel is never locked";
  app->playStream(1, 102);
  ASSERT_TRUE(untilStream(1, 102));
  // Under the lock a pop answers -1 but leaves the number stored. The same call after the unlock
  // returns 300 and then clears it.
  EXPECT_EQ(app->popPlayingBgmNo(), -1);
  EXPECT_EQ(app->getKeptBgmNo(), 300) << "not cleared under the lock";
  app->checkPlayingBgm();
  EXPECT_EQ(app->getKeptBgmNo(), 300);
  flags->offFlag(0, sAppSound::SYS_FLAG_BGM_LOCK);
  EXPECT_EQ(app->popPlayingBgmNo(), 300);
  EXPECT_EQ(app->getKeptBgmNo(), -1);
  // A negative number stops every request of the channel, whatever the owner.
  app->stopStream(0, -5, kOwnerB);
  frames(40);
  EXPECT_FALSE(app->isStreamPlaying(0));
}

// A cleared override has three signs that go together: kind SE_KIND_NUM, number -1 and volume 1.
// Each case sets kind 0 number 9 at 0.3 and checks all three, so a half-cleared state fails.
TEST_F(AppSoundTest, TheOverrideIsClearedByItsOwnStopTheStopAllAndTheSeReset) {
  struct Case {
    const char* name;
    std::function<void(sAppSound&)> op;
    bool clears;
  };
  const Case cases[] = {
      {"stop of the override SE", [](sAppSound& s) { s.stopSe(0, 9); }, true},
      {"stop of another number", [](sAppSound& s) { s.stopSe(0, 7); }, false},
      {"a fading stop", [](sAppSound& s) { s.stopSeFade(0, 9, 100); }, false},
      {"stop all", [](sAppSound& s) { s.stopAllSe(); }, true},
      {"SE volume reset", [](sAppSound& s) { s.resetSeVolume(); }, true},
      {"the screens' volume reset", [](sAppSound& s) { s.resetVolumes(); }, true},
      {"clear", [](sAppSound& s) { s.clearSeOf(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->setSeOf(0, 9, 0, 0.3f);
    // No SE is playing in this test. What clears the override is therefore the call and the kind
    // and number it names, not a voice coming to its end.
    c.op(*app);
    EXPECT_EQ(app->getSeOfKind() == sAppSound::SE_KIND_NUM, c.clears);
    EXPECT_EQ(app->getSeOfNo() == -1, c.clears);
    EXPECT_EQ(app->getSeOfVolume().get() == 1.0f, c.clears);
    app->clearSeOf();
  }
}

// The override's voices take its fader each frame; clearing it gives every
// voice of the kind its full volume back, and with none set no voice changes.
TEST_F(AppSoundTest, TheOverrideVolumeReachesItsVoicesAndClearingRestoresThem) {
  app->playSe(0, 9);
  app->playSe(0, 11);
  frames(2);
  app->setSeOf(0, 9, 100, 0.2f);
  // The 100 ms fade takes three frames at 30 a second. The fourth leaves room for the final value
  // to reach the voice.
  frames(4);
  // Finds the voice by table and number, passing over slots whose state is 0, and returns its
  // volume factor. With no such voice it returns -1, which matches none of the expected volumes,
  // so a voice that ended early fails the check.
  auto factor = [&](s32 no) {
    const cResource* table = app->getSeCtrl()->getObject(0)->getTable();
    for (u32 i = 0; i < sound->getSeVoiceNum(); ++i) {
      const sSound::cVoice* v = sound->getSeVoice(i);
      if (v->mState.load() != 0 && v->mpRequest.load() == table && v->mRequestNo.load() == no) return v->mVolumeFactor;
    }
    return -1.0f;
  };
  EXPECT_NEAR(factor(9), 0.2f, 1e-5f) << "three frames of a 100 ms fade";
  // Number 11 is of the same kind as the override but has another number. Its factor must be
  // exactly 1, since the override is not meant to touch it.
  EXPECT_EQ(factor(11), 1.0f);
  app->clearSeOf();
  frames(3);
  EXPECT_EQ(factor(9), 1.0f);
  // Nothing set: kind 159 addresses no voice.
  const u32 before = seVoicesInUse();
  app->clearSeOf();
  frames(2);
  EXPECT_EQ(seVoicesInUse(), before);
  app->setSeOf(159, 1, 0, 0.5f);
  EXPECT_EQ(app->getSeOfKind(), sAppSound::SE_KIND_NUM) << "kind 159 is ignored";
}

TEST_F(AppSoundTest, TheMasterGainsFollowTheOutputRouteFromTheNextFrame) {
  // Option volumes 0.7, System and Script faders at 1.
  struct Case {
    bool phones;
    f32 se, bgm;
  };
  // The SE gain is the option volume times the route's SE master: 0.7 * 0.7943282 = 0.556 on the
  // speaker and 0.7 * 0.8912509 = 0.624 on headphones. The BGM gain stays at 0.7. The third case
  // goes back to the speaker to show that the change works both ways.
  const Case cases[] = {{false, 0.7f * 0.7943282f, 0.7f}, {true, 0.7f * 0.8912509f, 0.7f}, {false, 0.7f * 0.7943282f, 0.7f}};
  sSound::NativeSystemApple* native = app->getNativeSystem();
  ASSERT_NE(native, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phones);
    // The platform's route handler, entry 3 of the procedure table.
    native->getProcedure()->headphonesChanged(c.phones);
    // The route flag changes inside the handler, while the gains are checked after the next
    // update. A reader of the master volume between the two may still see the old route's gain.
    EXPECT_EQ(app->isHeadphones(), c.phones);
    app->update();
    EXPECT_NEAR(app->getMasterVolume(sSound::MASTER_SE), c.se, 1e-5f);
    EXPECT_NEAR(app->getMasterVolume(sSound::MASTER_BGM), c.bgm, 1e-5f);
    EXPECT_EQ(app->getCurrentSeVolume(), app->getMasterVolume(sSound::MASTER_SE));
    EXPECT_EQ(app->getEqCtrl()->isEnable(), c.phones) << "the headphones EQ";
  }
  // The script and option volumes multiply in; the SE mute silences the SE side only.
  app->setBgmScriptVolume(0.5f, 0);
  // The route is the speaker again after the last case. BGM becomes 0.7 * 0.5 = 0.35, and SE with
  // its option volume at 1 is left with the speaker's master alone, 0.7943282.
  app->mOptionSeVolume = 1.0f;
  app->update();
  EXPECT_NEAR(app->getMasterVolume(sSound::MASTER_BGM), 0.35f, 1e-5f);
  EXPECT_NEAR(app->getMasterVolume(sSound::MASTER_SE), 0.7943282f, 1e-5f);
  // The mute is a flag bit and not a fader, so the SE gain falls to exactly 0 at the next update
  // while the option and script volumes keep their values.
  app->mFlags |= sAppSound::FLAG_SE_MUTE;
  app->update();
  EXPECT_EQ(app->getMasterVolume(sSound::MASTER_SE), 0.0f);
  EXPECT_NEAR(app->getMasterVolume(sSound::MASTER_BGM), 0.35f, 1e-5f);
}

TEST_F(AppSoundTest, AScriptBgmFadeStepsTheMasterGainLinearlyOverItsFrames) {
  // One update comes first so that the master gain has been worked out from the faders before it
  // is read as the starting point.
  app->update();
  app->setBgmScriptVolume(0.5f, 1000);
  f32 last = app->getMasterVolume(sSound::MASTER_BGM);
  ASSERT_NEAR(last, 0.7f, 1e-6f);
  u32 n = 0;
  // The small margin absorbs rounding in the summed steps, and the limit of 100 ends the loop if
  // the fader never arrives.
  while (app->getBgmScriptVolume() > 0.5f + 1e-6f && n < 100) {
    app->update();
    ++n;
    const f32 now = app->getMasterVolume(sSound::MASTER_BGM);
    // Each update must lower the gain by the same amount: 0.7 * 0.5 / 30 = 0.01167. Thirty of them
    // take it from 0.7 to 0.35.
    EXPECT_NEAR(last - now, 0.7f * 0.5f / 30.0f, 1e-5f) << n;
    last = now;
  }
  EXPECT_EQ(n, 30u) << "1,000 ms at a delta of one frame";
  EXPECT_NEAR(app->getMasterVolume(sSound::MASTER_BGM), 0.35f, 1e-5f);
}

// The restore flag outranks the lock, because bringing back a save has to start its BGM and set
// its volumes even when the lock flag is on. The third row covers that combination.
TEST_F(AppSoundTest, TheBgmLockRefusesBgmPlaysAndVolumeButNotDuringARestore) {
  struct Row {
    bool lock, restore;
    bool bgmPlays, bgmVolume;
  } rows[] = {
      {false, false, true, true},
      {true, false, false, false},
      {true, true, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "lock " << r.lock << " restore " << r.restore);
    app->resetBgmVolume();
    r.lock ? flags->onFlag(0, sAppSound::SYS_FLAG_BGM_LOCK) : flags->offFlag(0, sAppSound::SYS_FLAG_BGM_LOCK);
    // The flag spans only the requests and is taken off before any frame runs, so it is the state
    // at the time of the call that decides.
    app->setSaveDataRestore(r.restore);
    // Two owners: the table allows one voice of each.
    app->playStream(0, 300, kOwnerA);
    app->playStreamByParam(0, 305, 0);
    app->setBgmScriptVolume(0.5f, 0);
    // The stream-SE channel and the SE script volume are never locked.
    app->playStream(1, 102);
    app->setSeScriptVolume(0.5f, 0);
    app->setSaveDataRestore(false);
    // The BGM waits are skipped in the locked row, where they could not succeed. The wait for the
    // stream SE then gives a wrongly accepted BGM time to show itself.
    if (r.bgmPlays) {
      EXPECT_TRUE(untilStream(0, 300));
      EXPECT_TRUE(untilStream(0, 305));
    }
    ASSERT_TRUE(untilStream(1, 102));
    EXPECT_EQ(app->isStreamPlaying(0, 300), r.bgmPlays);
    EXPECT_EQ(app->isStreamPlaying(0, 305), r.bgmPlays);
    EXPECT_EQ(app->getBgmScriptVolume() == 0.5f, r.bgmVolume);
    EXPECT_TRUE(app->isStreamPlaying(1, 102));
    EXPECT_EQ(app->getSeScriptVolume(), 0.5f);
    // The lock is lifted before the clean-up, so that it cannot stand in the way of ending the
    // channel 0 streams which the last row started under it.
    flags->offFlag(0, sAppSound::SYS_FLAG_BGM_LOCK);
    app->stopAllStreamFade(0);
    ASSERT_TRUE(untilQuiet());
  }
}

TEST_F(AppSoundTest, APlayingStreamRestartsOnlyWhenForced) {
  const cResource* table = app->getStreamCtrl()->getChannel(0)->getTable();
  app->playStream(0, 300, kOwnerA);
  ASSERT_TRUE(untilStream(0, 300));
  frames(20);
  // The layer's own play of a number that plays (any owner) is no request.
  app->playStream(0, 300);
  frames(30);
  // The first stream belongs to owner A, so a voice under the layer's own key could only come from
  // the second play. Asking for that owner tells a restart from the stream that was already there.
  EXPECT_EQ(sound->findStreamVoice(table, 300, app->getSelfOwner()), nullptr);
  app->playStream(0, 300, sAppSound::NO_OWNER, sAppSound::MARKER_NONE, true);
  // The start of a stream takes some frames, so the search is repeated up to 200 times and ends as
  // soon as the voice appears.
  for (u32 i = 0; i < 200 && !sound->findStreamVoice(table, 300, app->getSelfOwner()); ++i) frame();
  EXPECT_NE(sound->findStreamVoice(table, 300, app->getSelfOwner()), nullptr) << "forced, it starts again";
}

TEST_F(AppSoundTest, StreamStopsFadesAndVolumesReachTheChannel) {
  // The two flags are the expected state after framesRun frames. Ten frames are about 333 ms at 30
  // a second, so the 400 ms fades are caught while still running. A fading stream still counts as
  // playing.
  struct Row {
    const char* name;
    std::function<void(sAppSound&)> act;
    u32 framesRun;
    bool playing, fading;
  } rows[] = {
      {"stop: the default fade runs", [](sAppSound& s) { s.stopStream(0, 300); }, 3, true, true},
      {"stop: the default fade done", [](sAppSound& s) { s.stopStream(0, 300); }, 60, false, false},
      {"stop all with -1", [](sAppSound& s) { s.stopStream(0, -1); }, 60, false, false},
      {"stop another number", [](sAppSound& s) { s.stopStreamFade(0, 305, 0); }, 10, true, false},
      {"stop another channel", [](sAppSound& s) { s.stopStreamFade(1, -1, 0); }, 10, true, false},
      {"stop the layer's own", [](sAppSound& s) { s.stopObjectStream(s.getSelfOwner()); }, 60, false, false},
      {"stop of any owner does nothing", [](sAppSound& s) { s.stopObjectStream(sSound::ANY_OWNER); }, 10, true,
       false},
      {"stop all streams", [](sAppSound& s) { s.stopAllStream(); }, 60, false, false},
      {"stop all streams fading", [](sAppSound& s) { s.stopAllStreamFade(400); }, 10, true, true},
      {"volume fading", [](sAppSound& s) { s.setStreamVolume(0, 300, 400, 40); }, 10, true, true},
      {"volume fade done", [](sAppSound& s) { s.setStreamVolume(0, 300, 200, 40); }, 80, true, false},
      {"volume on channel -1", [](sAppSound& s) { s.setStreamVolume(-1, 300, 400, 40); }, 10, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Each row starts from stream 300 owned by the layer. That is why stopObjectStream with the
    // layer's own key ends it, while ANY_OWNER is not taken as a wildcard there and leaves it
    // alone.
    app->playStream(0, 300);
    ASSERT_TRUE(untilStream(0, 300));
    r.act(*app);
    frames(r.framesRun);
    EXPECT_EQ(app->isStreamPlaying(0, 300), r.playing);
    EXPECT_EQ(app->isStreamFading(0, 300), r.fading);
    app->stopAllStreamFade(0);
    ASSERT_TRUE(untilQuiet());
  }
  // At once the voice's factor takes the percentage.
  app->playStream(0, 300);
  ASSERT_TRUE(untilStream(0, 300));
  app->setStreamVolume(0, 300, 0, 40);
  // The volume is given in percent, so 40 becomes a factor of 0.4. A few frames are run before the
  // voice is read.
  frames(3);
  EXPECT_FLOAT_EQ(voiceOf(0, 300)->mVolumeFactor, 0.4f);
  // Faded in from silence to the entry's level.
  app->playStreamByParam(1, 102, 400);
  ASSERT_TRUE(untilStream(1, 102));
  EXPECT_TRUE(app->isStreamFading(1, 102));
  frames(100);
  EXPECT_FALSE(app->isStreamFading(1, 102));
}

TEST_F(AppSoundTest, ChannelsOtherThanZeroAndOneAreIgnored) {
  // Both sides of the valid range are tried. A negative channel has to be refused as such, since a
  // check for the upper end alone would let -1 and INT_MIN through to an index.
  for (s32 ch : {-1, 2, 7, INT_MIN}) {
    SCOPED_TRACE(ch);
    app->playStream(ch, 300);
    app->playStreamByParam(ch, 300, 100);
    app->setStreamVolume(ch, 300, 0, 50);
    frames(3);
    EXPECT_FALSE(app->isStreamPlaying(ch));
    EXPECT_FALSE(app->isStreamFading(ch));
    EXPECT_EQ(app->findPlayingStreamNo(ch), -1);
    EXPECT_EQ(app->getStreamMarkerNo(ch, 300), -1);
    app->stopStream(ch);
  }
  // The queries in the loop answer false for a bad channel in any case. Looking for any stream
  // voice at all also catches a request that landed on channel 0 or 1.
  EXPECT_FALSE(anyStreamVoice());
}

// The source's markers lie at 6000 and 12000.
TEST_F(AppSoundTest, MarkersComeFromThePlayingStreamOnly) {
  EXPECT_EQ(app->getStreamMarkerNo(0, 300), -1);
  app->playStream(0, 300);
  ASSERT_TRUE(untilStream(0, 300));
  // Marker 0 is the answer before the first marker has been passed, and -1 means that nothing
  // plays there. The two must not be taken for each other.
  EXPECT_EQ(app->getStreamMarkerNo(0, 300), 0);
  EXPECT_EQ(app->getStreamMarkerNo(1, 300), -1) << "the other channel";
  const cResource* table = app->getStreamCtrl()->getChannel(0)->getTable();
  // The wait follows the play position, as the markers are placed by position and not by frame.
  // Once it is beyond the last marker at 12000 the number reads 65535.
  for (u32 i = 0; i < 100 && sound->getStreamPosition(table, 300, sSound::ANY_OWNER) <= 12000; ++i) frame();
  EXPECT_EQ(app->getStreamMarkerNo(0, 300), 65535);
  app->stopStreamFade(0, 300, 0);
  ASSERT_TRUE(untilQuiet());
  EXPECT_EQ(app->getStreamMarkerNo(0, 300), -1);
}

TEST_F(AppSoundTest, ThePlayingNumberFollowsTheTableRowsAndTheRememberedOnePopsOnce) {
  EXPECT_EQ(app->popPlayingBgmNo(), -1) << "a resume without a suspend";
  // Stream 305 is started first and under another owner, so that both can sound together. The
  // query still answers 300, since it goes by the order of the table rows and not by the order of
  // starting.
  app->playStream(0, 305, kOwnerA);
  app->playStream(0, 300);
  app->playStream(1, 7);
  ASSERT_TRUE(untilStream(0, 305));
  ASSERT_TRUE(untilStream(0, 300));
  EXPECT_EQ(app->findPlayingStreamNo(0), 300) << "row 0 before row 1";
  EXPECT_EQ(app->getPlayingBgmNo(), 300);
  EXPECT_EQ(app->findPlayingStreamNo(1), 7);
  // With 300 gone, 305 is the one left to be found and remembered. The first pop returns it and
  // empties the store, so the second gives -1.
  app->stopStreamFade(0, 300, 0);
  for (u32 i = 0; i < 40 && app->isStreamPlaying(0, 300); ++i) frame();
  app->checkPlayingBgm();  // a second suspend overwrites
  EXPECT_EQ(app->getKeptBgmNo(), 305);
  EXPECT_EQ(app->popPlayingBgmNo(), 305);
  EXPECT_EQ(app->popPlayingBgmNo(), -1);
  app->stopAllStreamFade(0);
  ASSERT_TRUE(untilQuiet());
  // Checking while nothing plays stores -1. A suspend in silence therefore leaves no BGM to bring
  // back.
  app->checkPlayingBgm();
  EXPECT_EQ(app->getKeptBgmNo(), -1);
  app->playStream(0, 305);
  ASSERT_TRUE(untilStream(0, 305));
  app->checkPlayingBgm();
  ASSERT_EQ(app->getKeptBgmNo(), 305);
  app->resetVolumes();
  EXPECT_EQ(app->getKeptBgmNo(), -1) << "a screen's start forgets it";
}

TEST_F(AppSoundTest, ReleaseIdleStreamFreesOnlyTheSourcesThatNoLongerPlay) {
  const auto* table = app->getStreamCtrl()->getChannel(0)->getTable();
  app->playStream(0, 300);
  // The second stream takes another owner so that both voices can exist at once. It is then
  // stopped, which gives one source in use and one idle.
  app->playStream(0, 310, kOwnerA);
  ASSERT_TRUE(untilStream(0, 300));
  ASSERT_TRUE(untilStream(0, 310));
  app->stopStreamFade(0, 310, 0);
  for (u32 i = 0; i < 40 && app->isStreamPlaying(0, 310); ++i) frame();
  frames(2);
  app->releaseIdleStream();
  EXPECT_NE(table->findEntry(300)->pSlot->getLoaded(), nullptr);
  // The table entry of 310 is still found after the release. Only the source loaded in its slot is
  // gone.
  EXPECT_EQ(table->findEntry(310)->pSlot->getLoaded(), nullptr);
}

// A save record is data: a stream entry whose channel is not 0 or 1, an SE
// kind outside 0-158 and loaded-kinds bits past 158 are passed over; a fader
// record that is not a number refuses the whole record.
TEST_F(AppSoundTest, ASaveRecordWithNothingPlayingIsEmptyAndRestoresNothing) {
  // The 0xCD fill makes any field that save leaves unwritten stand out, since the checks would
  // read the fill instead of the expected value.
  std::vector<u8> record(R::SIZE, 0xCD);
  app->save(record.data());
  // Stream entries are 16 bytes: channel, number, volume and position. SE entries are 12 bytes:
  // kind, number and volume. Empty ones hold a channel of 2 or a kind of 159, each one past the
  // last valid value, with number -1 and volume 1.
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_EQ(s32At(record, i * 16), 2) << "stream entry " << i;
    EXPECT_EQ(s32At(record, i * 16 + 4), -1);
    EXPECT_EQ(f32At(record, i * 16 + 8), 1.0f);
    EXPECT_EQ(s32At(record, R::SE_OFFSET + i * 12), 159) << "SE entry " << i;
    EXPECT_EQ(s32At(record, R::SE_OFFSET + i * 12 + 4), -1);
    EXPECT_EQ(f32At(record, R::SE_OFFSET + i * 12 + 8), 1.0f);
  }
  EXPECT_EQ(s32At(record, R::BGM_NO), -1);
  EXPECT_EQ(s32At(record, R::RESERVED_KIND), 159);
  EXPECT_EQ(s32At(record, R::RESERVED_NO), -1);
  // The loaded kinds are a bit set in 32-bit words: kind k is bit k % 32 of word k / 32. Kind 35
  // is therefore bit 3 of the second word.
  EXPECT_EQ(kxRead32(record.data() + R::KINDS), (1u << 0) | (1u << 1) | (1u << 2));
  EXPECT_EQ(kxRead32(record.data() + R::KINDS + 4), (1u << 0) | (1u << 1) | (1u << 3)) << "kinds 32, 33, 35";
  EXPECT_NEAR(f32At(record, R::VOLUME_OFFSET), 0.7943282f, 1e-6f) << "Se Master";
  app->restore(record.data());
  app->restoreSe(record.data());
  frames(10);
  EXPECT_FALSE(anyStreamVoice());
  EXPECT_EQ(seVoicesInUse(), 0u);
  // The empty form alone leaves the fader records and positions as they are.
  std::vector<u8> blank(R::SIZE, 0xCD);
  sAppSound::initSaveRecord(blank.data());
  EXPECT_EQ(blank[R::VOLUME_OFFSET], 0xCD);
  EXPECT_EQ(blank[12], 0xCD) << "an empty entry's position";
}

TEST_F(AppSoundTest, SaveAndRestoreBringBackTheStreamsTheFadersAndTheLoopingSes) {
  app->loadSe(4);
  app->playStream(0, 300);
  app->playStream(1, 102);
  for (s32 no : {1, 3, 5}) app->playSe(4, no);  // three looping SEs, two saved
  app->playSe(0, 7, kOwnerA);                    // a character's: not saved
  ASSERT_TRUE(untilStream(0, 300));
  ASSERT_TRUE(untilStream(1, 102));
  app->checkPlayingBgm();
  app->setBgmScriptVolume(0.25f, 1000);
  frames(3);
  std::vector<u8> record(R::SIZE, 0);
  app->save(record.data());
  EXPECT_EQ(s32At(record, R::BGM_NO), 300);
  // The numbers of the two stream entries lie at 0 + 4 and 16 + 4. They are sorted before
  // comparing because the order of the entries is not fixed here.
  std::vector<s32> streams = {s32At(record, 4), s32At(record, 20)};
  std::sort(streams.begin(), streams.end());
  EXPECT_EQ(streams, (std::vector<s32>{102, 300}));
  EXPECT_EQ(s32At(record, R::SE_OFFSET), 4);
  EXPECT_EQ(s32At(record, R::SE_OFFSET + 12), 4);
  EXPECT_NE(s32At(record, R::SE_OFFSET + 4), s32At(record, R::SE_OFFSET + 16));
  EXPECT_TRUE(kxRead32(record.data() + R::KINDS) & (1u << 4));
  // Fader records are 12 bytes, with the current value at the start and the target at + 8. The BGM
  // script fader is number 5, at 60 bytes into the block. Its value is still on the way from 1 to
  // 0.25 when it is saved.
  const f32 bgmScript = f32At(record, R::VOLUME_OFFSET + 5 * 12);
  EXPECT_LT(bgmScript, 1.0f);
  EXPECT_NEAR(f32At(record, R::VOLUME_OFFSET + 5 * 12 + 8), 0.25f, 1e-6f) << "the target";

  // Everything the record describes is undone first: voices, streams, faders, the remembered
  // number and kind 4 itself. What is found after the restore can then only come from the record.
  app->stopAllSe();
  app->stopAllStreamFade(0);
  app->resetVolumes();
  app->releaseSe(4);
  ASSERT_TRUE(untilQuiet());
  frames(30);
  ASSERT_EQ(seVoicesInUse(), 0u);

  kxtest::soundCalls(app).clear();
  app->restore(record.data());
  EXPECT_FALSE(app->isSaveDataRestore());
  EXPECT_NEAR(app->getBgmScriptVolume(), bgmScript, 1e-6f);
  EXPECT_LT(app->getBgmScriptVolumeStep(), 0.0f) << "the fade goes on";
  EXPECT_EQ(app->getKeptBgmNo(), 300);
  // The order matters: kind 4 has to be loaded again before restoreSe, which passes over an SE
  // whose kind is not loaded.
  app->reloadSe(record.data());
  EXPECT_TRUE(app->isSeLoaded(4));
  app->restoreSe(record.data());
  ASSERT_TRUE(untilStream(0, 300));
  ASSERT_TRUE(untilStream(1, 102));
  frames(2);
  EXPECT_EQ(seVoices(4, s32At(record, R::SE_OFFSET + 4)), 1u);
  EXPECT_EQ(seVoices(4, s32At(record, R::SE_OFFSET + 16)), 1u);
  // Two voices in all means that neither the third loop, for which the record had no entry, nor
  // the character's SE came back.
  EXPECT_EQ(seVoicesInUse(), 2u);
}

TEST_F(AppSoundTest, CorruptSaveRecordsAreSkippedOrRefusedWithoutIndexing) {
  // The base is a valid record taken in silence, so each case differs from an accepted one by its
  // damage alone.
  std::vector<u8> base(R::SIZE, 0);
  app->save(base.data());
  struct Case {
    const char* name;
    std::function<void(std::vector<u8>&)> damage;
    bool accepted;
  } cases[] = {
      {"stream channel 5", [](std::vector<u8>& r) { putS32(r, 0, 5); putS32(r, 4, 300); }, true},
      {"stream channel -1", [](std::vector<u8>& r) { putS32(r, 16, -1); putS32(r, 20, 300); }, true},
      {"stream channel INT_MIN", [](std::vector<u8>& r) { putS32(r, 0, INT_MIN); putS32(r, 4, 300); }, true},
      {"SE kind 200", [](std::vector<u8>& r) { putS32(r, R::SE_OFFSET, 200); putS32(r, R::SE_OFFSET + 4, 1); }, true},
      {"SE kind -3", [](std::vector<u8>& r) { putS32(r, R::SE_OFFSET + 12, -3); putS32(r, R::SE_OFFSET + 16, 1); },
       true},
      {"SE kind not loaded", [](std::vector<u8>& r) { putS32(r, R::SE_OFFSET, 7); putS32(r, R::SE_OFFSET + 4, 1); },
       true},
      {"kinds bits past 158", [](std::vector<u8>& r) { kxWrite32(r.data() + R::KINDS + 16, 0xFFFFFFFFu); }, true},
      {"a fader that is not a number",
       [](std::vector<u8>& r) { kxWrite32(r.data() + R::VOLUME_OFFSET + 4, 0x7FC00000u); }, false},
      {"an infinite target", [](std::vector<u8>& r) { kxWrite32(r.data() + R::VOLUME_OFFSET + 68, 0x7F800000u); },
       false},
  };
  // The bit patterns are IEEE floats: 0x7FC00000 is not a number and 0x7F800000 is infinity.
  // Offset 68 is 5 * 12 + 8, the target of fader 5. KINDS + 16 is the fifth word, kinds 128 to
  // 159, whose top bit belongs to no kind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<u8> record = base;
    c.damage(record);
    EXPECT_EQ(sAppSound::check(record.data(), R::SIZE), c.accepted);
    EXPECT_EQ(app->load(record.data(), R::SIZE), c.accepted);
    // The SE steps run even after a refused load, as they take the record for themselves. They
    // must start no voice and leave kind 7 unloaded in every case.
    app->reloadSe(record.data());
    app->restoreSe(record.data());
    frames(4);
    EXPECT_FALSE(anyStreamVoice());
    EXPECT_EQ(seVoicesInUse(), 0u);
    EXPECT_FALSE(app->isSeLoaded(7));
    // A refused record must leave the faders as they were. An accepted one holds this same value,
    // so the check fits both outcomes.
    EXPECT_NEAR(app->getSeMasterVolume().get(), 0.7943282f, 1e-6f);
  }
  // Bits 0-158 of the set all reload; the kinds without a table stay out.
  std::vector<u8> all = base;
  for (u32 w = 0; w < 5; ++w) kxWrite32(all.data() + R::KINDS + w * 4, 0xFFFFFFFFu);
  app->reloadSe(all.data());
  EXPECT_TRUE(app->isSeLoaded(158));
  EXPECT_TRUE(app->isSeLoaded(7));
  EXPECT_FALSE(app->isSeLoaded(8));
  // One byte too few, a null record and a size of 12 are all refused, so a truncated save does not
  // get as far as being read as a record.
  EXPECT_FALSE(app->load(base.data(), R::SIZE - 1));
  EXPECT_FALSE(app->load(nullptr, R::SIZE));
  EXPECT_FALSE(sAppSound::check(base.data(), 12));
}

TEST_F(AppSoundTest, ASceneReleaseKeepsTheResidentKinds) {
  // Kinds from both ends of the range are added to the resident ones, so the release is checked at
  // 158 as well as among the low numbers.
  for (s32 kind : {3, 4, 7, 158}) app->loadSe(kind);
  app->releaseSceneSe();
  for (s32 kind : {0, 1, 2, 32, 33, 35}) EXPECT_TRUE(app->isSeLoaded(kind)) << kind;
  for (s32 kind : {3, 4, 7, 158}) EXPECT_FALSE(app->isSeLoaded(kind)) << kind;
}

// The court record's interruption: a snapshot that keeps every position,
// BGM faded out over 500 ms and every SE stopped; afterwards the faders, the
// streams faded in over 500 ms and the looping SEs, in that order.
TEST_F(AppSoundTest, TheCourtRecordSnapshotRunsItsSequenceAndKeepsThePositions) {
  app->playStream(0, 305);  // a position the plain save does not keep
  app->playSe(0, 1);
  ASSERT_TRUE(untilStream(0, 305));
  frames(20);
  kxtest::soundCalls(app).clear();
  std::vector<u8> record(R::SIZE, 0);
  app->saveSnapshot(record.data());
  // The save comes first, because the stops that follow would leave it nothing playing to record.
  // The log also shows the override being cleared as part of stopAllSe.
  EXPECT_EQ(ops(), (std::vector<std::string>{"save", "stopStreamFade", "stopAllSe", "clearSeOf"}));
  // The arguments are channel 0, number -1 for every BGM, and a fade of 500 ms. The fourth is
  // unused by this call and stays 0.
  EXPECT_EQ(kxtest::soundCalls(app).calls()[1].args, (std::array<s32, 4>{0, -1, 500, 0}));
  EXPECT_EQ(s32At(record, 4), 305);
  const u32 kept = kxRead32(record.data() + 12);
  EXPECT_GT(kept, 0u);
  EXPECT_TRUE(app->isKeepPositions()) << "until the snapshot is back";
  // The old BGM has to fade out completely before the restore. Otherwise the stream found
  // afterwards might be the one that never stopped.
  ASSERT_TRUE(untilQuiet(300));
  frames(30);

  kxtest::soundCalls(app).clear();
  app->restoreSnapshot(record.data());
  EXPECT_EQ(ops(), (std::vector<std::string>{"restoreStream", "restoreSe"}));
  EXPECT_EQ(kxtest::soundCalls(app).calls()[0].args[0], 500);
  EXPECT_FALSE(app->isKeepPositions());
  EXPECT_FALSE(app->isSaveDataRestore());
  ASSERT_TRUE(untilStream(0, 305));
  // A position at or beyond the saved one shows that the stream resumed there. A start from the
  // beginning would read lower at this point.
  EXPECT_GE(sound->getStreamPosition(app->getStreamCtrl()->getChannel(0)->getTable(), 305, sSound::ANY_OWNER), kept);
  EXPECT_TRUE(app->isStreamFading(0, 305)) << "faded in";
  frames(2);
  EXPECT_TRUE(app->isSePlaying(0, 1));
}

TEST_F(AppSoundTest, TheDebugPropertiesComeInTheirOrderBeforeTheSoundSystems) {
  KxPropertyList list;
  app->registerProperties(&list);
  const std::vector<std::string> want = {
      "playBgm", "playStrmSe", "Playing Bgm No", "リバーブ", "Bgm Mute", "Se Mute", "Total Master Volume",
      "Current Se Volume", "Option Se Volume", "Se Master Volume", "Se System Volume", "Se Script Volume",
      "Se Of Type", "Se Of No", "Se Of Volume", "Current Bgm Volume", "Option Bgm Volume", "Bgm Master Volume",
      "Bgm System Volume", "Bgm Script Volume", "Se All Stop", "Loop Se All Stop", "mpStrmCtrl", "mpSeCtrl",
      "mpEqCtrl", "mpReverbCtrl"};
  std::vector<std::string> got;
  // Reading stops at the length of the wanted list or at the first missing property. A short list
  // then fails the comparison without a null being followed, and properties added after these 26
  // are not looked at.
  for (u32 i = 0; i < want.size() && list.getProperty(i); ++i) got.push_back(list.getProperty(i)->getName());
  EXPECT_EQ(got, want);
}

TEST_F(AppSoundTest, VibrationFollowsTheSwitchThatStartsOn) {
  EXPECT_TRUE(app->isVibration());
  EXPECT_EQ(app->mOptionBgmVolume, 0.7f);
  EXPECT_EQ(app->mOptionSeVolume, 0.7f);
  kxtest::soundCalls(app).clear();
  // The platform's counter is not reset here, so the test compares it with its value at the start
  // instead of with 0.
  const u32 before = native::getVibrationRequestCount();
  app->setVibration(false);
  app->vibrate();
  // With the switch off, the call reaches neither the operation log nor the platform. The log was
  // cleared before the switch was set, so setting it is no logged operation either.
  EXPECT_TRUE(ops().empty());
  EXPECT_EQ(native::getVibrationRequestCount(), before);
  app->setVibration(true);
  app->vibrate();
  EXPECT_EQ(ops(), (std::vector<std::string>{"vibrate"}));
  EXPECT_EQ(native::getVibrationRequestCount(), before + 1) << "the platform's vibration sound";
}

TEST_F(AppSoundTest, EveryOperationIsSeenInOrderWithItsArguments) {
  kxtest::soundCalls(app).clear();
  app->playSe(2, 14, kOwnerA, true);
  app->setBgmScriptVolume(0.5f, 800);
  app->stopStreamFade(0, -1, 125);
  app->vibrate();
  EXPECT_EQ(ops(), (std::vector<std::string>{"playSe", "setBgmScriptVolume", "stopStreamFade", "vibrate"}));
  const auto& log = kxtest::soundCalls(app).calls();
  // The arguments of playSe are kind 2, number 14 and the final true as 1, with an unused 0 behind
  // them. The owner is 64 bits wide and has a field of its own, and a volume goes into value.
  EXPECT_EQ(log[0].args, (std::array<s32, 4>{2, 14, 1, 0}));
  EXPECT_EQ(log[0].owner, kOwnerA);
  EXPECT_EQ(log[1].value, 0.5f);
  EXPECT_EQ(log[2].args, (std::array<s32, 4>{0, -1, 125, 0}));
  kxtest::soundCalls(app).clear();
  EXPECT_TRUE(kxtest::soundCalls(app).calls().empty());
  // The fade time doubles as a serial number. MAX + 3 calls push out the records 0, 1 and 2, so
  // the oldest one left carries 3.
  for (size_t i = 0; i < kxtest::SoundCallLog::MAX + 3; ++i) app->setSeScriptVolume(1.0f, u32(i));
  EXPECT_EQ(kxtest::soundCalls(app).calls().size(), kxtest::SoundCallLog::MAX);
  EXPECT_EQ(kxtest::soundCalls(app).calls().front().args[0], 3) << "the oldest records went first";
}

TEST(AppSoundFadeTime, TheIndexTableAndNothingOutsideIt) {
  // Index 0 and anything outside the table mean no fade at all, so a bad index makes the change
  // immediate. 7 is the last index with a time, 3000 ms, and INT_MAX checks that a huge one is not
  // used to read the table.
  const s32 index[] = {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, INT_MAX};
  const u32 want[] = {0, 0, 100, 200, 400, 800, 1000, 2000, 3000, 0, 0};
  for (u32 i = 0; i < 11; ++i) EXPECT_EQ(getFadeTime(index[i]), want[i]) << index[i];
}
