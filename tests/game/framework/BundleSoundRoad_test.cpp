// The game's sounds as the bundle ships them, on the sound system's stepped
// road: init loads the bundle's parameter tables, request tables, stream
// tables and presets; each SE the screens and scripts ask for goes from its
// kind and row to a request path and SE number, a playing voice and sound out
// of the pump; the music and stream effects go the same way by their rows; the
// option volumes silence what they govern from the next frame.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/NativeFileSystem.h"
#include "game/framework/cSoundEqCtrl.h"
#include "game/framework/cSoundReverbCtrl.h"
#include "game/framework/cSoundStreamCtrl.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "tests/game/framework/SoundLayerFixture.h"

namespace {

f32 rms(const std::vector<f32>& out) {
  f64 sum = 0.0;
  for (f32 v : out) sum += f64(v) * v;
  return out.empty() ? 0.0f : f32(std::sqrt(sum / f64(out.size())));
}

class BundleSoundRoad : public SoundLayerRoad {
 protected:
  // The resource system reads the bundle as shipped.
  sAppResource* makeResource() override {
    nativeSetResourceRoot(KX_BUNDLE_FOLDER);
    return new sAppResource();
  }
  void SetUp() override {
    SoundLayerRoad::SetUp();
    if (HasFatalFailure()) return;
    flags = std::make_unique<sAppFlag>();
    sound.reset();
    app = new sAppSound;
    sound.reset(app);
    ASSERT_EQ(sAppSound::get(), app);
    app->resetTotalMasterVolume();
    app->init();
  }
  void TearDown() override {
    if (app) {
      app->stopAllSe();
      app->stopAllStreamFade(0);
      for (u32 i = 0; i < 60 && (anyStreamVoice() || kxtest::seVoicesInUse(app)); ++i) frame();
    }
    app = nullptr;
    SoundLayerRoad::TearDown();
    flags.reset();
  }
  // The update thread's cycle, then the game thread's frame of the layer.
  void frame(std::vector<f32>* out = nullptr) {
    step(out);
    app->update();
  }
  void frames(u32 n, std::vector<f32>* out = nullptr) {
    for (u32 i = 0; i < n; ++i) frame(out);
  }
  bool untilStream(s32 channel, s32 no) {
    for (u32 i = 0; i < 200; ++i) {
      const sSound::cVoice* v = app->findStreamVoice(app->getStreamCtrl()->getChannel(channel)->getTable(), no,
                                                     sSound::ANY_OWNER);
      if (v && (v->mFlags & sSound::cVoice::FLAG_OUTPUT_STARTED)) return true;
      frame();
    }
    return false;
  }

  std::unique_ptr<sAppFlag> flags;
  sAppSound* app = nullptr;
};

}  // namespace

TEST_F(BundleSoundRoad, InitFindsEveryTableAndPresetInTheBundle) {
  for (s32 kind : {0, 1, 2, 32, 33, 35}) EXPECT_TRUE(app->isSeLoaded(kind)) << kind;
  EXPECT_NE(app->getStreamCtrl()->getChannel(0)->getTable(), nullptr);
  EXPECT_NE(app->getStreamCtrl()->getChannel(1)->getTable(), nullptr);
  EXPECT_NE(app->getEqCtrl()->getPreset(), nullptr);
  EXPECT_NE(app->getReverbCtrl()->getPreset(), nullptr);
  EXPECT_TRUE(app->getReverbCtrl()->isEnable());
}

// Kind and row as a screen or a script names them: the cursor, decide, the
// panel opening, the page, a press, the typing of each name tag, the start,
// the damage, the game over, the court's and the common sounds, the shouts.
TEST_F(BundleSoundRoad, EachSeGoesFromItsRowToAVoiceAndSoundOut) {
  const struct {
    s32 kind, row;
    const char* path;
  } cases[] = {
      {0, 0, "sound\\se\\se_sys"},  {0, 1, "sound\\se\\se_sys"},    {0, 2, "sound\\se\\se_sys"},
      {0, 5, "sound\\se\\se_sys"},  {0, 6, "sound\\se\\se_sys"},    {0, 7, "sound\\se\\se_sys"},
      {0, 12, "sound\\se\\se_sys"}, {0, 13, "sound\\se\\se_sys"},   {0, 16, "sound\\se\\se_sys"},
      {0, 18, "sound\\se\\se_sys"}, {0, 19, "sound\\se\\se_sys"},   {1, 0, "sound\\se\\se_court"},
      {2, 3, "sound\\se\\se_com"},  {32, 0, "sound\\se\\se_chr000"}, {33, 0, "sound\\se\\se_chr001"},
      {35, 0, "sound\\se\\se_chr003"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " row " + std::to_string(c.row));
    EXPECT_STREQ(app->getSePath(c.kind), c.path);
    const s32 no = app->getSeNo(c.kind, c.row);
    ASSERT_EQ(no, c.row);
    app->playSe(c.kind, no);
    std::vector<f32> out;
    frames(4, &out);
    EXPECT_GT(kxtest::seVoices(app, c.kind, no), 0u) << "no voice";
    EXPECT_GT(rms(out), 0.001f) << "silent";
    app->stopAllSe();
    for (u32 i = 0; i < 60 && kxtest::seVoicesInUse(app); ++i) frame();
  }
}

// The title's music (row 18), the courtroom's (row 2) and the verdict's
// jingle on the stream-effect channel (row 12).
TEST_F(BundleSoundRoad, EachStreamGoesFromItsRowToAVoiceAndSoundOut) {
  const struct {
    s32 channel, row;
  } cases[] = {{0, 18}, {0, 2}, {1, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.channel) + " row " + std::to_string(c.row));
    const s32 no = app->getStreamNo(c.channel, c.row);
    ASSERT_EQ(no, c.row);
    app->playStream(c.channel, no);
    ASSERT_TRUE(untilStream(c.channel, no));
    std::vector<f32> out;
    frames(20, &out);
    EXPECT_GT(rms(out), 0.001f);
    app->stopAllStreamFade(0);
    for (u32 i = 0; i < 60 && anyStreamVoice(); ++i) frame();
  }
}

// The options screen writes the option volumes; the next frame is heard at
// them, for music and sound effects each on its own.
TEST_F(BundleSoundRoad, TheOptionVolumesSilenceWhatTheyGovernFromTheNextFrame) {
  const s32 bgm = app->getStreamNo(0, 18);
  app->playStream(0, bgm);
  ASSERT_TRUE(untilStream(0, bgm));
  std::vector<f32> out;
  frames(10, &out);
  const f32 full = rms(out);
  ASSERT_GT(full, 0.001f);

  app->mOptionBgmVolume = 0.0f;
  frames(4);  // the master gain's ramp
  out.clear();
  frames(10, &out);
  EXPECT_EQ(app->getMasterVolume(sSound::MASTER_BGM), 0.0f);
  EXPECT_LT(rms(out), full * 0.01f);

  app->mOptionBgmVolume = 0.35f;
  frames(4);
  out.clear();
  frames(10, &out);
  EXPECT_NEAR(rms(out), full * 0.5f, full * 0.1f) << "half the volume";

  // Sound effects alone go silent; the music plays on.
  app->mOptionBgmVolume = 0.0f;
  app->mOptionSeVolume = 0.0f;
  frames(4);
  app->playSe(0, 1);
  out.clear();
  frames(4, &out);
  EXPECT_EQ(app->getMasterVolume(sSound::MASTER_SE), 0.0f);
  EXPECT_LT(rms(out), 1e-4f);
  app->mOptionSeVolume = 0.7f;
  frames(2);
  app->playSe(0, 1);
  out.clear();
  frames(4, &out);
  EXPECT_GT(rms(out), 0.001f);
}
