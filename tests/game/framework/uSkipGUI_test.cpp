// The skip guide through the unit hub: its set-up text, the hidden routine,
// and the active routine's tap to show, the hide after 60 time units and the
// second tap that decides.
#include <gtest/gtest.h>

#include "game/framework/uSkipGUI.h"
#include "tests/game/framework/CommonGUITestSupport.h"

namespace {

using namespace commongui;

std::string* gPrinted = nullptr;

class SkipTest : public CommonGUITest {
 protected:
  void SetUp() override {
    CommonGUITest::SetUp();
    if (HasFatalFailure()) return;
    gPrinted = &mPrinted;
    nativeSetDebugOutput([](int level, const char* text) {
      if (gPrinted && level == KX_DEBUG_ERROR) *gPrinted += text;
    });
    ASSERT_TRUE(write("UI\\5_guide\\51_skip\\skip.gui", skipLayout().build()));
  }
  void TearDown() override {
    nativeSetDebugOutput(nullptr);
    gPrinted = nullptr;
    CommonGUITest::TearDown();
  }
  uSkipGUI* make() {
    mpUnits->createSkipGUI();
    frame();
    return static_cast<uSkipGUI*>(mpUnits->findUnit(sAppUnit::LINE_GUI_01, &uSkipGUI::DTI, 0));
  }
  static s32 guide(const uSkipGUI* s) { return s->mpInstGuide ? s->mpInstGuide->getSequenceId() : -1; }
  void tap() {
    const iOSTouch down{3, 100, 100, 0}, up{3, 100, 100, 3};
    mpView->touchesBegan(&down, 1);
    frame();
    mpView->touchesEnded(&up, 1);
  }

  std::string mPrinted;
};

TEST_F(SkipTest, SetupWritesMessage134AndHides) {
  ASSERT_TRUE(write("msg\\ios_system_jpn.gmd", messages("ios_system", "s", 140)));
  uSkipGUI* skip = make();
  ASSERT_NE(skip, nullptr);
  ASSERT_NE(skip->mpInstGuide, nullptr);
  EXPECT_EQ(skip->getDrawView(), 4u);
  EXPECT_EQ(skip->getPriority(), 0xFFFFFu);
  EXPECT_EQ(skip->mpInstGuide->getDrawPass(), 2u);
  auto* text = kxCast<cGUIObjMessageProbe>(skip->mpInstGuide->getAnimationRoot()->getObject(3));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->mText, "s134");
  EXPECT_TRUE(skip->isHidden());
  frames(2);
  EXPECT_EQ(guide(skip), 10012);
  EXPECT_EQ(mPrinted, "");
}

TEST_F(SkipTest, AMissingMessageFileIsReportedAndTheGuideGoesOn) {
  uSkipGUI* skip = make();
  ASSERT_NE(skip, nullptr);
  EXPECT_NE(mPrinted.find("uSkipGUI::setup() Couldn't be created message resource.\npath=msg\\ios_system_jpn\n"),
            std::string::npos);
  EXPECT_TRUE(skip->isHidden());
}

TEST_F(SkipTest, ATapShowsItSixtyUnitsHideItAndASecondTapDecides) {
  ASSERT_TRUE(write("msg\\ios_system_jpn.gmd", messages("ios_system", "s", 140)));
  uSkipGUI* skip = make();
  ASSERT_NE(skip, nullptr);
  mpUnits->setSkipGUIDisp(true);
  EXPECT_TRUE(skip->isActive());
  frames(3);  // a frame of delay, then step 0
  EXPECT_EQ(skip->mRno, 1u);
  EXPECT_EQ(guide(skip), 10012);
  tap();
  EXPECT_EQ(skip->mRno, 2u);
  frame();
  EXPECT_EQ(guide(skip), 1);
  EXPECT_EQ(skip->mRno, 3u);

  // No second tap: hidden again once the timer reaches 60.
  for (int i = 0; i < 200 && skip->mRno == 3; ++i) frame();
  EXPECT_EQ(skip->mRno, 4u);
  EXPECT_GE(skip->mTimer, 60.0f);
  EXPECT_LT(skip->mTimer - skip->getDeltaTime(), 60.0f);
  frame();
  EXPECT_EQ(guide(skip), 10012);
  frame();
  EXPECT_EQ(skip->mRno, 1u);
  EXPECT_FALSE(skip->isDecided());

  // Shown again by the pad's touch button, then a second tap decides.
  frame(padBit(uSkipGUI::PAD_PRESS));
  frames(2);
  ASSERT_EQ(skip->mRno, 3u);
  tap();
  EXPECT_EQ(skip->mRno, 5u);
  frame();
  EXPECT_TRUE(skip->isDecided());
  EXPECT_TRUE(mpUnits->isSkipDecided());

  // The hidden routine takes the decision back.
  mpUnits->setSkipGUIDisp(false);
  frames(2);
  EXPECT_FALSE(skip->isDecided());
  EXPECT_EQ(guide(skip), 10012);
  tap();
  frames(3);
  EXPECT_EQ(guide(skip), 10012);
  EXPECT_EQ(skip->mRno, 1u);
}

}  // namespace
