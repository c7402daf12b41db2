#pragma once
// The game's sound layer on the sound system's stepped road: the stepped
// clock, the manual pump, no threads, and builder files for everything its
// init loads (parameter tables and stream tables in an archive, the SE kinds'
// request tables and bank beside it). Kinds 0-4, 7, 32, 33, 35 and 158 have a
// request table; odd SE numbers 1-31 loop, even ones 0-30 run out within a
// few frames. SE row r of any group is SE number r; BGM rows 0-2 are 300,
// 305 and 310 (300 and 305 loop), stream SE rows 0-1 are 7 and 102 (102
// loops).
#include <gtest/gtest.h>

#include <memory>

#include "engine/sound/cSeVoice.h"
#include "engine/sound/rSoundSource.h"
#include "game/framework/cSoundSeCtrl.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "tests/game/framework/AppSoundVoices.h"
#include "tests/game/framework/SoundLayerFixture.h"
#include "tests/support/KxSoundCalls.h"
#include "tools/builders/EqurBuilder.h"
#include "tools/builders/RevrBuilder.h"
#include "tools/builders/SrqrBuilder.h"

class AppSoundRoad : public SoundLayerRoad {
 protected:
  static constexpr s32 kSeKinds[] = {0, 1, 2, 3, 4, 7, 32, 33, 35, 158};

  void SetUp() override {
    SoundLayerRoad::SetUp();
    if (HasFatalFailure()) return;
    flags = std::make_unique<sAppFlag>();
    ASSERT_TRUE(loadTableArchive(&appRows, streamTables()));
    ASSERT_TRUE(writeSeTables());
    ASSERT_TRUE(writePresets());
    // The layer replaces the plain system the road made.
    sound.reset();
    app = new sAppSound;
    sound.reset(app);
    ASSERT_EQ(sAppSound::get(), app);
    kxtest::soundCalls(app);
    app->resetTotalMasterVolume();
    app->init();
  }
  void TearDown() override {
    if (app) {
      app->stopAllSe();
      app->stopAllStreamFade(0);
      for (u32 i = 0; i < 60 && (anyStreamVoice() || seVoicesInUse()); ++i) frame();
    }
    app = nullptr;
    SoundLayerRoad::TearDown();
    flags.reset();
  }

  static AppParamTables::Rows appRows(u32 slot) {
    AppParamTables::Rows rows = layerRows(slot);
    if (slot != cSoundParamMgr::SLOT_SE_TYPE && slot < cSoundParamMgr::SLOT_STRM_TYPE)
      for (u32 r = 0; r < rows.size(); ++r) rows[r] = {{"no", std::to_string(r)}};
    return rows;
  }

  // The headphones EQ and the reverb preset that init loads.
  bool writePresets() {
    kxtest::EqurBuilder eq;
    eq.presets = {{0, 1, 1, 1, 900, 4.0f, 1.2f}};
    kxtest::RevrBuilder reverb;
    kxtest::RevrPreset p;
    p.id = 0;
    p.values[0] = 40.0f;
    reverb.presets = {p};
    return writeResource("sound/headphones.equr", kxtest::text(eq.build())) &&
           writeResource("sound/reverb_iOS.revr_appl", kxtest::text(reverb.build()));
  }

  bool writeSeTables() {
    if (!writeSeBank(2048)) return false;
    kxtest::SrqrBuilder t;
    for (s32 no = 0; no < 32; ++no) t.entries.push_back(seRequest(no, no % 2 == 0));
    t.bankPaths = {"se\\bank"};
    const std::string bytes = kxtest::text(t.build());
    for (s32 kind : kSeKinds)
      if (!writeResource("se/kind" + std::to_string(kind) + ".srqr", bytes)) return false;
    return true;
  }

  // A game frame: the sound update thread's cycle, then the game thread's
  // frame of the layer, which runs the voice callbacks.
  void frame(std::vector<f32>* out = nullptr) {
    step(out);
    app->update();
  }
  void frames(u32 n, std::vector<f32>* out = nullptr) {
    for (u32 i = 0; i < n; ++i) frame(out);
  }
  u32 seVoicesInUse() const { return kxtest::seVoicesInUse(app); }
  // The SE voices of the kind's table and number (any owner when ANY_OWNER).
  u32 seVoices(s32 kind, s32 no, u64 who = sSound::ANY_OWNER) const { return kxtest::seVoices(app, kind, no, who); }
  bool untilStream(s32 channel, s32 no, u32 limit = 200) {
    for (u32 i = 0; i < limit; ++i) {
      const sSound::cVoice* v = voiceOf(channel, no);
      if (v && (v->mFlags & sSound::cVoice::FLAG_OUTPUT_STARTED)) return true;
      frame();
    }
    return false;
  }
  std::vector<std::string> ops() const {
    std::vector<std::string> out;
    for (const auto& c : kxtest::soundCalls(app).calls()) out.push_back(c.op);
    return out;
  }
  // voiceOf of the road reads the road's own controller; the layer's here.
  sSound::cStreamVoice* voiceOf(s32 channel, s32 no, u64 who = sSound::ANY_OWNER) const {
    return kxtest::streamVoiceOf(app, channel, no, who);
  }

  std::unique_ptr<sAppFlag> flags;
  sAppSound* app = nullptr;
};
