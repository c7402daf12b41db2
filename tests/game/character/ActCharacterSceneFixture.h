#pragma once
// A scene of action characters over frames, with the game sound layer,
// cameras and GUI that the characters meet. The character file "main" has a
// six-frame timeline for every entry up to kEntries; each timeline runs the
// model's looping motion, so a character that stands still counts its loops.
// The gadget (character 87) and character 59 have a file of their own,
// "gadget", whose timelines name their move line.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/gui/sGUI.h"
#include "engine/model/sCamera.h"
#include "engine/model/uCamera.h"
#include "game/character/uActCharacter.h"
#include "game/character/uScene.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/sAppSaveData.h"
#include "tests/game/character/ControllerActor.h"
#include "tools/builders/AppParamTables.h"

namespace kxtest {

class ActCharacterSceneTest : public ControllerFixture {
 public:
  using V = std::vector<s32>;
  static constexpr u32 kEntries = 260;  // the tables name entries up to 251
  static constexpr u32 kFrames = 6;

 protected:
  void SetUp() override {
    ControllerFixture::SetUp();
    if (HasFatalFailure()) return;
    // The characters' timelines, then the gadget's: a timeline's unit entry
    // names its character's move line, which the gadget has of its own.
    std::vector<std::string> timelines(kEntries, stepTimeline(sAppUnit::LINE_CHARACTER));
    timelines.resize(2 * kEntries, stepTimeline(sAppUnit::LINE_CHARACTER_00));
    ASSERT_TRUE(loadData(timelines));
    std::vector<std::string> names;
    for (u32 e = 0; e < 2 * kEntries; ++e) names.push_back("sdl\\t" + std::to_string(e));
    for (u32 file = 0; file < 2; ++file) {
      std::vector<const char*> paths;
      for (u32 e = 0; e < kEntries; ++e) paths.push_back(names[file * kEntries + e].c_str());
      // Every entry plays once; a loop entry then stands on its last frame.
      const std::string bytes = writeCharacter(paths);
      ASSERT_FALSE(bytes.empty());
      ASSERT_NE(loadCharacter(bytes, file ? "gadget" : "main"), nullptr);
    }
    AppParamTables::Rows rows(uScene::CHARACTER_ROW_NUM, {{"folderPath", "chr"}, {"fileName", "main"}});
    // The characters on move line 11: the gadget and character 59, which
    // moves after the characters it rides on.
    rows[87] = rows[59] = {{"folderPath", "chr"}, {"fileName", "gadget"}};
    ASSERT_TRUE(AppParamTables::writeFile(mRoot.path() + "/nativeIOS", "APP_PARAM_ID_CHARACTER", rows));
    mpGui = std::make_unique<sGUI>();
    mpSave = std::make_unique<sAppSaveData>();
    // Viewport 0 sees everything: the characters stand in view.
    mpCameras = std::make_unique<sCamera>();
    auto* eye = new uFreeCamera;
    ASSERT_TRUE(hub()->addUnit(eye, 1, 0));
    mpCameras->setViewportCamera(0, eye);
    mpScenario->createUnits();
    gameFrame();
    ASSERT_NE(scene(), nullptr);
  }
  void TearDown() override {
    ControllerFixture::TearDown();
    mpCameras.reset();
    mpSave.reset();
    mpGui.reset();
  }
  // Six frames on the character's line that run the model's looping motion.
  static std::string stepTimeline(u32 line) {
    SdlBuilder b;
    b.setFrameCount(kFrames);
    b.addTrack(rScheduler::TRACK_UNIT, "actor", line, uCharacter::DTI.getId());
    const u32 motion = b.addTrack(rScheduler::TRACK_SUB_OBJECT, "mMotionCtrl", 0);
    b.addValueKey<s32>(b.addTrack(rScheduler::TRACK_S32, "MotionNo", motion), 0, rScheduler::KEY_CONSTANT, 0);
    b.addValueKey<f32>(b.addTrack(rScheduler::TRACK_F32, "Speed", motion), 0, rScheduler::KEY_CONSTANT, 1.0f);
    return b.build();
  }
  sAppUnit* hub() const { return static_cast<sAppUnit*>(mpUnits); }
  uScene* scene() const { return mpScenario->getScene(); }
  uActCharacter* add(s32 id, s32 action) {
    auto* c = kxCast<uActCharacter>(scene()->addCharacter(id, -1, action, 0, 0.0f));
    EXPECT_NE(c, nullptr) << id;
    return c;
  }

  static void fold(V& v, s32 x) {
    if (v.empty() || v.back() != x) v.push_back(x);
  }
  // One sample a frame of what the character's layers play, repeats folded.
  struct Watch {
    uActCharacter* c;
    V main, blend1, blend2;
    void sample() {
      fold(main, c->mActionCtrl.getActionNo());
      fold(blend1, c->mActionCtrl.getBlendEntry1());
      fold(blend2, c->mActionCtrl.getBlendEntry2());
    }
  };
  void frames(u32 n, const std::function<void()>& each = {}) {
    for (u32 i = 0; i < n; ++i) {
      gameFrame();
      if (each) each();
    }
  }
  // Frames until the character's loop phase holds (an action set between
  // frames takes its first phase in the next one), then one more.
  bool settle(uActCharacter* c, const std::function<void()>& each = {}) {
    frames(1, each);
    for (u32 i = 0; i < 60 && c->mActionPhase != uActCharacter::PHASE_LOOP; ++i) frames(1, each);
    frames(1, each);
    return c->mActionPhase == uActCharacter::PHASE_LOOP;
  }
  static void talk(uCharacter* c, bool on) {
    if (on)
      c->mFlags |= uCharacter::FLAG_ALWAYS_TALK | uCharacter::FLAG_TALK;
    else
      c->mFlags &= ~(uCharacter::FLAG_ALWAYS_TALK | uCharacter::FLAG_TALK);
  }

  std::unique_ptr<sGUI> mpGui;
  std::unique_ptr<sAppSaveData> mpSave;
  std::unique_ptr<sCamera> mpCameras;
};

}  // namespace kxtest
