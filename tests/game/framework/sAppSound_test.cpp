// The game's sound layer as a state model: SE voices and their filters, the
// two stream channels with fades and markers, the script volumes, the BGM
// lock, the kept BGM number, the save block and the call log.
#include "game/framework/sAppSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/sound/NativeSystemApple.h"
#include "game/framework/cSoundEqCtrl.h"
#include "platform/ios/NativeAudioDevice.h"
#include "tests/game/framework/AppSoundFixture.h"

namespace {

constexpr u64 kOwnerA = 0x1000;
constexpr u64 kOwnerB = 0x2000;

class AppSoundTest : public AppSoundFixture {
 protected:
  void SetUp() override {
    AppSoundFixture::SetUp();
    ASSERT_EQ(sAppSound::get(), sound.get());
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) sound->update();
  }
};

}  // namespace

TEST_F(AppSoundTest, SeRequestsOutsideTheKindsOrWithoutANumberPlayNothing) {
  sound->releaseSe(7);
  struct Row {
    const char* name;
    s32 kind, no;
    bool restore;
    bool plays;
  } rows[] = {
      {"plain", 0, 2, false, true},
      {"last kind", 158, 1, false, true},
      {"kind 159", 159, 1, false, false},
      {"negative kind", -1, 1, false, false},
      {"number -1", 0, -1, false, false},
      {"during a restore", 0, 2, true, false},
      {"released kind", 7, 1, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    sound->setSaveDataRestore(r.restore);
    sound->playSe(r.kind, r.no);
    sound->playSeFadeIn(r.kind, r.no, 200);
    EXPECT_EQ(sound->isSePlaying(r.kind, r.no), r.plays);
    EXPECT_EQ(sound->getSeVoiceCount(r.kind, r.no), r.plays ? 2u : 0u);
    sound->setSaveDataRestore(false);
    sound->stopAllSe();
  }
  // Loading the kind again lets it play.
  sound->loadSe(7);
  sound->playSe(7, 1);
  EXPECT_TRUE(sound->isSePlaying(7, 1));
  // Releasing a kind silences what it plays.
  sound->releaseSe(7);
  EXPECT_FALSE(sound->isSePlaying(7, 1));
}

TEST_F(AppSoundTest, IsSeStoppedIsFalseForNumberMinusOneAndTrueForAKindThatCannotPlay) {
  EXPECT_FALSE(sound->isSeStopped(0, -1));
  EXPECT_TRUE(sound->isSeStopped(0, 4));
  EXPECT_TRUE(sound->isSeStopped(200, 4));
  sound->playSe(0, 4, kOwnerA);
  EXPECT_FALSE(sound->isSeStopped(0, 4));
  EXPECT_FALSE(sound->isSeStopped(0, 4, kOwnerA));
  EXPECT_TRUE(sound->isSeStopped(0, 4, kOwnerB));
  sound->endSe(0, 4);
  EXPECT_TRUE(sound->isSeStopped(0, 4));
}

TEST_F(AppSoundTest, SeStopsTakeOnlyTheVoicesTheirFilterNames) {
  struct Row {
    const char* name;
    std::function<void(sAppSound&)> stop;
    u32 left12A, left12B, left13Loop, left22A;
  } rows[] = {
      {"stopSe any owner", [](sAppSound& s) { s.stopSe(1, 2); }, 0, 0, 1, 1},
      {"stopSe owner A", [](sAppSound& s) { s.stopSe(1, 2, kOwnerA); }, 0, 1, 1, 1},
      {"stopSe number -1", [](sAppSound& s) { s.stopSe(1, -1); }, 1, 1, 1, 1},
      {"stopSeFade at once", [](sAppSound& s) { s.stopSeFade(1, 2, 0); }, 0, 0, 1, 1},
      {"stopObjectSe A", [](sAppSound& s) { s.stopObjectSe(kOwnerA); }, 0, 1, 1, 0},
      {"stopObjectSe none", [](sAppSound& s) { s.stopObjectSe(sAppSound::NO_OWNER); }, 1, 1, 1, 1},
      {"stopAllLoopSe", [](sAppSound& s) { s.stopAllLoopSe(); }, 1, 1, 0, 1},
      {"stopAllSe", [](sAppSound& s) { s.stopAllSe(); }, 0, 0, 0, 0},
      {"stopRequest number 2", [](sAppSound& s) { s.stopRequest(nullptr, 2, sSound::ANY_OWNER, 0); }, 0, 0, 1, 0},
      {"stopRequest all", [](sAppSound& s) { s.stopRequest(nullptr, -1, sSound::ANY_OWNER, 0); }, 0, 0, 0, 0},
  };
  sound->setLoopSe(1, 3, true);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    sound->stopAllSe();
    sound->playSe(1, 2, kOwnerA);
    sound->playSe(1, 2, kOwnerB);
    sound->playSe(1, 3);
    sound->playSe(2, 2, kOwnerA);
    r.stop(*sound);
    EXPECT_EQ(u32(sound->isSePlaying(1, 2, kOwnerA)), r.left12A);
    EXPECT_EQ(u32(sound->isSePlaying(1, 2, kOwnerB)), r.left12B);
    EXPECT_EQ(sound->getSeVoiceCount(1, 3), r.left13Loop);
    EXPECT_EQ(u32(sound->isSePlaying(2, 2, kOwnerA)), r.left22A);
  }
  EXPECT_TRUE(sound->isLoopSe(1, 3));
  EXPECT_FALSE(sound->isLoopSe(1, 2));
  sound->setLoopSe(159, 3, true);
  EXPECT_FALSE(sound->isLoopSe(159, 3));
}

TEST_F(AppSoundTest, AnSeFadingOutPlaysUntilItsFramesHaveRun) {
  sound->playSe(3, 1);
  sound->stopSeFade(3, 1, 100);  // 3 frames
  frames(2);
  EXPECT_TRUE(sound->isSePlaying(3, 1));
  frames(1);
  EXPECT_FALSE(sound->isSePlaying(3, 1));

  sound->playSe(3, 1);
  sound->stopSeFade(3, 1, 3000);
  sound->finishFades();
  EXPECT_FALSE(sound->isSePlaying(3, 1));
}

TEST_F(AppSoundTest, TheVoicesStayBoundedAndTheOldestGivesWay) {
  for (s32 i = 0; i < s32(sSound::SE_VOICE_MAX) + 6; ++i) sound->playSe(0, i);
  EXPECT_FALSE(sound->isSePlaying(0, 5));
  EXPECT_TRUE(sound->isSePlaying(0, 6));
  EXPECT_TRUE(sound->isSePlaying(0, s32(sSound::SE_VOICE_MAX) + 5));
}

TEST_F(AppSoundTest, ScriptVolumesFadeOneStepEachUpdate) {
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
    sound->resetBgmVolume();
    sound->resetSeVolume();
    sound->setBgmScriptVolume(r.to, r.ms);
    sound->setSeScriptVolume(r.to, r.ms);
    frames(r.framesRun);
    EXPECT_NEAR(sound->getBgmScriptVolume(), r.value, 1e-5f);
    EXPECT_NEAR(sound->getBgmScriptVolumeStep(), r.step, 1e-6f);
    EXPECT_NEAR(sound->getSeScriptVolume(), r.value, 1e-5f);
    EXPECT_NEAR(sound->getSeScriptVolumeStep(), r.step, 1e-6f);
  }
  sound->setBgmScriptVolume(0.0f, 2000);
  frames(1);
  EXPECT_NE(sound->getBgmScriptVolumeStep(), 0.0f);
  sound->finishFades();
  EXPECT_EQ(sound->getBgmScriptVolume(), 0.0f);
  EXPECT_EQ(sound->getBgmScriptVolumeStep(), 0.0f);
}

TEST_F(AppSoundTest, TheBgmLockFreezesChannelZerosStopsAndTheRememberedNumber) {
  sound->playStream(0, 8);
  sound->playStream(1, 9);
  sound->checkPlayingBgm();
  ASSERT_EQ(sound->getKeptBgmNo(), 8);
  flags->onFlag(0, sAppSound::SYS_FLAG_BGM_LOCK);
  sound->playStream(0, 10);
  sound->stopStream(0, -5);
  sound->stopStreamFade(0, 8, 0);
  sound->stopStream(1, -1);
  frames(10);
  EXPECT_TRUE(sound->isStreamPlaying(0, 8)) << "a locked stop";
  EXPECT_FALSE(sound->isStreamPlaying(0, 10)) << "a locked play";
  EXPECT_FALSE(sound->isStreamPlaying(1, 9)) << "the stream SE channel is never locked";
  sound->playStream(1, 9);
  EXPECT_TRUE(sound->isStreamPlaying(1, 9));
  EXPECT_EQ(sound->popPlayingBgmNo(), -1);
  EXPECT_EQ(sound->getKeptBgmNo(), 8) << "not cleared under the lock";
  sound->playStream(1, 11);
  sound->checkPlayingBgm();
  EXPECT_EQ(sound->getKeptBgmNo(), 8);
  flags->offFlag(0, sAppSound::SYS_FLAG_BGM_LOCK);
  EXPECT_EQ(sound->popPlayingBgmNo(), 8);
  EXPECT_EQ(sound->getKeptBgmNo(), -1);
  // A negative number stops every request of the channel, whatever the owner.
  sound->stopStream(0, -5, kOwnerB);
  frames(10);
  EXPECT_FALSE(sound->isStreamPlaying(0));
}

TEST_F(AppSoundTest, TheOverrideIsClearedByItsOwnStopTheStopAllAndTheSeReset) {
  struct Case {
    const char* name;
    std::function<void(sAppSound&)> op;
    bool clears;
  };
  const Case cases[] = {
      {"stop of the override SE", [](sAppSound& s) { s.stopSe(4, 9); }, true},
      {"stop of another number", [](sAppSound& s) { s.stopSe(4, 8); }, false},
      {"a fading stop", [](sAppSound& s) { s.stopSeFade(4, 9, 100); }, false},
      {"stop all", [](sAppSound& s) { s.stopAllSe(); }, true},
      {"SE volume reset", [](sAppSound& s) { s.resetSeVolume(); }, true},
      {"clear", [](sAppSound& s) { s.clearSeOf(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sound->setSeOf(4, 9, 0, 0.3f);
    c.op(*sound);
    EXPECT_EQ(sound->getSeControlKind() == sAppSound::SE_KIND_NUM, c.clears);
    EXPECT_EQ(sound->getSeControlNo() == -1, c.clears);
    EXPECT_EQ(sound->getSeControlVolume() == 1.0f, c.clears);
    sound->clearSeOf();
  }
}

TEST_F(AppSoundTest, TheMasterGainsFollowTheOutputRouteFromTheNextFrame) {
  // Option volumes 0.7, System and Script faders at 1.
  struct Case {
    bool phones;
    f32 se, bgm;
  };
  const Case cases[] = {{false, 0.7f * 0.7943282f, 0.7f}, {true, 0.7f * 0.8912509f, 0.7f}, {false, 0.7f * 0.7943282f, 0.7f}};
  sSound::NativeSystemApple* native = sound->getNativeSystem();
  ASSERT_NE(native, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phones);
    // The platform's route handler, entry 3 of the procedure table.
    native->getProcedure()->headphonesChanged(c.phones);
    EXPECT_EQ(sound->isHeadphones(), c.phones);
    frames(1);
    EXPECT_NEAR(sound->getMasterVolume(sSound::MASTER_SE), c.se, 1e-5f);
    EXPECT_NEAR(sound->getMasterVolume(sSound::MASTER_BGM), c.bgm, 1e-5f);
    EXPECT_EQ(sound->getCurrentSeVolume(), sound->getMasterVolume(sSound::MASTER_SE));
    EXPECT_EQ(sound->getEqCtrl()->isEnable(), c.phones) << "the headphones EQ";
  }
  // The script and option volumes multiply in; the SE mute silences the SE side only.
  sound->setBgmScriptVolume(0.5f, 0);
  sound->mOptionSeVolume = 1.0f;
  frames(1);
  EXPECT_NEAR(sound->getMasterVolume(sSound::MASTER_BGM), 0.35f, 1e-5f);
  EXPECT_NEAR(sound->getMasterVolume(sSound::MASTER_SE), 0.7943282f, 1e-5f);
  sound->mFlags |= sAppSound::FLAG_SE_MUTE;
  frames(1);
  EXPECT_EQ(sound->getMasterVolume(sSound::MASTER_SE), 0.0f);
  EXPECT_NEAR(sound->getMasterVolume(sSound::MASTER_BGM), 0.35f, 1e-5f);
}

TEST_F(AppSoundTest, AScriptBgmFadeStepsTheMasterGainLinearlyOverItsFrames) {
  frames(1);
  sound->setBgmScriptVolume(0.5f, 1000);
  f32 last = sound->getMasterVolume(sSound::MASTER_BGM);
  ASSERT_NEAR(last, 0.7f, 1e-6f);
  u32 n = 0;
  while (sound->getBgmScriptVolume() > 0.5f + 1e-6f && n < 100) {
    frames(1);
    ++n;
    const f32 now = sound->getMasterVolume(sSound::MASTER_BGM);
    EXPECT_NEAR(last - now, 0.7f * 0.5f / 30.0f, 1e-5f) << n;
    last = now;
  }
  EXPECT_EQ(n, 30u) << "1,000 ms at a delta of one frame";
  EXPECT_NEAR(sound->getMasterVolume(sSound::MASTER_BGM), 0.35f, 1e-5f);
}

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
    sound->reset();
    r.lock ? flags->onFlag(0, sAppSound::SYS_FLAG_BGM_LOCK) : flags->offFlag(0, sAppSound::SYS_FLAG_BGM_LOCK);
    sound->setSaveDataRestore(r.restore);
    sound->playStream(0, 10);
    sound->playStreamByParam(0, 11, 0);
    sound->setBgmScriptVolume(0.5f, 0);
    EXPECT_EQ(sound->isStreamPlaying(0, 10), r.bgmPlays);
    EXPECT_EQ(sound->isStreamPlaying(0, 11), r.bgmPlays);
    EXPECT_EQ(sound->getBgmScriptVolume() == 0.5f, r.bgmVolume);
    // The stream-SE channel and the SE script volume are never locked.
    sound->playStream(1, 10);
    sound->setSeScriptVolume(0.5f, 0);
    EXPECT_TRUE(sound->isStreamPlaying(1, 10));
    EXPECT_EQ(sound->getSeScriptVolume(), 0.5f);
  }
  sound->setSaveDataRestore(false);
}

TEST_F(AppSoundTest, APlayingStreamRestartsOnlyWhenForced) {
  sound->playStream(0, 5);
  sound->setStreamMarker(0, 5, 3);
  sound->playStream(0, 5);
  EXPECT_EQ(sound->getStreamMarkerNo(0, 5), 3) << "not restarted";
  sound->playStream(0, 5, -1.0f, -1, true);
  EXPECT_EQ(sound->getStreamMarkerNo(0, 5), sAppSound::MARKER_NONE) << "restarted";
  EXPECT_EQ(sound->getStreamEntryNum(0), 1u);
  sound->playStream(0, 6, 0.25f);
  EXPECT_EQ(sound->getStreamVolume(0, 6), 0.25f);
  EXPECT_EQ(sound->getStreamVolume(0, 5), 1.0f) << "the request's own";
}

TEST_F(AppSoundTest, StreamFadesStopAndSetVolumesOverTheirFrames) {
  struct Row {
    const char* name;
    std::function<void(sAppSound&)> act;
    int framesRun;
    bool playing, fading;
    f32 volume;
  } rows[] = {
      {"stop: default fade, 2 of 3 frames", [](sAppSound& s) { s.stopStream(0, 5); }, 2, true, true, 1.0f / 3},
      {"stop: default fade done", [](sAppSound& s) { s.stopStream(0, 5); }, 3, false, false, 0.0f},
      {"stop all with -1", [](sAppSound& s) { s.stopStream(0, -1); }, 3, false, false, 0.0f},
      {"stop fade 0 at once", [](sAppSound& s) { s.stopStreamFade(0, 5, 0); }, 0, false, false, 0.0f},
      {"stop another number", [](sAppSound& s) { s.stopStreamFade(0, 6, 0); }, 0, true, false, 1.0f},
      {"stop all streams", [](sAppSound& s) { s.stopAllStream(); }, 3, false, false, 0.0f},
      {"stop all streams fade", [](sAppSound& s) { s.stopAllStreamFade(200); }, 5, true, true, 1.0f / 6},
      {"volume at once", [](sAppSound& s) { s.setStreamVolume(0, 5, 0, 40); }, 0, true, false, 0.4f},
      {"volume above 100", [](sAppSound& s) { s.setStreamVolume(0, 5, 0, 150); }, 0, true, false, 1.0f},
      {"volume fade half", [](sAppSound& s) { s.setStreamVolume(0, 5, 200, 40); }, 3, true, true, 0.7f},
      {"volume fade done", [](sAppSound& s) { s.setStreamVolume(0, 5, 200, 40); }, 6, true, false, 0.4f},
      {"volume on channel -1", [](sAppSound& s) { s.setStreamVolume(-1, 5, 0, 40); }, 0, true, false, 1.0f},
      {"fade in half", [](sAppSound& s) { s.playStreamByParam(0, 5, 400); }, 6, true, true, 0.5f},
      {"fade in finished by hook", [](sAppSound& s) { s.playStreamByParam(0, 5, 400); s.finishFades(); }, 0, true,
       false, 1.0f},
      {"stream ends", [](sAppSound& s) { s.endStream(0, 5); }, 0, false, false, 1.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    sound->reset();
    sound->playStream(0, 5);
    r.act(*sound);
    frames(r.framesRun);
    EXPECT_EQ(sound->isStreamPlaying(0, 5), r.playing);
    EXPECT_EQ(sound->isStreamFading(0, 5), r.fading);
    EXPECT_EQ(sound->isStreamFading(0), r.fading) << "any request";
    EXPECT_NEAR(sound->getStreamVolume(0, 5), r.volume, 1e-5f);
  }
}

TEST_F(AppSoundTest, RepeatedStopsDoNotHoldAFadeOutOpen) {
  sound->playStream(1, 2);
  sound->stopStreamFade(1, 2, 200);
  for (int i = 0; i < 6; ++i) {
    sound->stopStream(1, 2);  // each frame, as a caller in a loop would
    frames(1);
  }
  EXPECT_FALSE(sound->isStreamPlaying(1, 2));
  // A setStreamVolume does not turn a fade-out back.
  sound->playStream(1, 2);
  sound->stopStreamFade(1, 2, 200);
  sound->setStreamVolume(1, 2, 0, 100);
  frames(6);
  EXPECT_FALSE(sound->isStreamPlaying(1, 2));
}

TEST_F(AppSoundTest, ChannelsOtherThanZeroAndOneAreIgnored) {
  for (s32 ch : {-1, 2, 7}) {
    SCOPED_TRACE(ch);
    sound->playStream(ch, 1);
    sound->playStreamByParam(ch, 1, 100);
    sound->setStreamMarker(ch, 1, 2);
    EXPECT_FALSE(sound->isStreamPlaying(ch));
    EXPECT_FALSE(sound->isStreamFading(ch));
    EXPECT_EQ(sound->findPlayingStreamNo(ch), -1);
    EXPECT_EQ(sound->getStreamMarkerNo(ch, 1), -1);
    EXPECT_EQ(sound->getStreamEntryNum(ch), 0u);
    sound->stopStream(ch);
  }
  EXPECT_FALSE(sound->isStreamPlaying(0));
  EXPECT_FALSE(sound->isStreamPlaying(1));
}

TEST_F(AppSoundTest, MarkersComeFromThePlayingStreamOnly) {
  EXPECT_EQ(sound->getStreamMarkerNo(0, 3), -1);
  sound->playStream(0, 3);
  EXPECT_EQ(sound->getStreamMarkerNo(0, 3), -1);
  sound->setStreamMarker(0, 3, 2);
  EXPECT_EQ(sound->getStreamMarkerNo(0, 3), 2);
  EXPECT_EQ(sound->getStreamMarkerNo(1, 3), -1) << "the other channel";
  sound->setStreamMarker(0, 3, 0xFFFF);
  EXPECT_EQ(sound->getStreamMarkerNo(0, 3), 0xFFFF);
  sound->stopStreamFade(0, 3, 0);
  EXPECT_EQ(sound->getStreamMarkerNo(0, 3), -1);
}

TEST_F(AppSoundTest, TheKeptBgmNumberIsTheLowestPlayingAndPopsOnce) {
  EXPECT_EQ(sound->popPlayingBgmNo(), -1) << "a resume without a suspend";
  sound->playStream(0, 40);
  sound->playStream(0, 12);
  sound->playStream(1, 3);
  EXPECT_EQ(sound->findPlayingStreamNo(0), 12);
  EXPECT_EQ(sound->findPlayingStreamNo(1), 3);
  sound->checkPlayingBgm();
  sound->stopStreamFade(0, 12, 0);
  sound->checkPlayingBgm();  // a second suspend overwrites
  EXPECT_EQ(sound->getKeptBgmNo(), 40);
  EXPECT_EQ(sound->popPlayingBgmNo(), 40);
  EXPECT_EQ(sound->popPlayingBgmNo(), -1);
  sound->stopAllStreamFade(0);
  sound->checkPlayingBgm();
  EXPECT_EQ(sound->getKeptBgmNo(), -1);
}

TEST_F(AppSoundTest, ReleaseIdleStreamDropsOnlyStoppedEntries) {
  sound->playStream(0, 1);
  sound->playStream(0, 2);
  sound->playStream(1, 1);
  sound->stopStream(0, 1);
  sound->releaseIdleStream();
  EXPECT_EQ(sound->getStreamEntryNum(0), 2u) << "still fading out";
  frames(3);
  sound->releaseIdleStream();
  EXPECT_EQ(sound->getStreamEntryNum(0), 1u);
  EXPECT_EQ(sound->getStreamVolume(0, 1), -1.0f);
  EXPECT_EQ(sound->getStreamEntryNum(1), 1u);
}

TEST_F(AppSoundTest, TheSeparateSeVolumeSelectsOneSeUntilResetOrStopAll) {
  EXPECT_EQ(sound->getSeControlKind(), sAppSound::SE_KIND_NUM);
  sound->setSeOf(4, 9, 0, 0.3f);
  EXPECT_EQ(sound->getSeControlKind(), 4);
  EXPECT_EQ(sound->getSeControlNo(), 9);
  EXPECT_FLOAT_EQ(sound->getSeControlVolume(), 0.3f);
  sound->clearSeOf();
  EXPECT_EQ(sound->getSeControlKind(), sAppSound::SE_KIND_NUM);
  EXPECT_EQ(sound->getSeControlVolume(), 1.0f);

  sound->setSeOf(4, 9, 100, 0.0f);
  frames(3);
  EXPECT_EQ(sound->getSeControlVolume(), 0.0f);
  sound->stopAllSe();
  EXPECT_EQ(sound->getSeControlKind(), sAppSound::SE_KIND_NUM);
  sound->setSeOf(159, 1, 0, 0.5f);
  EXPECT_EQ(sound->getSeControlKind(), sAppSound::SE_KIND_NUM) << "kind 159 is ignored";
  sound->setSeOf(2, 1, 0, 0.5f);
  sound->resetSeState();
  EXPECT_EQ(sound->getSeControlKind(), sAppSound::SE_KIND_NUM);
}

TEST_F(AppSoundTest, TableNumbersAreMinusOneWithoutATable) {
  EXPECT_EQ(sound->getSeNo(0, 3), -1);
  EXPECT_EQ(sound->getStreamNo(0, 3), -1);
  sound->setSeNo(0, 3, 17);
  sound->setStreamNo(1, 3, 44);
  EXPECT_EQ(sound->getSeNo(0, 3), 17);
  EXPECT_EQ(sound->getStreamNo(1, 3), 44);
  EXPECT_EQ(sound->getStreamNo(0, 3), -1);
}

TEST_F(AppSoundTest, TheSaveBlockRoundTripsAndABadBlockIsRefused) {
  sound->playStream(0, 8);
  sound->checkPlayingBgm();
  sound->setBgmScriptVolume(0.25f, 1000);  // the target is kept, not the midway value
  sound->setSeScriptVolume(0.5f, 0);
  std::vector<u8> block(sAppSound::SAVE_SIZE, 0xCD);
  ASSERT_TRUE(sound->save(block.data(), u32(block.size())));
  EXPECT_FALSE(sound->save(block.data(), sAppSound::SAVE_SIZE - 1));

  sound->reset();
  ASSERT_TRUE(sound->load(block.data(), u32(block.size())));
  EXPECT_EQ(sound->getKeptBgmNo(), 8);
  EXPECT_EQ(sound->getBgmScriptVolume(), 0.25f);
  EXPECT_EQ(sound->getSeScriptVolume(), 0.5f);
  EXPECT_EQ(sound->getBgmScriptVolumeStep(), 0.0f);

  struct Bad {
    const char* name;
    u32 offset;
    u32 word;
  } bad[] = {
      {"kept number below -1", 0, 0xFFFFFFFEu},
      {"BGM volume NaN", 4, 0x7FC00000u},
      {"SE volume 2.0", 8, 0x40000000u},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    std::vector<u8> broken = block;
    std::memcpy(broken.data() + b.offset, &b.word, 4);
    sound->reset();
    EXPECT_FALSE(sound->load(broken.data(), u32(broken.size())));
    EXPECT_EQ(sound->getKeptBgmNo(), -1) << "nothing taken";
  }
  EXPECT_FALSE(sound->load(block.data(), 12));
  EXPECT_FALSE(sound->load(nullptr, sAppSound::SAVE_SIZE));
}

TEST_F(AppSoundTest, VibrationFollowsTheSwitchThatStartsOn) {
  EXPECT_TRUE(sound->isVibration());
  EXPECT_EQ(sound->mOptionBgmVolume, 0.7f);
  EXPECT_EQ(sound->mOptionSeVolume, 0.7f);
  const u32 before = native::getVibrationRequestCount();
  sound->setVibration(false);
  sound->vibrate();
  EXPECT_TRUE(ops().empty());
  EXPECT_EQ(native::getVibrationRequestCount(), before);
  sound->setVibration(true);
  sound->vibrate();
  EXPECT_EQ(ops(), (std::vector<std::string>{"vibrate"}));
  EXPECT_EQ(native::getVibrationRequestCount(), before + 1) << "the platform's vibration sound";
}

TEST_F(AppSoundTest, EveryOperationIsLoggedInOrderWithItsArguments) {
  sound->playSe(2, 14, kOwnerA, 1);
  sound->setBgmScriptVolume(0.5f, 800);
  sound->stopStreamFade(0, -1, 125);
  sound->vibrate();
  EXPECT_EQ(ops(), (std::vector<std::string>{"playSe", "setBgmScriptVolume", "stopStreamFade", "vibrate"}));
  const auto& log = sound->getLog();
  EXPECT_EQ(log[0].args, (std::array<s32, 4>{2, 14, 1, 0}));
  EXPECT_EQ(log[0].owner, kOwnerA);
  EXPECT_EQ(log[1].value, 0.5f);
  EXPECT_EQ(log[2].args, (std::array<s32, 4>{0, -1, 125, 0}));
  sound->clearLog();
  EXPECT_TRUE(sound->getLog().empty());
  for (size_t i = 0; i < sAppSound::LOG_MAX + 3; ++i) sound->playSe(0, s32(i));
  EXPECT_EQ(sound->getLog().size(), sAppSound::LOG_MAX);
  EXPECT_EQ(sound->getLog().front().args[1], 3) << "the oldest records went first";
}
