// The message window over a builder layout with its named parts: the plate
// sequence by name tag and hint, the opacity and placement the window gives
// its instances each frame, and the arrow and testimony parts.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/KxStream.h"
#include "engine/gui/rGUI.h"
#include "game/framework/sAppEffect.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/framework/MsgFixture.h"
#include "tools/builders/KxGuiBuilder.h"
#include "tools/builders/ScriptFixture.h"

namespace {


constexpr s32 kSeqWithTag = 2, kSeqWithTagHint = 3;

class MsgWndLayoutTest : public MsgTest {
 protected:
  void SetUp() override {
    MsgTest::SetUp();
    const std::string bytes = ScriptFixture::windowLayout().build();
    KxMemoryStream stream(const_cast<char*>(bytes.data()), u32(bytes.size()), KxMemoryStream::READABLE);
    ASSERT_TRUE(mLayout.load(&stream));
    // A window of its own, given the layout before its set-up pass.
    mpUnits->deleteMsgWndGUI();
    frame();
    mpUnits->createMsgWndGUI();
    mpWnd = mpUnits->getMsgWndGUI().get();
    ASSERT_NE(mpWnd, nullptr);
    mpWnd->setResource(&mLayout);  // the layout file's own road is the resource tests'
    mPrints.clear();
    frame();
    ASSERT_NE(mpWnd->getPlate(), nullptr);
  }
  void TearDown() override {
    if (mpWnd) mpWnd->kill();
    frame();
    MsgTest::TearDown();
  }
  cGUIInstAnimation* instance(const char* name) { return kxCast<cGUIInstAnimation>(mpWnd->getInstanceByName(name)); }

  // The consult hint on the current statement of a testimony, or none.
  void setHint(bool on) {
    sScenario& s = *mpScenario;
    s.mIsConsult = on;
    s.mSceFlag = on ? sScenario::SCE_FLAG_TESTIMONY : 0u;
    s.mIsHintTarget = on;
    s.mMissCount = 2;
    s.mIsConsulted = 1;
    s.mStatement[0].enable = 1;
    s.mStatement[0].key = 7;
    s.mHintTargetKey = 7;
    s.mStatementNo = 0;
  }
  void setStatements(s32 count) {
    for (s32 i = 0; i < 8; ++i) {
      mpScenario->mStatement[i].enable = i < count;
      mpScenario->mStatement[i].kind = 1;
    }
  }
  rGUI mLayout;
  uMsgWndGUI* mpWnd = nullptr;
};

TEST_F(MsgWndLayoutTest, PlateSequenceByNameTagAndHint) {
  struct Case {
    u32 tag;
    s32 hint;
    s32 sequence;
  } cases[] = {
      {8, 0, 1}, {10, 0, 1}, {11, 0, 1},  // no name: the plate without its name part
      {0, 0, kSeqWithTag}, {9, 0, kSeqWithTag}, {12, 0, kSeqWithTag},
      {10, 1, kSeqWithTagHint},  // the consult hint wins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    setHint(c.hint == 1);
    mpWnd->setNameTag(c.tag);
    frame();
    EXPECT_EQ(mpWnd->getPlate()->getSequenceId(), c.sequence);
  }
  for (const char* part : {"Null_window", "i_window", "i_testimony", "i_arrow", "m_nametag_jpn", "ColorAdjust"})
    EXPECT_FALSE(printed(part)) << part;  // every part was found
}

TEST_F(MsgWndLayoutTest, OpacityAndPlacementEachFrame) {
  mpWnd->open(false);
  for (f32 alpha : {0.25f, 0.5f, 0.75f, 1.0f}) {
    frame();
    for (const char* name : {"i_window", "i_testimony", "i_arrow"})
      EXPECT_FLOAT_EQ(instance(name)->getColorScaleForProperty().w, alpha) << name;
  }
  mpWnd->mBasePos = {4.0f, -8.0f, 0.0f};
  sAppEffect effect;
  effect.mCameraQuakeOffset[0] = {2.0f, 1.0f, 0.0f};
  mpCamera->mLayoutClass = 4;
  frame();
  EXPECT_FLOAT_EQ(mpWnd->getPlate()->getPositionX(), 6.0f * 1066.0f / 400.0f);
  EXPECT_FLOAT_EQ(mpWnd->getPlate()->getPositionY(), -7.0f * 1066.0f / 400.0f + 10.0f - 16.0f);
  EXPECT_EQ(kxCast<cGUIInstNull>(mpWnd->getInstanceByName("Null_window"))->getPositionY(), -16.0f);
}

TEST_F(MsgWndLayoutTest, ArrowTestimonyAndDim) {
  setPlayer(true, uScriptPlayer::FLAG_OPERABLE);
  frame();
  EXPECT_TRUE(instance("i_arrow")->isVisible());
  mpScenario->mSceFlag = sScenario::SCE_FLAG_TESTIMONY;  // hidden during a testimony
  frame();
  EXPECT_FALSE(instance("i_arrow")->isVisible());

  struct Case {
    s32 count;
    s32 sequence;
  } marks[] = {{0, 1000003}, {1, 1000003}, {4, 1000005}};
  for (const Case& c : marks) {
    setStatements(c.count);
    mpWnd->setTestimonyMark(true);
    EXPECT_EQ(instance("i_testimony")->getSequenceId(), c.sequence) << c.count;
  }
  mpWnd->setTestimonyMark(false);
  EXPECT_EQ(instance("i_testimony")->getSequenceId(), 10012);

  mpWnd->open(true);
  frame();
  mpWnd->setDim(true);
  const KxVector4 dim = mpWnd->getPlate()->getColorScaleForProperty();
  EXPECT_FLOAT_EQ(dim.x, 0.21f);
  EXPECT_FLOAT_EQ(dim.w, 1.0f);
  EXPECT_FALSE(instance("i_testimony")->isVisible());
  mpWnd->setDim(true);  // a second dim keeps the saved values
  mpWnd->setDim(false);
  EXPECT_FLOAT_EQ(mpWnd->getPlate()->getColorScaleForProperty().x, 1.0f);
}

}  // namespace
