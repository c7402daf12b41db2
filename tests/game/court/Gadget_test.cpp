// The gadget's sign on the bundle's layout, hung on character 87 whose
// controller is character 4: its colour table and fades, its sequence
// index from scripts, the resting states a save keeps, and over frames the
// carrier's actions bringing it in and out once, the owner's visibility,
// placement and action numbers and the camera cut that faces it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/character/uCharacter.h"
#include "game/character/uScene.h"
#include "game/court/uGadgetGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppMotionCamera.h"
#include "tests/game/script/CourtScriptFixture.h"
#include "tests/support/KxTestFileRoot.h"

namespace {

using G = uGadgetGUI;

TEST(GadgetRules, APassingStateIsSavedAsTheStateItRestsIn) {
  const s32 rows[][2] = {{1000001, 1000003}, {1000004, 1000000}, {1000005, 1000002}, {1000006, 1000000},
                         {1000007, 1000002}, {1000009, 1000008}, {1000010, 1000000}, {1000011, 1000008},
                         {1000000, 1000000}, {1000002, 1000002}, {2, 2},             {10012, 10012}};
  for (const auto& r : rows) EXPECT_EQ(G::restingSequence(r[0]), r[1]) << r[0];
}

TEST(GadgetRules, TheColourTableHasFiveRows) {
  ASSERT_NE(G::getColorRow(3), nullptr);
  EXPECT_EQ(G::getColorRow(3)->ambient, (KxColor{10, 0, 136, 0}));
  EXPECT_EQ(G::getColorRow(3)->scale.w, 0.58f);
  EXPECT_EQ(G::getColorRow(4)->scale.z, 0.0f);
  EXPECT_EQ(G::getColorRow(5), nullptr);
}

class GadgetGUITest : public kxtest::CourtScriptFixture {
 protected:
  Systems systems() const override { return {.cameras = true, .fade = true, .effect = true}; }
  std::vector<Case> makeCases() override { return {}; }
  void writeFiles() override {
    CourtScriptFixture::writeFiles();
    std::vector<KxSampleLayout> layouts;
    std::string error;
    ASSERT_TRUE(kxParseLayoutSource(KxTestFileRoot::readFile(KX_DATA_FOLDER "/gui/layouts.txt"), &layouts, &error))
        << error;
    for (const KxSampleLayout& l : layouts)
      if (l.path == G::LAYOUT) {
        ASSERT_TRUE(ScriptFixture::writeLayout(native, l.path, l.layout));
      }
  }
  void SetUp() override {
    CourtScriptFixture::SetUp();
    if (!render || HasFatalFailure()) return;
    owner = new uCharacter(4);
    ASSERT_TRUE(units->addUnit(owner.get(), sAppUnit::LINE_CHARACTER, sAppUnit::MASK_PAUSE_CHARACTER));
    // On the stage: the carrier takes the scene's character 4 as its controller.
    ASSERT_TRUE(scene()->setCharacterSlot(kOwnerSlot, owner.get()));
    carrier = kxCast<uCharacter>(units->addCharacter(87, 87, nullptr));
    ASSERT_NE(carrier.get(), nullptr);
    ASSERT_TRUE(units->isExistGadgetGUI());
    gadget = units->getGadgetGUI().get();
    camera = new uAppMotionCamera;
    ASSERT_TRUE(units->addUnit(camera.get(), sAppUnit::LINE_CAMERA, 0));
    sAppCamera::get()->setCamera(camera.get());
    frames(2);
    carrier->mpController = owner.get();
    showOwner();
    frames(1);
  }
  void TearDown() override {
    if (render) scene()->setCharacterSlot(kOwnerSlot, nullptr);
    if (camera) camera->kill();
    if (carrier) carrier->kill();
    if (owner) owner->kill();
    if (render) frames(2);
    CourtScriptFixture::TearDown();
  }
  // A game frame, then the hub's drawing switches and the gadget's update.
  void frames(u32 n) {
    for (u32 i = 0; i < n; ++i) {
      frame();
      units->updateDrawGroup();
    }
  }
  void showOwner() {
    owner->mFlags |= uCharacter::FLAG_LAYOUT_SHOWN;
    owner->setDraw(true);
    owner->setShown(true);
    owner->mTransparency = 1.0f;
  }
  // The carrier's action n, as a character's setAction gives it, then frames.
  void act(s32 n, u32 frameCount) {
    carrier->mOldAction = carrier->mAction;
    carrier->mAction = n;
    frames(frameCount);
  }
  s32 sign() const { return gadget->getSignSequence(); }

  static constexpr u32 kOwnerSlot = 15;
  cUnitRef<uCharacter> owner;
  cUnitRef<uCharacter> carrier;
  cUnitRef<uAppMotionCamera> camera;
  cUnitRef<uGadgetGUI> gadget;
};

TEST_F(GadgetGUITest, TheLayoutGivesTheSignAndItsColourInstance) {
  ASSERT_NE(gadget->getInstAnim(), nullptr);
  ASSERT_NE(gadget->getInstColor(), nullptr);
  EXPECT_EQ(gadget->getOwner(), owner.get());
  EXPECT_EQ(gadget->getDrawView(), owner->getDrawView()) << "the owner's view";
}

// The sign comes in when the carrier goes from action 1 to 2, goes out once
// when it returns to 0, and stays away until a new non-zero action.
TEST_F(GadgetGUITest, TheCarriersActionsBringTheSignInAndOutOnce) {
  owner->mAction = 5;  // a plain owner's action never ends
  act(1, 2);
  EXPECT_FALSE(gadget->getTrans()) << "hidden in action 1";
  act(2, 1);
  EXPECT_EQ(sign(), G::SEQ_IN);
  EXPECT_TRUE(gadget->getTrans());
  frames(8);
  EXPECT_EQ(sign(), G::SEQ_SHOWN) << "in, then shown";
  EXPECT_TRUE(gadget->isShowing());
  act(0, 1);
  EXPECT_EQ(sign(), G::SEQ_OUT);
  frames(8);
  EXPECT_EQ(sign(), G::SEQ_OFF);
  EXPECT_FALSE(gadget->isShowing());
  frames(3);
  EXPECT_EQ(gadget->mIsOutLatch, 1) << "put away after the action";
  EXPECT_FALSE(gadget->getTrans());
  act(2, 2);
  EXPECT_EQ(sign(), G::SEQ_OFF) << "2 again without 1 first: it stays away";
  EXPECT_EQ(gadget->mIsOutLatch, 0) << "a non-zero action clears the latch";
  act(1, 1);
  act(2, 1);
  EXPECT_EQ(sign(), G::SEQ_IN) << "a new action brings it back";
}

TEST_F(GadgetGUITest, TheOwnersStateHidesOrMirrorsTheSign) {
  owner->mAction = 5;
  act(1, 1);
  act(2, 9);
  ASSERT_TRUE(gadget->isShowing());
  owner->mAction = 18;  // 17-21 hide it
  frames(1);
  EXPECT_FALSE(gadget->getTrans());
  owner->mAction = 5;
  owner->setDraw(false);
  frames(1);
  EXPECT_FALSE(gadget->getTrans()) << "follows the owner's drawing";
  showOwner();
  owner->mAction = 64;  // above 63: mirrored, no action following
  frames(1);
  EXPECT_LT(gadget->getInstColor()->getScaleZ(), 0.0f);
  EXPECT_NEAR(gadget->getInstColor()->getRotationY(), 180.0f, 0.01f);
}

// Cuts 12, 38 and 59 face the sign forward, every other cut mirrors it.
TEST_F(GadgetGUITest, TheCameraCutFacesTheSign) {
  owner->mAction = 5;
  struct Row {
    u32 cut;
    bool forward;
  };
  for (const Row r : {Row{12, true}, Row{20, false}, Row{38, true}, Row{59, true}, Row{0, false}}) {
    camera->mCut = r.cut;
    frames(1);
    const cGUIInstNull* c = gadget->getInstColor();
    EXPECT_EQ(c->getScaleZ() > 0.0f, r.forward) << r.cut;
    EXPECT_NEAR(c->getRotationY(), r.forward ? 0.0f : 180.0f, 0.01f) << r.cut;
  }
}

TEST_F(GadgetGUITest, AColourStateSetsInstanceThreeAndTheOwnersIndex) {
  frames(1);
  ASSERT_EQ(gadget->mIsColorOverride, 0) << "no fade drives the colour";
  struct Row {
    s32 state;
    u32 want;  // the index afterwards
  };
  for (const Row r : {Row{3, 3}, Row{5, 3}, Row{-1, 3}, Row{1, 1}}) {
    gadget->setColor(r.state);
    EXPECT_EQ(gadget->mColorIndex, r.want) << r.state;
    EXPECT_EQ(owner->mGadgetColorIndex, r.want) << r.state;
  }
  gadget->setColor(3);
  EXPECT_EQ(gadget->getInstColor()->getAmbientColor(), (KxColor{10, 0, 136, 0}));
  EXPECT_EQ(gadget->getInstColor()->getColorScaleForProperty().x, 0.5f);
  gadget->mIsColorOverride = 1;
  gadget->setColor(2);
  EXPECT_EQ(gadget->mColorIndex, 3u) << "ignored while a fade drives the colour";
}

TEST_F(GadgetGUITest, AnAlphaFadeRunsToItsClampedTarget) {
  gadget->setAlphaFade(0.0f, 0.0f);
  EXPECT_EQ(gadget->mAlphaSpeed, 0.0f) << "0 frames does nothing";
  gadget->setAlphaFade(1.5f, 3.0f);
  EXPECT_EQ(gadget->mAlphaTarget, 1.0f);
  EXPECT_EQ(gadget->mIsColorOverride, 1);
  frames(5);
  EXPECT_EQ(gadget->mAlphaSpeed, 0.0f);
  EXPECT_EQ(gadget->getInstColor()->getColorScaleForProperty().w, 1.0f);
}

// Script indices: past the end the last entry; a negative one does nothing.
TEST_F(GadgetGUITest, ASequenceIndexPicksAnEntryOfTheSignsList) {
  gadget->setSequenceIndex(0);
  EXPECT_EQ(sign(), 2);
  gadget->setSequenceIndex(1000);
  EXPECT_EQ(sign(), 1000011);
  gadget->setSequenceIndex(-1);
  EXPECT_EQ(sign(), 1000011);
  EXPECT_EQ(gadget->getSaveSequence(), 1000008);
  gadget->setSequence(1000007);
  EXPECT_EQ(gadget->getSaveSequence(), 1000002);
}

// The scene's record keeps the state a passing one comes to rest in.
TEST_F(GadgetGUITest, ASceneSaveKeepsTheRestingState) {
  constexpr u32 kGadgetWord = 1156;  // where the scene's block keeps it
  gadget->setSequence(1000007);
  std::vector<u8> block(uScene::SAVE_SIZE, 0);
  cSaveBlock out(block.data(), uScene::SAVE_SIZE);
  scene()->save(out);
  EXPECT_EQ(cSaveBlockView(block.data(), uScene::SAVE_SIZE).getS32(kGadgetWord), 1000002);
}

TEST_F(GadgetGUITest, TheGadgetGoesWithItsCarrier) {
  carrier->kill();
  frames(3);
  EXPECT_FALSE(units->isExistGadgetGUI());
}

// The owner is only the carrier's controller: once it dies the sign stands
// as it was, reads nothing of it, and still goes with its carrier.
TEST_F(GadgetGUITest, AnOwnerKilledLeavesTheSignStandingUntilItsCarrierGoes) {
  owner->mAction = 5;
  act(1, 1);
  act(2, 9);
  ASSERT_TRUE(gadget->isShowing());
  gadget->setColor(2);
  owner->kill();
  frames(3);
  EXPECT_EQ(carrier->mpController.get(), nullptr);
  EXPECT_EQ(gadget->getOwner(), nullptr);
  ASSERT_TRUE(units->isExistGadgetGUI());
  // Without an owner nothing follows: neither the carrier's actions nor the cut.
  const f32 rotation = gadget->getInstColor()->getRotationY();
  camera->mCut = rotation == 0.0f ? 20 : 12;
  act(0, 3);
  act(1, 2);
  EXPECT_EQ(sign(), G::SEQ_SHOWN);
  EXPECT_TRUE(gadget->getTrans());
  EXPECT_EQ(gadget->getInstColor()->getRotationY(), rotation);
  gadget->setColor(4);
  EXPECT_EQ(gadget->mColorIndex, 2u) << "no owner to keep the state in";
  carrier->kill();
  frames(3);
  EXPECT_FALSE(units->isExistGadgetGUI());
}

// A layout whose sign has no sequences: a script's index has no entry to take.
class GadgetWithoutSequencesTest : public GadgetGUITest {
 protected:
  void writeFiles() override {
    CourtScriptFixture::writeFiles();
    const std::string source =
        "layout  UI\\0_system\\05_gadget\\gadget\n"
        "id      0x4b57320000050001\n"
        "screen  1066 640\n"
        "frame-rate 30\n"
        "animation 1 sign\n"
        "object 1 root  cGUIObjRoot\n"
        "instance 4 top    cGUIInstNull\n"
        "instance 3 color  cGUIInstNull       top\n"
        "instance 2 sign   cGUIInstAnimation  color\n"
        "  init AnimationId int 1\n"
        "flow 1 start jump show\n"
        "flow 2 show  play forever\n"
        "  execute top color sign\n";
    std::vector<KxSampleLayout> layouts;
    std::string error;
    ASSERT_TRUE(kxParseLayoutSource(source, &layouts, &error)) << error;
    ASSERT_EQ(layouts.size(), 1u);
    ASSERT_TRUE(ScriptFixture::writeLayout(native, layouts[0].path, layouts[0].layout));
  }
};

TEST_F(GadgetWithoutSequencesTest, ASequenceIndexDoesNothing) {
  ASSERT_NE(gadget->getInstAnim(), nullptr);
  const s32 before = sign();
  for (s32 n : {0, 3, 1000, -1}) {
    gadget->setSequenceIndex(n);
    EXPECT_EQ(sign(), before) << n;
  }
  frames(2);
  EXPECT_EQ(sign(), before);
}

}  // namespace
