// The controllers on the road a character's action takes: a character file
// read from an archive, an action timeline that keys the controllers'
// properties and events, the unit system's passes frame by frame, the game
// sound layer playing builder files, pumped by hand on the stepped clock, the
// effect system's quake and flash units and the scenario system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/character/ControllerActor.h"

namespace {

using namespace kxtest;
using R = rScheduler;

ActorKey event(const char* controller, const char* name, u32 frame, u32 argument) {
  return {controller, name, R::TRACK_EVENT, frame, f32(argument), 0, R::KEY_TRIGGER};
}
ActorKey intKey(const char* controller, const char* name, u32 frame, s32 v) {
  return {controller, name, R::TRACK_S32, frame, f32(v)};
}

class ControllersRoadTest : public ControllerFixture {};

TEST_F(ControllersRoadTest, AnActionTimelineStartsAndStopsSoundsQuakesFlashesWhileTheCharacterFades) {
  const std::string timeline = actorTimeline(
      40, {{"mActionCtrl", "Speed", R::TRACK_F32, 0, 1.0f},
           intKey("mSeCtrl", "mSeType", 0, KIND),
           intKey("mSeCtrl", "mSeNo", 0, LOOP_NO),
           intKey("mStrmSeCtrl", "mStrmSeNo", 0, STRM_NO),
           event("mSeCtrl", "play", 2, 2),  // the main loop; the extra stays armed
           event("mStrmSeCtrl", "play", 3, 1),
           event("mBgmCtrl", "play", 3, 1),
           event("mSeCtrl", "play", 4, 3),  // the extra only
           event("mQuakeCtrl", "start", 5, 1),
           event("mSeCtrl", "play", 6, 1),  // the loop plays already, the extra is spent
           event("mQuakeCtrl", "start", 7, 1),
           event("mSeCtrl", "stop", 8, 1),
           event("mFlashCtrl", "flash", 9, 1),
           event("mBgmCtrl", "stop", 10, 1)});
  ASSERT_TRUE(loadData({timeline}));
  rCharacter* resource = loadCharacter(writeCharacter({"sdl\\t0"}));
  ASSERT_NE(resource, nullptr);
  uControllerActor* a = addControllerActor(resource);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(quake(), nullptr);
  ASSERT_NE(flash(), nullptr);

  // What a script arms with the action.
  a->mSeCtrl.setExtraKind(EXTRA_KIND);
  a->mSeCtrl.setExtraRow(EXTRA_ROW);
  a->mSeCtrl.mExtraFlag = true;
  a->mSeCtrl.mStopKind = KIND;
  a->mSeCtrl.mStopNo = LOOP_NO;
  a->mSeCtrl.mStopFlag = true;
  a->mBgmCtrl.mEnable = true;
  a->mBgmCtrl.mNo = BGM_NO;
  a->mBgmCtrl.mStopStrmSe = true;
  a->mQuakeCtrl.setEnable(true);
  a->mQuakeCtrl.setPower(2);
  a->mQuakeCtrl.setFrame(20.0f);
  a->mFlashCtrl.setEnable(true);
  a->mAlphaFadeCtrl.start(uCharacter::cFadeCtrl::FADE_OUT, 30);
  a->mActionCtrl.play(0);
  soundCalls(mpSound).clear();

  struct Sample {
    u32 main, extra;
    bool stream, bgm;
    f32 quakeFrame, quakeLength;
    u32 flashState;
    f32 transparency;
    bool fading;
  };
  std::vector<Sample> s;
  // The main SE and the stream SE belong to the character, the extra SE and
  // the music to the sound layer.
  const u64 character = sAppSound::ownerOf(a);
  for (int i = 0; i < 40; ++i) {
    gameFrame();
    s.push_back({seVoices(KIND, LOOP_NO, character), seVoices(EXTRA_KIND, EXTRA_NO, layerOwner()),
                 mpSound->isStreamPlaying(1, STRM_NO, character), mpSound->isStreamPlaying(0, BGM_NO, layerOwner()),
                 quake()->mFrame, quake()->mFrameMax, flash()->mRno, a->mTransparency,
                 a->mAlphaFadeCtrl.isActive()});
  }

  // The frame whose key started the main SE; every other key follows it by
  // the frames the timeline puts between them.
  size_t f = 0;
  while (f < s.size() && s[f].main == 0) ++f;
  ASSERT_LT(f + 10, s.size());
  EXPECT_EQ(s[f].extra, 0u);
  // A stream's request has its voice a cycle or two after the key.
  EXPECT_FALSE(s[f].stream);
  EXPECT_FALSE(s[f].bgm);
  EXPECT_TRUE(s[f + 2].stream);
  EXPECT_TRUE(s[f + 2].bgm);
  EXPECT_EQ(s[f + 1].extra, 0u);
  EXPECT_EQ(s[f + 2].extra, 1u);
  for (size_t i = f; i < f + 6; ++i) EXPECT_EQ(s[i].main, 1u) << "a loop keeps its one voice, frame " << i;
  EXPECT_EQ(s[f + 6].main, 0u);
  // Two SE plays reached the layer: the main with the character as its
  // owner, the extra with none.
  const std::vector<SoundCall> plays = callsOf("playSe");
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[0].owner, character);
  EXPECT_EQ(plays[1].owner, sAppSound::NO_OWNER);
  // The music's stop names the owner its play used, and ends the stream SE.
  std::vector<SoundCall> music;
  for (const SoundCall& c : callsOf("playStream"))
    if (c.args[0] == 0) music.push_back(c);
  const std::vector<SoundCall> stops = callsOf("stopStream");
  ASSERT_EQ(music.size(), 1u);
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_EQ(stops[0].args[0], 0);
  EXPECT_EQ(stops[0].owner, music[0].owner);
  EXPECT_EQ(stops[1].args[0], 1);
  EXPECT_TRUE(s[f + 8].bgm);  // fading out
  EXPECT_FALSE(s.back().bgm);
  EXPECT_FALSE(s.back().stream);

  // One quake: the second "start" finds the controller disarmed, so the
  // quake's count goes on from the first request.
  EXPECT_EQ(s[f + 2].quakeLength, 0.0f);
  EXPECT_EQ(s[f + 3].quakeLength, 20.0f);
  for (size_t i = f + 4; i < f + 12; ++i) EXPECT_GT(s[i].quakeFrame, s[i - 1].quakeFrame) << i;
  EXPECT_FALSE(a->mQuakeCtrl.isEnable());
  // The flash of kind 1.
  EXPECT_EQ(s[f + 6].flashState, u32(uFlashEffect::RNO_IDLE));
  EXPECT_NE(s[f + 7].flashState, u32(uFlashEffect::RNO_IDLE));
  EXPECT_FALSE(a->mFlashCtrl.isEnable());

  // The fade-out over 30 updates, one per frame.
  for (size_t n = 1; n < 30; ++n) {
    EXPECT_NEAR(s[n - 1].transparency, 1.0f - f32(n) / 30.0f, 1e-5f) << n;
    EXPECT_TRUE(s[n - 1].fading) << n;
  }
  EXPECT_EQ(s[29].transparency, 0.0f);
  EXPECT_FALSE(s[29].fading);
  EXPECT_EQ(s.back().transparency, 0.0f);
}

}  // namespace
