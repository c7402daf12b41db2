// The back button through the unit hub, the headless view's touches and the
// pad: opening and closing, a press decided on release, a touch slid off,
// the cancel button's press, the disabled state and its colour.
#include <gtest/gtest.h>

#include <memory>

#include "engine/sound/cAudioSink.h"
#include "game/framework/sAppSound.h"
#include "game/framework/uBackBtnGUI.h"
#include "tests/game/framework/CommonGUITestSupport.h"
#include "tests/support/KxSoundWithoutThreads.h"
#include "tests/support/KxSoundCalls.h"
#include "engine/sound/NativeSystemApple.h"
#include "tests/game/framework/GameSoundFiles.h"

namespace {

using namespace commongui;

// Runs the real button on a headless view, with sound driven by hand. Tests feed touches or pad
// bits, advance frames and read the step, the sequence id and the flag bits.
class BackBtnTest : public CommonGUITest {
 protected:
  void SetUp() override {
    CommonGUITest::SetUp();
    // A fatal failure in the base set-up returns only from that function, so it has to be asked
    // for here before its members are used.
    if (HasFatalFailure()) return;
    // The sink is picked when the sound starts, so this comes before init. The manual kind
    // produces samples only when a test renders them.
    cAudioSink::setStartupChoice(cAudioSink::KIND_MANUAL);
    // Kind 0's request table, so the decide SE really plays.
    kxtest::GameSoundFiles sounds;
    sounds.seKinds = {0};
    ASSERT_TRUE(sounds.write([&](const std::string& path, const std::string& bytes) { return mRoot.write(path, bytes); }));
    mpSound.reset(kxtest::newSoundWithoutThreads());
    mpSound->init();
    // The layout and the messages have to be on disk before the button is created, and the frame
    // after that lets it finish its set-up.
    ASSERT_TRUE(write("UI\\0_system\\03_panel\\ios_sys_panel00.gui", backButtonLayout().build()));
    ASSERT_TRUE(write("msg\\UI_jpn.gmd", messages("UI", "m", 4)));
    mpUnits->createBackBtnGUI();
    frame();
    mpBtn = mpUnits->getBackBtnGUI().get();
    ASSERT_NE(mpBtn, nullptr);
    ASSERT_NE(mpBtn->mpInstBtn, nullptr);
    mpFitted = mpBtn;
  }
  void openAndWait(bool alternative = false) {
    mpBtn->open(alternative);
    // The bound of 20 frames turns a button that never gets to waiting into a failed check instead
    // of an endless loop.
    for (int i = 0; i < 20 && mpBtn->mRno != uBackBtnGUI::STEP_WAIT; ++i) frame();
    ASSERT_EQ(mpBtn->mRno, u32(uBackBtnGUI::STEP_WAIT));
  }
  s32 sequence() const { return mpBtn->mpInstBtn->getSequenceId(); }
  // Frames until the decide sequence ends; whether the decided bit came.
  bool runUntilDecided() {
    for (int i = 0; i < 20 && !(mpBtn->mBtnFlags & uBackBtnGUI::BTN_DECIDED); ++i) frame();
    return mpBtn->mBtnFlags & uBackBtnGUI::BTN_DECIDED;
  }

  void TearDown() override {
    mpSound.reset();  // its tables go back to the resource manager first
    CommonGUITest::TearDown();
  }
  // One cycle of the sound, which has no threads here.
  void pumpSound() {
    // The samples are thrown away; rendering only moves the playing sounds on. The kind is checked
    // first because the cast is valid for a manual sink only.
    f32 left[256], right[256];
    if (cAudioSink* sink = mpSound->getNativeSystem()->getSink(); sink && sink->getKind() == cAudioSink::KIND_MANUAL)
      static_cast<cManualAudioSink*>(sink)->render(256, left, right);
    mpSound->updateCycle();
  }
  // The decide SE's plays the sound layer logged.
  int decideSePlays() const {
    int n = 0;
    // Counts the requests logged, not what is audible, so no sound cycle is needed before asking.
    // The arguments 0 and 2 are the pair isSePlaying is asked for below.
    for (const auto& c : kxtest::soundCalls(mpSound).calls())
      if (std::string(c.op) == "playSe" && c.args[0] == 0 && c.args[1] == 2) ++n;
    return n;
  }

  std::unique_ptr<sAppSound> mpSound;
  uBackBtnGUI* mpBtn = nullptr;
};

TEST_F(BackBtnTest, SetupTakesTheButtonAndItsPriority) {
  EXPECT_EQ(mpBtn->getPriority(), 280u);
  EXPECT_EQ(mpBtn->mpInstBtn->getColorControl(), 0u);
  EXPECT_EQ(mpBtn->mRno, 0u);
  ASSERT_NE(mpBtn->mpMsg, nullptr);
}

TEST_F(BackBtnTest, OpensWithItsSequenceWaitsAndCloses) {
  struct Case {
    bool alternative;
    s32 inset;
    s32 sequence;
    f32 y;
  };
  // The alternative form opens with sequence 2 instead of 1. An inset of 0 leaves the height at
  // 30, while -34 replaces it.
  const Case cases[] = {{false, 0, 1, 30.0f}, {true, 0, 2, 30.0f}, {false, -34, 1, -34.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.alternative << " inset " << c.inset);
    // Put back in each round, so that the height is the result of this opening alone.
    mpBtn->mpInstBtn->setPositionY(30.0f);
    testLayout().mSafeAreaInset = c.inset;
    // All four low bits are set beforehand to show that opening clears them, leaving at most the
    // alternative bit.
    mpBtn->mBtnFlags = 0xF;
    mpBtn->open(c.alternative);
    EXPECT_EQ(mpBtn->mBtnFlags, c.alternative ? u32(uBackBtnGUI::BTN_ALTERNATIVE) : 0u);
    frame();
    EXPECT_EQ(sequence(), c.sequence);
    EXPECT_EQ(mpBtn->mpInstBtn->getPositionY(), c.y);
    EXPECT_EQ(mpBtn->mRno, u32(uBackBtnGUI::STEP_OPEN));
    for (int i = 0; i < 20 && mpBtn->mRno == uBackBtnGUI::STEP_OPEN; ++i) frame();
    EXPECT_EQ(mpBtn->mRno, u32(uBackBtnGUI::STEP_WAIT));
    mpBtn->close();
    frame();
    EXPECT_EQ(sequence(), 3);
    for (int i = 0; i < 20 && mpBtn->mRno == uBackBtnGUI::STEP_CLOSE; ++i) frame();
    EXPECT_EQ(mpBtn->mRno, u32(uBackBtnGUI::STEP_IDLE));
    // Closing runs a sequence to its end as well, but must not be taken for a decision.
    EXPECT_FALSE(mpBtn->mBtnFlags & uBackBtnGUI::BTN_DECIDED);
  }
  // Takes effect without a frame in between: 7 when switched off, and the normal open sequence 1
  // when switched on again.
  mpBtn->setActive(false);
  EXPECT_EQ(sequence(), 7);
  mpBtn->setActive(true);
  EXPECT_EQ(sequence(), 1);
}

TEST_F(BackBtnTest, ATouchReleasedOnTheButtonDecides) {
  openAndWait();
  // In these tests a touch of kind 0 begins, 1 slides and 3 lets go, followed by its position.
  touch(0, 40, 40);
  frame();
  EXPECT_EQ(mpBtn->mRno, u32(uBackBtnGUI::STEP_PRESSED));
  EXPECT_EQ(sequence(), 10006);
  frame();
  EXPECT_EQ(mpBtn->mRno, u32(uBackBtnGUI::STEP_PRESSED));  // held
  touch(3, 40, 40);
  frame();
  EXPECT_EQ(mpBtn->mRno, u32(uBackBtnGUI::STEP_DECIDE));
  EXPECT_EQ(sequence(), 10009);
  // Two separate signals: this bit comes with the release and lasts one frame, while the decided
  // bit comes only when the decide sequence has ended.
  EXPECT_TRUE(mpBtn->mBtnFlags & uBackBtnGUI::BTN_ACTIVATED);
  EXPECT_EQ(decideSePlays(), 1);
  // The request is only logged so far. The sound reports as playing after a cycle has handled it.
  pumpSound();
  EXPECT_TRUE(mpSound->isSePlaying(0, 2));
  frame();
  EXPECT_FALSE(mpBtn->mBtnFlags & uBackBtnGUI::BTN_ACTIVATED);  // that frame only
  EXPECT_TRUE(runUntilDecided());
  EXPECT_EQ(mpBtn->mRno, u32(uBackBtnGUI::STEP_IDLE));
}

TEST_F(BackBtnTest, ATouchSlidOffBeforeTheReleaseDecidesNothing) {
  openAndWait();
  touch(0, 40, 40);
  frame();
  ASSERT_EQ(mpBtn->mRno, u32(uBackBtnGUI::STEP_PRESSED));
  // Leaving the button cancels the press while the finger is still down, so the later release has
  // nothing to decide.
  touch(1, 200, 200);
  frame();
  EXPECT_EQ(mpBtn->mRno, u32(uBackBtnGUI::STEP_WAIT));
  EXPECT_EQ(sequence(), 1);
  touch(3, 200, 200);
  frames(8);
  EXPECT_EQ(mpBtn->mRno, u32(uBackBtnGUI::STEP_WAIT));
  EXPECT_FALSE(mpBtn->mBtnFlags & uBackBtnGUI::BTN_DECIDED);
  EXPECT_EQ(decideSePlays(), 0);
}

TEST_F(BackBtnTest, ATouchBesideTheButtonIsNoPress) {
  openAndWait();
  // The touch begins outside, so the pressed step is never entered.
  touch(0, 200, 200);
  frames(2);
  touch(3, 200, 200);
  frames(2);
  EXPECT_EQ(mpBtn->mRno, u32(uBackBtnGUI::STEP_WAIT));
}

TEST_F(BackBtnTest, TheCancelButtonDecidesWithoutATouch) {
  openAndWait();
  // The pad goes straight from waiting to deciding; there is no pressed step to hold or slide off.
  frame(padBit(uBackBtnGUI::PAD_BACK));
  EXPECT_EQ(mpBtn->mRno, u32(uBackBtnGUI::STEP_DECIDE));
  EXPECT_EQ(decideSePlays(), 1);
  EXPECT_TRUE(runUntilDecided());
}

TEST_F(BackBtnTest, WhileDisabledNothingDecidesAndTheColourDims) {
  openAndWait();
  mpBtn->mBtnFlags |= uBackBtnGUI::BTN_DISABLED;
  EXPECT_FALSE(mpBtn->isEnabled());
  frame();
  // White to the dim colour is a distance above 1: halfway first, then there.
  KxVector4 c = mpBtn->mpInstBtn->getColorScaleForProperty();
  // Halfway from 1 to 0.38 is 0.69, and from 1 to 0.48 is 0.74. The second frame covers the rest,
  // and alpha stays at 1.
  EXPECT_FLOAT_EQ(c.x, 0.69f);
  EXPECT_FLOAT_EQ(c.y, 0.70f);
  EXPECT_FLOAT_EQ(c.z, 0.74f);
  frame();
  c = mpBtn->mpInstBtn->getColorScaleForProperty();
  EXPECT_FLOAT_EQ(c.x, 0.38f);
  EXPECT_FLOAT_EQ(c.z, 0.48f);
  EXPECT_FLOAT_EQ(c.w, 1.0f);

  // A complete tap and a press of the pad button, the two ways to decide, both of which must be
  // ignored.
  touch(0, 40, 40);
  frames(2);
  touch(3, 40, 40);
  frame(padBit(uBackBtnGUI::PAD_BACK));
  frames(6);
  EXPECT_EQ(mpBtn->mRno, u32(uBackBtnGUI::STEP_WAIT));
  EXPECT_FALSE(mpBtn->mBtnFlags & uBackBtnGUI::BTN_DECIDED);

  // Disabled while held: the release only returns it to waiting.
  mpBtn->mBtnFlags &= ~uBackBtnGUI::BTN_DISABLED;
  touch(0, 40, 40);
  frame();
  ASSERT_EQ(mpBtn->mRno, u32(uBackBtnGUI::STEP_PRESSED));
  mpBtn->mBtnFlags |= uBackBtnGUI::BTN_DISABLED;
  frame();
  EXPECT_EQ(mpBtn->mRno, u32(uBackBtnGUI::STEP_WAIT));  // no longer touched: it cannot be
  // Enabled again before the release, yet the release decides nothing, because the press was
  // already given up.
  mpBtn->mBtnFlags &= ~uBackBtnGUI::BTN_DISABLED;
  touch(3, 40, 40);
  frames(2);
  // The colour has returned to white within the two frames since the button was enabled.
  c = mpBtn->mpInstBtn->getColorScaleForProperty();
  EXPECT_FLOAT_EQ(c.x, 1.0f);
  EXPECT_FALSE(mpBtn->mBtnFlags & uBackBtnGUI::BTN_DECIDED);
  EXPECT_EQ(decideSePlays(), 0);
}

}  // namespace
