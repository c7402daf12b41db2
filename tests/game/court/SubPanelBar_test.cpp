// The button bar in the real main system over the bundle's bar layout: its
// slots bound by the slot table, the kind and slot look-ups (nothing for a
// kind or slot outside the tables), the save record's checks, the input
// lock, and the dim rule as the frames show it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/cGUIInstAnimation.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/script/sScenario.h"
#include "tests/game/court/CourtHarnessSupport.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;
using B = uSubPanelButtonGUI;

// Slot 2 of the layout (kinds 2, 3, 19, 20): instance 19 at (560, 430).
constexpr f32 kSlot2X = 560, kSlot2Y = 430;

class SubPanelBar : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_EQ(h.addScript(kxtest::courtOnePageScript()), 0u);
    ASSERT_TRUE(h.addBundleFiles(kxtest::courtBarFiles()));
    ASSERT_TRUE(kxtest::startCourtPageEnd(h));
    ASSERT_TRUE(h.onGameValue([&] { return bar() && bar()->getResource() != nullptr; }));
  }
  uSubPanelCtrlGUI* ctrl() const { return kxtest::courtCtrl(); }
  uSubPanelButtonGUI* bar() const { return kxtest::courtBar(); }
  // Kind 3 in slot 2, appeared and ready.
  void showCourtRecordButton() {
    h.onGame([&] {
      bar()->setButtonKind(3);
      bar()->getButton(3)->mProc = cSubPanelButton::PROC_APPEAR;
    });
    ASSERT_TRUE(h.waitUntil([&] { return bar()->getButton(3)->mProc == cSubPanelButton::PROC_READY; }, 60));
  }

  ScenarioHarness h;
};

TEST_F(SubPanelBar, SlotsAreBoundByTheSlotTableAndSlotFourStaysHidden) {
  h.onGame([&] {
    for (s32 slot = 0; slot < s32(B::SLOT_NUM); ++slot) {
      SCOPED_TRACE(slot);
      const cSubPanelButton* b = bar()->getButtonAt(slot);
      ASSERT_NE(b, nullptr);
      ASSERT_NE(b->mpInst, nullptr);
      EXPECT_EQ(b->mpInst->getId(), B::getSlotInstanceId(slot));
      EXPECT_EQ(b->mSlotNo, slot);
      EXPECT_EQ(b->mTouch.getTarget(), b->mpInst);
    }
    // No kind maps to slot 4.
    for (s32 kind = 0; kind <= B::KIND_MAX; ++kind) EXPECT_NE(B::getSlotOfKind(kind), 4) << kind;
    EXPECT_EQ(bar()->getButtonAt(4)->mProc, cSubPanelButton::PROC_IDLE);
    EXPECT_EQ(bar()->getButtonAt(4)->mpInst->getSequenceId(), 10012);
    EXPECT_EQ(bar()->mButtonIOS[0].mpInst->getId(), 38);
    EXPECT_EQ(bar()->mButtonIOS[1].mpInst->getId(), 40);
    EXPECT_EQ(bar()->mMicButton.mpInst->getId(), 30);
    EXPECT_NE(bar()->mpInstTutoBlack, nullptr);
  });
}

// Kinds come from states, page ends and saves: any outside 0-32 (the extra
// types too) and any slot outside 0-14 finds nothing.
TEST_F(SubPanelBar, KindsAndSlotsOutsideTheTablesFindNothing) {
  h.onGame([&] {
    B* b = bar();
    for (s32 kind : {-1, 33, 34, 35, 1 << 20}) {
      EXPECT_EQ(b->getButton(kind), nullptr) << kind;
      b->setButtonKind(kind);
      b->setButtonBlink(kind, true);
      b->setButtonDisable(kind, true);
    }
    for (s32 slot : {-1, 15, 100}) EXPECT_EQ(b->getButtonAt(slot), nullptr) << slot;
    EXPECT_EQ(b->getButton(31), b->getButtonAt(13));
    EXPECT_EQ(b->getButton(32), b->getButtonAt(14));
    EXPECT_EQ(b->getButtonIOS(2), nullptr);
    EXPECT_EQ(b->getButtonIOS(-1), nullptr);
    for (s32 type : {34, 0, 36, -5}) EXPECT_EQ(b->getButtonIOSByType(type), &b->mButtonIOS[0]) << type;
    EXPECT_EQ(b->getButtonIOSByType(35), &b->mButtonIOS[1]);
  });
}

// Kind 10 replacing kind 0 in slot 0 takes its own label and clears the
// display flags.
TEST_F(SubPanelBar, AKindChangeInASlotSwapsTheLabelAndClearsTheLooks) {
  h.onGame([&] {
    bar()->setButtonKind(0);
    bar()->setButtonBlink(0, true);
    bar()->setButtonDisable(0, true);
    const cSubPanelButton* slot0 = bar()->getButtonAt(0);
    EXPECT_EQ(slot0->mMessageNo, 8);
    EXPECT_NE(slot0->mDispFlag, 0u);
    bar()->setButtonKind(10);
    EXPECT_EQ(slot0->mType, 10);
    EXPECT_EQ(slot0->mMessageNo, 9);
    EXPECT_EQ(slot0->mDispFlag, 0u);
  });
}

TEST_F(SubPanelBar, TheSaveRecordIsCheckedWholeAndItsLoadClearsTheMicrophoneBit) {
  struct Case {
    const char* name;
    u32 offset;
    s32 value;
    bool loads;
  };
  const Case cases[] = {
      {"as saved", 0, 0, true},
      {"slot 7 step past the table", 7 * cSubPanelButton::SAVE_SIZE, 16, false},
      {"slot 14 kind past the table", 14 * cSubPanelButton::SAVE_SIZE + 4, 33, false},
      {"extra button 1 step past its table", B::OFS_IOS + 16 + 4, 13, false},
      {"extra button 0 type selector 2", B::OFS_IOS + 8, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.onGame([&] {
      B* b = bar();
      b->setButtonKind(3);
      b->mHintLevel = 0.5f;
      b->mIsVisibleTutoBlack = true;
      std::vector<u8> bytes(B::SAVE_SIZE);
      cSaveBlock out(bytes.data(), u32(bytes.size()));
      b->saveState(out);
      if (c.offset) out.putS32(c.offset, c.value);
      b->mHintLevel = 0.0f;
      b->mIsVisibleTutoBlack = false;
      sScenario::get()->mSceFlag |= 1u << 11;
      const cSaveBlockView in(bytes.data(), u32(bytes.size()));
      EXPECT_EQ(B::checkState(in), c.loads);
      EXPECT_EQ(b->loadState(in), c.loads);
      EXPECT_EQ(b->mHintLevel, c.loads ? 0.5f : 0.0f);
      EXPECT_EQ(b->mIsVisibleTutoBlack, c.loads);
      // Whatever the record holds, a load takes the microphone bit away.
      EXPECT_EQ((sScenario::get()->mSceFlag >> 11) & 1u, c.loads ? 0u : 1u);
      sScenario::get()->mSceFlag &= ~(1u << 11);
      const cSaveBlockView cut(bytes.data(), B::SAVE_SIZE - 1);
      EXPECT_FALSE(b->loadState(cut));
    });
  }
}

// While the emotion scope moves in states 41 and 42 a finger held on a
// ready button gives no bits; they come back once the lock ends.
TEST_F(SubPanelBar, TheInputLockClearsEveryTracker) {
  showCourtRecordButton();
  h.touchBegan(h.viewPointOf(kSlot2X, kSlot2Y));
  h.frames(3);
  auto flags = [&] { return h.onGameValue([&] { return bar()->getButton(3)->mTouch.getFlag(); }); };
  EXPECT_NE(flags() & cSubPanelButtonTouch::FLAG_ON, 0u);
  EXPECT_TRUE(h.onGameValue([&] { return bar()->isAnyButtonTouched(); }));
  h.onGame([&] {
    ctrl()->mIsKokoroMovingIOS = true;
    ctrl()->mState = 41;
  });
  for (u32 i = 0; i < 3; ++i) {
    h.frame();
    EXPECT_EQ(flags(), 0u);
    EXPECT_FALSE(h.onGameValue([&] { return bar()->isAnyButtonTouched(); }));
  }
  h.onGame([&] {
    ctrl()->mIsKokoroMovingIOS = false;
    ctrl()->mState = 1;
  });
  h.frames(2);
  EXPECT_NE(flags() & cSubPanelButtonTouch::FLAG_ON, 0u);
  h.touchEnded(h.viewPointOf(kSlot2X, kSlot2Y));
  h.frames(2);
}

// Not operable: the ready button's colour (set in its draw pass) turns to
// the dim colour, stays there until three frames of delta time have passed
// after the scenario is operable again, then moves 40 % of the way back
// each frame.
TEST_F(SubPanelBar, ADimmedButtonHoldsThreeFramesThenFadesBack) {
  showCourtRecordButton();
  auto scale = [&] { return h.onGameValue([&] { return bar()->getButton(3)->mpInst->getColorScaleForProperty(); }); };
  auto operable = [&](bool on) {
    h.onGame([&] {
      sScenario* s = sScenario::get();
      s->mSceFlag2 = on ? s->mSceFlag2 & ~u32(sScenario::SCE_FLAG2_LOCKED) : s->mSceFlag2 | sScenario::SCE_FLAG2_LOCKED;
      s->mSceFlag = on ? s->mSceFlag | sScenario::SCE_FLAG_DECISION : s->mSceFlag & ~u32(sScenario::SCE_FLAG_DECISION);
    });
  };
  operable(true);
  h.frames(20);
  EXPECT_NEAR(scale().z, 1.0f, 0.01f);
  operable(false);
  h.frames(20);
  const KxVector4 dim = scale();
  EXPECT_NEAR(dim.x, B::DIM_COLOUR[0], 0.01f);
  EXPECT_NEAR(dim.y, B::DIM_COLOUR[1], 0.01f);
  EXPECT_NEAR(dim.z, B::DIM_COLOUR[2], 0.01f);

  operable(true);
  std::vector<f32> blue;
  for (u32 i = 0; i < 6; ++i) {
    h.frame();
    blue.push_back(scale().z);
  }
  // Three frames of hold (the timer counts down from 3 by the frame's delta
  // time), then 40 % of the gap a frame.
  for (u32 i = 0; i < 2; ++i) EXPECT_NEAR(blue[i], B::DIM_COLOUR[2], 0.01f) << i;
  f32 expect = blue[2];
  for (u32 i = 3; i < blue.size(); ++i) {
    expect += (1.0f - expect) * B::DIM_BLEND;
    EXPECT_NEAR(blue[i], expect, 0.01f) << i;
  }
  EXPECT_GT(blue.back(), 0.8f);

}

}  // namespace

namespace {

// The controller drives the bar's buttons: the reading state brings the
// court-record button up by itself, a tap on it opens the court record
// once its decided look has played, and the testimony's extra buttons come
// and go with the states that list them.
TEST_F(SubPanelBar, TheControllerShowsTheLaidOutButtonsAndATapOnOneDecides) {
  ASSERT_TRUE(h.waitUntil([&] { return ctrl()->mState == 1 && ctrl()->mStateProc == uSubPanelCtrlGUI::PROC_WAIT; }, 60));
  ASSERT_TRUE(h.waitUntil([&] { return bar()->getButton(3)->mProc == cSubPanelButton::PROC_READY; }, 120));
  h.tap(h.viewPointOf(kSlot2X, kSlot2Y));
  ASSERT_TRUE(h.waitUntil([&] { return ctrl()->mState == uSubPanelCtrlGUI::STATE_CFILE; }, 120));
  EXPECT_EQ(h.onGameValue([&] { return ctrl()->mStateCFilePrev; }), 1);
  // The record's states list no court-record button: it leaves.
  EXPECT_TRUE(h.waitUntil([&] { return bar()->getButton(3)->mProc == cSubPanelButton::PROC_IDLE; }, 120));

  h.onGame([&] { sAppUnit::get()->setStateSubPanelCtrlGUI(2); });
  ASSERT_TRUE(h.waitUntil(
      [&] {
        return ctrl()->mState == 2 && bar()->mButtonIOS[0].mProc == cSubPanelButtonIOS::PROC_READY &&
               bar()->mButtonIOS[1].mProc == cSubPanelButtonIOS::PROC_READY;
      },
      240));
  h.onGame([&] { sAppUnit::get()->setStateSubPanelCtrlGUI(1); });
  ASSERT_TRUE(h.waitUntil(
      [&] {
        return ctrl()->mState == 1 && !bar()->mButtonIOS[0].isBusy() &&
               bar()->mButtonIOS[0].mProc == cSubPanelButtonIOS::PROC_IDLE &&
               bar()->mButtonIOS[1].mProc == cSubPanelButtonIOS::PROC_IDLE;
      },
      240));
}

}  // namespace
