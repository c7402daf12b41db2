// The credit captions on the whole frame road on Mesa, with the bundle's
// layout, credit table and message files: a shown page puts the bars of
// the groups its layout sequence shows on the screen (each bar a polygon of
// its group's child animation) and none of the groups it leaves out; a
// hidden GUI draws nothing.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "game/framework/sAppCamera.h"
#include "game/framework/sAppGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/uCreditTextGUI.h"
#include "tests/game/menu/AppGUIRoadTestSupport.h"

namespace {

using namespace kxtest;

constexpr s32 kWidth = 640, kHeight = 1136;

const char* const kBundleFiles[] = {
    "UI/4_menu/45_credit/credit_text.gui", "table/APP_PARAM_CREDIT_TEXT.prp", "msg/iOS_CreditJob_eng.gmd",
    "msg/iOS_CreditName_eng.gmd",          "gui/font/kw2font.gfd",            "gui/font/kw2font_00_BM_NOMIP.tex",
    "gui/font/kw2font_01_BM_NOMIP.tex",
};

// A point on each group's bar, groups 16, 22, 24, 26 and 25 in order: the
// layout's units are the view's pixels here.
const std::pair<s32, s32> kBars[] = {{90, 89}, {90, 199}, {90, 309}, {410, 119}, {410, 309}};

class CreditTextFrameRoadTest : public AppGUIRoadFixture {
 protected:
  CreditTextFrameRoadTest() : AppGUIRoadFixture(kWidth, kHeight) {}
  void SetUp() override {
    delegate.setDeviceOrientation(1);  // upright
    AppGUIRoadFixture::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    useGameGUI(kBundleFiles);
    if (HasFatalFailure()) return;
  }
  void TearDown() override {
    delete units;
    units = nullptr;
    AppGUIRoadFixture::TearDown();
  }
  // The bars of `shown` are on the frame and no other bar is.
  void expectBars(std::initializer_list<u32> shown) {
    readBack();
    const KxColor bar(30, 160, 90, 255);
    const KxColor background(kGUIRoadBackground[0], kGUIRoadBackground[1], kGUIRoadBackground[2], 255);
    for (u32 g = 0; g < uCreditTextGUI::GROUP_NUM; ++g) {
      bool on = false;
      for (u32 s : shown) on = on || s == g;
      SCOPED_TRACE("group " + std::to_string(uCreditTextGUI::GROUP_ID[g]));
      EXPECT_TRUE(pixelIs(kBars[g].first, kBars[g].second, on ? bar : background, 4));
    }
  }
};

TEST_F(CreditTextFrameRoadTest, AShownPageDrawsTheGroupsOfItsLayoutSequenceAndHidesTheRest) {
  units->createCreditTextGUI();
  runFrames(2);
  uCreditTextGUI* credits = units->getCreditTextGUI().get();
  ASSERT_NE(credits, nullptr);
  ASSERT_TRUE(credits->isReady());
  expectBars({});  // hidden from its set-up

  // Rows 0 and 1 lay out pages 1000000 and 1000001; the page of row 0 again
  // hides what the second page showed.
  ASSERT_TRUE(credits->setCredit(0));
  credits->show();
  runFrames(2);
  {
    SCOPED_TRACE("groups 16, 22 and 24");
    expectBars({0, 1, 2});
  }
  ASSERT_TRUE(credits->setCredit(1));
  runFrames(2);
  {
    SCOPED_TRACE("groups 26 and 25");
    expectBars({3, 4});
  }
  ASSERT_TRUE(credits->setCredit(0));
  runFrames(2);
  {
    SCOPED_TRACE("groups 16, 22 and 24 again");
    expectBars({0, 1, 2});
  }

  credits->hide();
  runFrames(2);
  expectBars({});
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
