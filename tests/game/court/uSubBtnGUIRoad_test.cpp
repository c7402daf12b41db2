// The sub button in the real main system, headless, over the bundle's
// button-bar layout: it appears, waits and is decided by a touch or its pad
// button, unless its own decision is switched off.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/court/uSubBtnGUI.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "tests/game/court/CourtHarnessSupport.h"
#include "tests/support/KxSoundCalls.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;

// Slot 3 of the layout: instance 21.
constexpr f32 kSlotX = 160, kSlotY = 440;

class SubButtonRoad : public ::testing::Test {
 protected:
  template <class F>
  auto read(F f) {
    return h.onGameValue(f);
  }
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles(kxtest::courtBarLayoutFiles()));
    ScenarioHarness::Options options;
    options.scenario = false;
    ASSERT_TRUE(h.start(options));
    main = h.getMain();
  }
  // A button of slot 3 with pad button 0, started and appeared.
  uSubBtnGUI* make(bool selfDecide) {
    uSubBtnGUI* b = read([&] {
      auto* button = new uSubBtnGUI;
      button->setConfig(3, "Apply", 0, 2);
      button->mPadButton = 0;
      button->mIsSelfDecide = selfDecide;
      if (!main->getUnit()->addUnit(button, sAppUnit::LINE_GUI_01, sAppUnit::MASK_GUI)) return (uSubBtnGUI*)nullptr;
      button->start(true);
      return button;
    });
    h.frames(12);
    h.onGame([&] { kxtest::soundCalls(main->getSound()).clear(); });
    return b;
  }
  void tap() {
    h.touchBegan(h.viewPointOf(kSlotX, kSlotY));
    h.frame();
    h.touchEnded(h.viewPointOf(kSlotX, kSlotY));
    h.frames(2);
  }
  u32 decideSounds() {
    return read([&] {
      u32 n = 0;
      for (const kxtest::SoundCall& c : kxtest::soundCalls(main->getSound()).calls())
        n += std::string(c.op) == "playSe" && c.args[0] == 0 && c.args[1] == 2;
      return n;
    });
  }

  ScenarioHarness h;
  sMobileSkeletonMain* main = nullptr;
};

TEST_F(SubButtonRoad, ATouchOrItsPadButtonDecidesIt) {
  struct Case {
    const char* name;
    bool touch;
  };
  for (const Case c : {Case{"touch", true}, Case{"pad", false}}) {
    SCOPED_TRACE(c.name);
    uSubBtnGUI* b = make(true);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(read([&] { return b->mpInst ? b->mpInst->getSequenceId() : -1; }), uSubBtnGUI::SEQ_NORMAL);
    if (c.touch) {
      tap();
    } else {
      h.pressPad(0);
      h.frames(2);
    }
    EXPECT_TRUE(read([&] { return b->mIsDecided; }));
    EXPECT_EQ(read([&] { return b->mpInst->getSequenceId(); }), uSubBtnGUI::SEQ_DECIDED);
    EXPECT_EQ(decideSounds(), 1u);
    h.onGame([&] { b->kill(); });
    h.frame();
  }
}

TEST_F(SubButtonRoad, WithoutItsOwnDecisionItOnlyAnswersTheTouch) {
  uSubBtnGUI* b = make(false);
  ASSERT_NE(b, nullptr);
  h.pressPad(0);
  h.frames(2);
  h.touchBegan(h.viewPointOf(kSlotX, kSlotY));
  h.frame();
  EXPECT_TRUE(read([&] { return b->isTouched(); }));
  h.touchEnded(h.viewPointOf(kSlotX, kSlotY));
  h.frames(2);
  EXPECT_FALSE(read([&] { return b->mIsDecided; }));
  EXPECT_EQ(decideSounds(), 0u);
  // A start while the wait routine runs changes nothing.
  h.onGame([&] { b->start(true); });
  h.frame();
  EXPECT_EQ(read([&] { return b->mpInst->getSequenceId(); }), uSubBtnGUI::SEQ_NORMAL);
  h.onGame([&] { b->decide(); });
  EXPECT_TRUE(read([&] { return b->mIsDecided; }));
  EXPECT_EQ(decideSounds(), 1u);
}

TEST_F(SubButtonRoad, ASlotTheLayoutLacksLeavesAnInertButton) {
  uSubBtnGUI* b = read([&] {
    auto* button = new uSubBtnGUI;
    button->setConfig(7, nullptr, 0, 2);
    main->getUnit()->addUnit(button, sAppUnit::LINE_GUI_01, sAppUnit::MASK_GUI);
    button->start(true);
    return button;
  });
  h.frames(4);
  EXPECT_EQ(read([&] { return b->mpInst; }), nullptr);
  EXPECT_TRUE(read([&] { return b->isAnimationEnd(); }));
  tap();
  EXPECT_FALSE(read([&] { return b->mIsDecided || b->isTouched(); }));
}

// The caption is the button's own: its user may free the text before the
// set-up shows it (asan watches the read). Null stays null: the set-up
// clears the object's text.
TEST_F(SubButtonRoad, TheCaptionIsCopiedAndNullClearsIt) {
  struct Case {
    const char* caption;
  } cases[] = {{"Apply"}, {""}, {nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption ? c.caption : "null");
    uSubBtnGUI* b = read([&] {
      auto* button = new uSubBtnGUI;
      char* own = nullptr;
      if (c.caption) {
        own = new char[std::strlen(c.caption) + 1];
        std::strcpy(own, c.caption);
      }
      button->setConfig(3, own, 0, 2);
      delete[] own;
      main->getUnit()->addUnit(button, sAppUnit::LINE_GUI_01, sAppUnit::MASK_GUI);
      return button;
    });
    h.frames(2);
    ASSERT_NE(read([&] { return b->mpObjMess; }), nullptr);
    EXPECT_EQ(read([&] { return b->mpText ? std::string(b->mpText) : std::string("null"); }),
              std::string(c.caption ? c.caption : "null"));
    h.onGame([&] { b->kill(); });
    h.frames(1);
  }
}

// A caption longer than the button keeps ends before a character cut in two.
TEST_F(SubButtonRoad, ALongCaptionEndsOnAWholeCharacter) {
  std::string text(uSubBtnGUI::CAPTION_SIZE - 2, 'a');
  text += "\xc3\xa9\xc3\xa9";  // two-byte characters across the end
  const std::string shown = read([&] {
    uSubBtnGUI button;
    button.setConfig(3, text.c_str(), 0, 2);
    std::string kept(button.mpText);
    // Its own caption again, and a part of it.
    button.setConfig(3, button.mpText, 0, 2);
    kept += std::string("|") + button.mpText;
    button.setConfig(3, button.mpText + 250, 0, 2);
    return kept + "|" + button.mpText;
  });
  const std::string whole(uSubBtnGUI::CAPTION_SIZE - 2, 'a');
  EXPECT_EQ(shown, whole + "|" + whole + "|" + std::string(4, 'a'));
}

// A start while the appear routine runs leaves it appearing.
TEST_F(SubButtonRoad, AStartWhileAppearingChangesNothing) {
  uSubBtnGUI* b = read([&] {
    auto* button = new uSubBtnGUI;
    button->setConfig(3, "Apply", 0, 2);
    main->getUnit()->addUnit(button, sAppUnit::LINE_GUI_01, sAppUnit::MASK_GUI);
    button->start(true);
    return button;
  });
  h.frames(2);
  ASSERT_EQ(read([&] { return b->mpInst ? b->mpInst->getSequenceId() : -1; }), uSubBtnGUI::SEQ_APPEAR);
  const u32 rno = read([&] { return b->mRno; });
  h.onGame([&] { b->start(false); });
  EXPECT_EQ(read([&] { return b->mRno; }), rno);
  h.frame();
  EXPECT_EQ(read([&] { return b->mpInst->getSequenceId(); }), uSubBtnGUI::SEQ_APPEAR);
}

}  // namespace
