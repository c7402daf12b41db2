// The loading icon as the main system makes it, among the common GUIs of the
// unit hub, with the bundle's layout, frame by frame: its set-up, the frame
// a request shows it on with and without delay, the linger that bridges a
// short gap, the hide at once, the flag that holds requests back, and a
// layout without the icon.
#include "game/menu/uLoadingIconGUI.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/framework/sAppFlag.h"
#include "tests/game/framework/CommonGUITestSupport.h"

namespace {

using namespace commongui;

std::string* gPrinted = nullptr;

class LoadingIconTest : public CommonGUITest {
 protected:
  static constexpr u64 kTicksPerSecond = 1000000000u;

  void SetUp() override {
    CommonGUITest::SetUp();
    if (HasFatalFailure()) return;
    gPrinted = &mPrinted;
    nativeSetDebugOutput([](int level, const char* text) {
      if (gPrinted && level == KX_DEBUG_ERROR) *gPrinted += text;
    });
    mpFlags = std::make_unique<sAppFlag>();
  }
  void TearDown() override {
    mpFlags.reset();
    nativeSetDebugOutput(nullptr);
    gPrinted = nullptr;
    CommonGUITest::TearDown();
  }
  void writeBundleLayout() {
    const std::string bytes =
        KxTestFileRoot::readFile(KX_BUNDLE_FOLDER "/nativeIOS/UI/4_menu/40_title/loading_main.gui");
    ASSERT_FALSE(bytes.empty()) << "the bundle's layout";
    ASSERT_TRUE(write(std::string(uLoadingIconGUI::LAYOUT_PATH) + ".gui", bytes));
  }
  // The icon the hub's common GUIs hold, set up by its first frame; `before`
  // runs on the new unit first.
  template <class Before>
  uLoadingIconGUI* make(Before before) {
    mpUnits->createCommonGUI();
    uLoadingIconGUI* icon = mpUnits->getLoadingIconGUI().get();
    if (!icon) return nullptr;
    before(icon);
    tick();
    return icon;
  }
  uLoadingIconGUI* make() {
    return make([](uLoadingIconGUI*) {});
  }
  // One frame of exactly one frame period: delta time 1.
  void tick() {
    nativeStepClock(kTicksPerSecond / 30);
    mpMain->signalFrame();
    mpMain->update();
    mInput.update(0);
    mpUnits->update();
    mpUnits->updateSecond();
    mpUnits->updateThird();
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) tick();
  }
  static s32 sequence(const uLoadingIconGUI* icon) {
    return icon->mpInstLoad ? icon->mpInstLoad->getSequenceId() : -1;
  }
  // Frames until the icon loops (bounded); whether it does.
  bool runToLoop(uLoadingIconGUI* icon) {
    for (int i = 0; i < 60 && !(icon->getState() == uLoadingIconGUI::STATE_SHOWING && icon->getStep() == 2); ++i)
      tick();
    return icon->getState() == uLoadingIconGUI::STATE_SHOWING && icon->getStep() == 2 &&
           sequence(icon) == s32(uLoadingIconGUI::SEQ_LOOP);
  }

  std::unique_ptr<sAppFlag> mpFlags;
  std::string mPrinted;
};

TEST_F(LoadingIconTest, SetupHidesTheIconAndPutsItOverEverything) {
  writeBundleLayout();
  struct Case {
    const char* name;
    bool manual;
    u32 priority;
  };
  for (const Case& c : {Case{"clamped", false, 0xFFFFFu}, Case{"unclamped", true, 0x7FFFFFFu}}) {
    SCOPED_TRACE(c.name);
    uLoadingIconGUI* icon = make([&](uLoadingIconGUI* u) { u->setManual3DPriority(c.manual); });
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(icon->mpInstLoad, nullptr);
    EXPECT_EQ(icon->mpInstLoad->getId(), uLoadingIconGUI::ICON_INSTANCE);
    EXPECT_FALSE(icon->isIconVisible());
    EXPECT_EQ(icon->mpInstLoad->getDrawPass(), 2u);
    EXPECT_EQ(icon->getDrawView(), 8u);  // the full-screen view alone
    EXPECT_EQ(icon->getPriority(), c.priority);
    EXPECT_EQ(icon->getState(), uLoadingIconGUI::STATE_HIDDEN);
    EXPECT_FALSE(icon->isNowLoading());
    ticks(40);
    EXPECT_FALSE(icon->isIconVisible());
    mpUnits->deleteCommonGUI();
    tick();
  }
  // The other common GUIs have no layouts here.
  EXPECT_EQ(mPrinted.find("loading_main"), std::string::npos);
  EXPECT_EQ(mPrinted.find("uAppGUI::getInstance()"), std::string::npos);
}

// The frame of the first request counts as frame 1.
TEST_F(LoadingIconTest, ARequestShowsTheIconOnTheNextFrameOrAfterThirtyFramesWithDelay) {
  writeBundleLayout();
  struct Case {
    const char* name;
    bool delay;
    int withdrawAt;  // frames after which a hide that keeps the icon comes; 0 none
    int shownAt;
  };
  const Case cases[] = {
      {"no delay", false, 0, 1},
      {"delay", true, 0, 30},
      {"delay, withdrawn during it", true, 10, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uLoadingIconGUI* icon = make();
    ASSERT_NE(icon, nullptr);
    icon->requestShow(c.delay);
    EXPECT_TRUE(icon->isNowLoading());
    int shown = 0;
    for (int f = 1; f <= 40 && !shown; ++f) {
      tick();
      if (f == c.withdrawAt) icon->requestHide(uLoadingIconGUI::HIDE_LATER);
      if (icon->isIconVisible()) shown = f;
    }
    EXPECT_EQ(shown, c.shownAt);
    EXPECT_EQ(icon->getState(), uLoadingIconGUI::STATE_SHOWING);
    EXPECT_EQ(sequence(icon), s32(uLoadingIconGUI::SEQ_OPEN));
    if (c.withdrawAt) {
      // Shown all the same, it closes once it has lingered.
      for (int i = 0; i < 60 && icon->getState() != uLoadingIconGUI::STATE_HIDDEN; ++i) tick();
      EXPECT_EQ(icon->getState(), uLoadingIconGUI::STATE_HIDDEN);
      EXPECT_FALSE(icon->isIconVisible());
      EXPECT_EQ(sequence(icon), s32(uLoadingIconGUI::SEQ_CLOSE));
    }
    mpUnits->deleteCommonGUI();
    tick();
  }
}

// After the request ends the icon loops on for five frames; a request in
// them keeps it looping, with no close and reopen. Without one it closes,
// and hides when the close has played.
TEST_F(LoadingIconTest, ARequestRaisedAgainWithinTheLingerKeepsTheIconLooping) {
  writeBundleLayout();
  struct Case {
    int gap;  // frames without a request
    bool closes;
  };
  for (const Case& c : {Case{1, false}, Case{5, false}, Case{6, true}}) {
    SCOPED_TRACE(c.gap);
    uLoadingIconGUI* icon = make();
    ASSERT_NE(icon, nullptr);
    icon->requestShow(false);
    ASSERT_TRUE(runToLoop(icon));
    icon->requestHide(uLoadingIconGUI::HIDE_LATER);
    for (int f = 0; f < c.gap; ++f) {
      tick();
      EXPECT_EQ(sequence(icon), s32(uLoadingIconGUI::SEQ_LOOP));
      EXPECT_TRUE(icon->isIconVisible());
    }
    icon->requestShow(false);
    tick();
    EXPECT_EQ(icon->getState() == uLoadingIconGUI::STATE_HIDING, c.closes);
    ticks(3);
    if (!c.closes) {
      EXPECT_EQ(icon->getState(), uLoadingIconGUI::STATE_SHOWING);
      EXPECT_EQ(icon->getStep(), 2);
      EXPECT_EQ(sequence(icon), s32(uLoadingIconGUI::SEQ_LOOP));
      EXPECT_TRUE(icon->isIconVisible());
    } else {
      // The close plays out, then the standing request opens it again.
      for (int i = 0; i < 60 && sequence(icon) == s32(uLoadingIconGUI::SEQ_CLOSE); ++i) tick();
      EXPECT_EQ(icon->getState(), uLoadingIconGUI::STATE_SHOWING);
      EXPECT_EQ(sequence(icon), s32(uLoadingIconGUI::SEQ_OPEN));
      EXPECT_TRUE(icon->isIconVisible());
    }
    mpUnits->deleteCommonGUI();
    tick();
  }
}

TEST_F(LoadingIconTest, AHideWithoutKeepHidesTheIconAtOnce) {
  writeBundleLayout();
  struct Case {
    const char* name;
    int framesShown;  // after the request; -1 until it loops
  };
  for (const Case& c : {Case{"opening", 2}, Case{"looping", -1}}) {
    SCOPED_TRACE(c.name);
    uLoadingIconGUI* icon = make();
    ASSERT_NE(icon, nullptr);
    icon->requestShow(false);
    if (c.framesShown < 0) {
      ASSERT_TRUE(runToLoop(icon));
    } else {
      ticks(c.framesShown);
    }
    ASSERT_TRUE(icon->isIconVisible());
    const s32 before = sequence(icon);
    icon->requestHide(0);
    EXPECT_FALSE(icon->isNowLoading());
    EXPECT_FALSE(icon->isIconVisible());
    EXPECT_EQ(icon->getState(), uLoadingIconGUI::STATE_HIDDEN);
    EXPECT_EQ(icon->getStep(), 0);
    ticks(20);
    EXPECT_FALSE(icon->isIconVisible());
    EXPECT_EQ(sequence(icon), before);  // no close played
    // A new request opens it from the start of its open sequence.
    icon->requestShow(false);
    tick();
    EXPECT_TRUE(icon->isIconVisible());
    EXPECT_EQ(sequence(icon), s32(uLoadingIconGUI::SEQ_OPEN));
    EXPECT_LT(icon->mpInstLoad->getFrame(), 2.0f);
    mpUnits->deleteCommonGUI();
    tick();
  }
}

TEST_F(LoadingIconTest, SystemFlag37IgnoresRequests) {
  writeBundleLayout();
  uLoadingIconGUI* icon = make();
  ASSERT_NE(icon, nullptr);
  ASSERT_TRUE(mpFlags->onFlag(0, uLoadingIconGUI::SYS_FLAG_NO_ICON));
  icon->requestShow(false);
  icon->requestShow(true);
  EXPECT_FALSE(icon->isNowLoading());
  ticks(40);
  EXPECT_FALSE(icon->isIconVisible());
  EXPECT_EQ(icon->getState(), uLoadingIconGUI::STATE_HIDDEN);
  // A request that stood before the flag went on runs its course.
  ASSERT_TRUE(mpFlags->offFlag(0, uLoadingIconGUI::SYS_FLAG_NO_ICON));
  icon->requestShow(false);
  ASSERT_TRUE(mpFlags->onFlag(0, uLoadingIconGUI::SYS_FLAG_NO_ICON));
  tick();
  EXPECT_TRUE(icon->isIconVisible());
  icon->requestHide(0);
  EXPECT_FALSE(icon->isIconVisible());
}

// A layout without instance 2, or none at all: the icon is inert and the
// requests still come and go.
TEST_F(LoadingIconTest, ALayoutWithoutTheIconLeavesItInert) {
  for (bool file : {false, true}) {
    SCOPED_TRACE(file ? "layout without instance 2" : "no layout");
    if (file) {
      ASSERT_TRUE(write(std::string(uLoadingIconGUI::LAYOUT_PATH) + ".gui", skipLayout(false).build()));
    }
    mPrinted.clear();
    uLoadingIconGUI* icon = make();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->mpInstLoad, nullptr);
    EXPECT_NE(mPrinted.find("uAppGUI::getInstance() cGUIInstAnimation is null.\nid=2\n"), std::string::npos);
    icon->requestShow(false);
    ticks(3);
    EXPECT_EQ(icon->getState(), uLoadingIconGUI::STATE_SHOWING);
    icon->requestHide(uLoadingIconGUI::HIDE_LATER);
    ticks(10);
    EXPECT_EQ(icon->getState(), uLoadingIconGUI::STATE_HIDDEN);
    EXPECT_FALSE(icon->isNowLoading());
    EXPECT_FALSE(icon->isIconVisible());
    mpUnits->deleteCommonGUI();
    tick();
  }
}

}  // namespace
