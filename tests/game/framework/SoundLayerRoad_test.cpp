// The sound layer from start-up to a restored save on the stepped clock and
// the manual pump: init loads everything from builder files, frames play a
// BGM by row and an SE by kind and row, a script fade halves the BGM, a save
// is taken, everything stops and the save brings it back; the pump's output
// and the record show each step.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/KxBytes.h"
#include "game/framework/cSoundEqCtrl.h"
#include "game/framework/cSoundReverbCtrl.h"
#include "game/framework/cSoundStreamCtrl.h"
#include "game/framework/sAppSound.h"
#include "tests/game/framework/AppSoundRoad.h"

namespace {

using SoundLayerEndToEnd = AppSoundRoad;
using R = SoundSaveRecord;

f32 rms(const std::vector<f32>& out) {
  f64 sum = 0.0;
  for (f32 v : out) sum += f64(v) * v;
  return out.empty() ? 0.0f : f32(std::sqrt(sum / f64(out.size())));
}

}  // namespace

TEST_F(SoundLayerEndToEnd, PlaysFadesSavesStopsAndRestores) {
  // Start-up.
  ASSERT_NE(app->getStreamCtrl()->getChannel(0)->getTable(), nullptr);
  ASSERT_NE(app->getStreamCtrl()->getChannel(1)->getTable(), nullptr);
  for (s32 kind : {0, 1, 2, 32, 33, 35}) ASSERT_TRUE(app->isSeLoaded(kind)) << kind;
  EXPECT_NE(app->getEqCtrl()->getPreset(), nullptr);
  EXPECT_FALSE(app->getEqCtrl()->isEnable()) << "speakers";
  EXPECT_NE(app->getReverbCtrl()->getPreset(), nullptr);
  EXPECT_TRUE(app->getReverbCtrl()->isEnable());
  std::vector<f32> out;
  frames(10, &out);
  EXPECT_EQ(rms(out), 0.0f) << "nothing plays yet";

  // BGM row 0 and SE row 1 of kind 0, both looping.
  const s32 bgm = app->getStreamNo(0, 0), se = app->getSeNo(0, 1);
  ASSERT_EQ(bgm, 300);
  ASSERT_EQ(se, 1);
  app->playStream(0, bgm);
  app->playSe(0, se);
  ASSERT_TRUE(untilStream(0, bgm));
  ASSERT_TRUE(app->isSePlaying(0, se));
  out.clear();
  frames(20, &out);
  const f32 full = rms(out);
  EXPECT_GT(full, 0.01f);

  // The script fade: 1,000 ms to half, 30 frames at a delta of one.
  app->setBgmScriptVolume(0.5f, 1000);
  frames(30);
  EXPECT_NEAR(app->getBgmScriptVolume(), 0.5f, 1e-5f);
  EXPECT_NEAR(app->getMasterVolume(sSound::MASTER_BGM), 0.35f, 1e-5f);

  // The save.
  std::vector<u8> record(R::SIZE, 0);
  app->save(record.data());
  EXPECT_EQ(s32(kxRead32(record.data() + 0)), 0);
  EXPECT_EQ(s32(kxRead32(record.data() + 4)), bgm);
  EXPECT_EQ(kxReadF32(record.data() + 8), 1.0f);
  const u32 position = kxRead32(record.data() + 12);
  EXPECT_GT(position, 0u) << "BGM 300 keeps its position";
  EXPECT_EQ(s32(kxRead32(record.data() + 20)), -1);
  EXPECT_EQ(s32(kxRead32(record.data() + R::SE_OFFSET)), 0);
  EXPECT_EQ(s32(kxRead32(record.data() + R::SE_OFFSET + 4)), se);
  EXPECT_NEAR(kxReadF32(record.data() + R::VOLUME_OFFSET + 5 * 12), 0.5f, 1e-5f) << "Bgm Script";
  EXPECT_EQ(kxRead32(record.data() + R::KINDS), 0x7u);
  EXPECT_EQ(s32(kxRead32(record.data() + R::BGM_NO)), -1);
  EXPECT_EQ(s32(kxRead32(record.data() + R::RESERVED_KIND)), 159);
  EXPECT_EQ(s32(kxRead32(record.data() + R::RESERVED_NO)), -1);

  // Everything stops: what a screen's start does.
  app->stopRequest(nullptr, -1, sSound::ANY_OWNER, 0);
  app->stopAllStream();
  app->resetVolumes();
  ASSERT_TRUE(untilQuiet(200));
  frames(20);
  out.clear();
  frames(10, &out);
  EXPECT_EQ(rms(out), 0.0f) << "silent";
  EXPECT_EQ(app->getBgmScriptVolume(), 1.0f);

  // The restore: faders, streams at the kept position, the looping SE.
  app->restore(record.data());
  app->restoreSe(record.data());
  EXPECT_NEAR(app->getBgmScriptVolume(), 0.5f, 1e-5f);
  ASSERT_TRUE(untilStream(0, bgm));
  EXPECT_GE(sound->getStreamPosition(app->getStreamCtrl()->getChannel(0)->getTable(), bgm, sSound::ANY_OWNER),
            position);
  EXPECT_TRUE(app->isSePlaying(0, se));
  out.clear();
  frames(20, &out);
  EXPECT_GT(rms(out), 0.01f);
  EXPECT_NEAR(app->getMasterVolume(sSound::MASTER_BGM), 0.35f, 1e-5f);
}
