#pragma once
// The command tests' road: one script "sce01" of scenario 0 whose labels are
// the cases, each a text, the case's commands, command 20 (3, 99) as the
// case's end marker and a text; player 1 runs a label frame by frame until
// the marker. A test chooses the game systems its commands reach.
#include <functional>
#include <string>
#include <vector>

#include "engine/gui/cGUIObjText.h"
#include "engine/model/rModel.h"
#include "engine/model/rMotionList.h"
#include "game/character/rCharacter.h"
#include "game/character/uCharacter.h"
#include "game/character/uScene.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFilter.h"
#include "game/script/cGUIObjScript.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/framework/ScriptGameFixture.h"
#include "tools/builders/LmtBuilder.h"
#include "tools/builders/ModBuilder.h"

namespace kxtest {

class ScriptCommandFixture : public ScriptGameFixture {
 protected:
  static constexpr s32 kEndMarker = 99;
  struct Systems {
    bool cameras = false;
    bool fade = false;  // the filters and the fade
    bool effect = false;
    bool sound = false;  // the sound layer's init (its files are the test's)
  };
  virtual Systems systems() const = 0;

  // The scenario table and "sce01", whose first label is "start"; `cases`
  // adds the rest.
  void writeCaseScript(const std::function<void(ScriptFixture&)>& cases) {
    ASSERT_TRUE(ScriptFixture::writeScenarioTable(native, 0, {{"sce01", 1, 3}}));
    ScriptFixture s("sce01");
    s.label("start").text("S");
    cases(s);
    ASSERT_TRUE(s.writeScript(native, "eng"));
  }
  // A case's end: the marker, then a text.
  static ScriptFixture& endCase(ScriptFixture& s) { return s.command(20, {3, kEndMarker}).text("B"); }
  // A case of one command.
  static void addCase(ScriptFixture& s, const std::string& label, u32 id, const std::vector<s32>& args) {
    endCase(s.label(label).text("A").command(id, args));
  }

  void SetUp() override {
    ScriptGameFixture::SetUp();
    if (!render || HasFatalFailure()) return;
    const Systems want = systems();
    if (want.sound) sound->init();
    if (want.cameras) cameras = new sAppCamera;
    if (want.fade) {
      filters = new sAppFilter;
      filters->createFilters();
      fade = new sAppFade;
      fade->setup();
    }
    if (want.effect) {
      effect = new sAppEffect;
      effect->createEffectUnits();
    }
    player = scenario->getScriptPlayer(1);
    ASSERT_TRUE(player);
    step();  // setup
    units->getMsgWndGUI()->open(true);
  }
  void TearDown() override {
    if (scenario) scenario->deleteUnits();
    delete fade;
    delete filters;
    delete effect;
    fade = nullptr;
    filters = nullptr;
    effect = nullptr;
    releaseOwn();
    for (cResource* r : mHeld) r->release();
    mHeld.clear();
    delete cameras;
    cameras = nullptr;
    ScriptGameFixture::TearDown();
  }
  // A test's own units, before the cameras go (a killed unit leaves in the
  // next frame).
  virtual void releaseOwn() {}

  // A character file naming a model of one joint and a motion list of one
  // 10-frame motion, as "chr\c<id>" for each id; the fixture holds the
  // model and the list until its tear-down.
  void writeActorFiles(const std::vector<s32>& ids) {
    ModBuilder mod;
    mod.joints = {ModJoint{}};
    LmtBuilder lmt;
    LmtMotion motion;
    motion.frameCount = 10;
    lmt.motions.push_back(motion);
    const std::vector<u8> modBytes = mod.build(), lmtBytes = lmt.build();
    ASSERT_TRUE(writeNative("model/actor.mod", std::string(modBytes.begin(), modBytes.end())));
    ASSERT_TRUE(writeNative("motion/actor.lmt", std::string(lmtBytes.begin(), lmtBytes.end())));
    sResource* manager = sResource::get();
    auto* model = kxCast<rModel>(manager->requestResource(&rModel::DTI, "model\\actor", sResource::REQUEST_NOW));
    auto* list =
        kxCast<rMotionList>(manager->requestResource(&rMotionList::DTI, "motion\\actor", sResource::REQUEST_NOW));
    ASSERT_NE(model, nullptr);
    ASSERT_NE(list, nullptr);
    mHeld.push_back(model);
    mHeld.push_back(list);
    rCharacter character;
    character.setModel(model);
    character.setMotionList(list);
    const std::string bytes = saveBytes(character);
    for (s32 id : ids) ASSERT_TRUE(writeNative("chr/c" + std::to_string(id) + ".chr", bytes));
  }

 public:  // case tables reach the fixture
  using ScriptGameFixture::flags;
  using ScriptGameFixture::frame;
  using ScriptGameFixture::frames;
  using ScriptGameFixture::scenario;
  using ScriptGameFixture::sound;
  using ScriptGameFixture::units;

  // One frame of the cases' road.
  virtual void step() { frame(); }
  void steps(u32 n) {
    for (u32 i = 0; i < n; ++i) step();
  }
  // Runs a label until the marker: the frames at whose end the text stood
  // paused by a command, or -1 when the marker never came. `each` runs after
  // every frame with the frame's number.
  s32 runCase(u32 label, u32 limit = 600, const std::function<void(u32)>& each = {}) {
    scenario->mReg[2] = scenario->mReg[3] = 0;
    EXPECT_TRUE(player->setScript(0, 0, label, true));
    s32 wait = 0;
    for (u32 i = 0; i < limit; ++i) {
      step();
      if (each) each(i);
      if (scenario->mReg[3] == kEndMarker) return wait;
      if (player->mExtendRoutine != 0 && player->getScriptObj()->getTypingState() == cGUIObjText::STATE_STAY) ++wait;
    }
    return -1;
  }

  // The frames a label took to its marker, or -1: beside runCase, for a wait
  // that ends on its routine's first run, which runCase counts as none.
  s32 framesToMarker(u32 label, u32 limit = 600) {
    s32 frames = -1;
    runCase(label, limit, [&](u32 i) {
      if (frames < 0 && scenario->mReg[3] == kEndMarker) frames = s32(i);
    });
    return frames;
  }

  uScene* scene() const { return scenario->getScene(); }
  // A bare character in the scene's first free slot.
  uCharacter* add(s32 id) {
    auto* c = new uCharacter(id, id);
    EXPECT_TRUE(units->addUnit(c, sAppUnit::LINE_CHARACTER, 0));
    c->mPrevAction = c->mAction;  // a bare character has no action to settle
    for (u32 slot = 0; slot < uScene::CHARACTER_SLOT_NUM; ++slot)
      if (!scene()->getCharacterBySlot(s32(slot))) {
        EXPECT_TRUE(scene()->setCharacterSlot(slot, c));
        break;
      }
    return c;
  }

  cUnitRef<uScriptPlayer> player;
  sAppCamera* cameras = nullptr;
  sAppFilter* filters = nullptr;
  sAppFade* fade = nullptr;
  sAppEffect* effect = nullptr;
  std::vector<cResource*> mHeld;
};

}  // namespace kxtest
