// The examination start: its effect file by background, the finish at once
// from step 0, and the whole road from step 1: the two screen effects once
// the panel has settled, the versus face after its delay, held while a fade
// runs, then removed.
#include <gtest/gtest.h>

#include "engine/effect/rEffect2D.h"
#include "engine/effect/uEffect2D.h"
#include "game/court/uExamStart.h"
#include "game/court/uVsFaceGUI.h"
#include "game/framework/uFader.h"
#include "tests/game/court/CourtGuiFixture.h"
#include "tools/builders/E2dBuilder.h"

namespace {

class ExamStartTest : public kxtest::CourtGuiFixture {
 protected:
  void writeFiles() override {
    CourtGuiFixture::writeFiles();
    kxtest::E2dBuilder b;
    const std::vector<u8> bytes = b.build();
    ASSERT_TRUE(writeNative("scene/event/event9220/effect/ef_ev9220_01.e2d", std::string(bytes.begin(), bytes.end())));
  }
  void releaseOwn() override {
    if (uExamStart* s = mStart.get()) s->kill();
    mStart = nullptr;
  }
  void endStart() {
    releaseOwn();
    step();
  }
  uExamStart* start(s32 background) {
    scene()->mLayoutNo = background;
    auto* s = new uExamStart(4, 6);
    EXPECT_TRUE(units->addUnit(s, sAppUnit::LINE_GUI, sAppUnit::MASK_GUI));
    mStart = s;
    step();  // setup and the first pass
    return s;
  }
  cUnitRef<uExamStart> mStart;
};

TEST_F(ExamStartTest, SetupLoadsTheEffectOfTheBackgroundAndStepZeroFinishes) {
  if (!render) GTEST_SKIP();
  struct Row {
    s32 background;
    bool loaded;  // only the listed backgrounds' file is written
  } rows[] = {{4, true}, {0, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.background);
    uExamStart* s = start(r.background);
    EXPECT_EQ(s->mpEffect2D != nullptr, r.loaded);
    EXPECT_FALSE(s->isBusy()) << "step 0 goes to 9";
    EXPECT_EQ(s->mpEffect[0].get(), nullptr);
    EXPECT_FALSE(units->isExistSlot(sAppUnit::SLOT_VsFaceGUI));
    endStart();
  }
}

TEST_F(ExamStartTest, FromStepOneTheEffectsAndTheVersusFacePlayAndAFadeHoldsTheEnd) {
  if (!render) GTEST_SKIP();
  for (s32 background : {4, 0}) {
    SCOPED_TRACE(background);
    uExamStart* s = start(background);
    s->setStep(uExamStart::STEP_START);
    // The controller held inside a state change.
    ctrl->setMove(false);
    ctrl->mStateProc = uSubPanelCtrlGUI::PROC_IN;
    steps(3);
    EXPECT_EQ(s->getStep(), 1u) << "held while the panel changes state";
    EXPECT_EQ(s->mpEffect[0].get(), nullptr);
    ctrl->mStateProc = uSubPanelCtrlGUI::PROC_WAIT;
    ctrl->setMove(true);
    step();
    EXPECT_EQ(s->getStep(), 2u);
    struct Placed {
      u32 group;
      f32 x, y;
    } placed[] = {{1, 320, 72}, {2, 0, 158}};
    for (u32 i = 0; i < 2; ++i) {
      uEffect2D* e = s->mpEffect[i].get();
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->getMoveLine(), u32(sAppUnit::LINE_EFFECT));
      EXPECT_EQ(e->getEffect2D(), s->mpEffect2D);
      EXPECT_EQ(e->mGroupFlag, placed[i].group);
      EXPECT_EQ(e->mMaterialFlag, 0xffffffffu);
      EXPECT_FLOAT_EQ(e->getScreenPos().v[0], placed[i].x);
      EXPECT_FLOAT_EQ(e->getScreenPos().v[1], placed[i].y);
    }
    const f32 delay = background == 4 ? uExamStart::FACE_DELAY_LISTED : uExamStart::FACE_DELAY;
    f32 before = 0.0f;
    for (u32 i = 0; i < 60 && !units->isExistSlot(sAppUnit::SLOT_VsFaceGUI); ++i) {
      before = s->mTimer;
      step();
    }
    ASSERT_TRUE(units->isExistSlot(sAppUnit::SLOT_VsFaceGUI));
    EXPECT_LE(before, delay);
    EXPECT_GT(s->mTimer, delay);
    EXPECT_FALSE(units->getVsFaceGUI()->isPlaying()) << "it waits hidden";

    // The face has no first instance: step 5 does not wait for it; a fade
    // holds step 6.
    fade->mpMasterFader[0]->request(KxColor(0, 0, 0, 255), 0.5f, 0.0f, 12.0f);
    steps(6);
    EXPECT_EQ(s->getStep(), 6u);
    EXPECT_TRUE(s->isBusy());
    for (u32 i = 0; i < 30 && fade->isBusy(); ++i) step();
    steps(4);
    EXPECT_FALSE(s->isBusy());
    EXPECT_FALSE(units->isExistSlot(sAppUnit::SLOT_VsFaceGUI)) << "step 7 deleted the face";
    cUnitRef<uEffect2D> first = s->mpEffect[0];
    endStart();
    EXPECT_EQ(first.get(), nullptr) << "kill takes the effects";
  }
}

}  // namespace
