// Message instances and typed text instances: typing at the speed with the
// remainder kept, pauses, stays and pages by their events, the end reported
// once, the reports reaching the unit; the flow's typing condition reading a
// text instance of the unit's tree; a 2D and a 3D hit test of the box.
#include "engine/gui/cGUIInstText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/gui/uGUI.h"
#include "tests/engine/gui/GUIResourceFixture.h"
#include "tests/engine/gui/TypedTextTestSupport.h"
#include "tests/support/KxTestGUIFont.h"
#include "tools/builders/KxGuiBuilder.h"

namespace {

using P = std::pair<u32, u32>;

class uGUIInstanceTyping : public uGUI {
 public:
  void onInstanceTypingStateChanged(cGUIInstText*, u32 state, u32 old) override { states.push_back({old, state}); }
  void onInstanceTypingCharacters(cGUIInstText*, s32 count) override { counts.push_back(count); }
  std::vector<P> states;
  std::vector<s32> counts;
};

class InstanceTextTest : public kxtest::TypedTextFixture<cGUIInstText, uGUIInstanceTyping> {
 protected:
  void SetUp() override {
    TypedTextFixture::SetUp();
    text.setTypingEvent(true);
  }
  void event(const char* name) {
    KxPropertyList list;
    text.registerEvents(&list);
    ASSERT_NE(list.findProperty(name), nullptr) << name;
    list.findProperty(name)->callEvent();
  }
};

TEST_F(InstanceTextTest, TypesAtItsSpeedAndKeepsTheRemainder) {
  text.setTypingSpeed(2.0f);
  set("abcdef");
  frames(1);
  EXPECT_EQ(text.getTypedCount(), 0);
  frames(1);
  EXPECT_EQ(text.getTypedCount(), 1);
  text.update(5.0f);  // 6 frames of elapsed time: two characters, one frame kept
  EXPECT_EQ(text.getTypedCount(), 3);
  EXPECT_FLOAT_EQ(text.getElapsed(), 1.0f);
  EXPECT_EQ(unit.counts, (std::vector<s32>{1, 2}));
  frames(8);
  EXPECT_EQ(text.getTypingState(), cGUIInstText::STATE_IDLE);
  frames(4);
  // The end is reported once.
  EXPECT_EQ(unit.states, (std::vector<P>{{0, 1}, {1, 0}}));
  EXPECT_EQ(text.getDrawEnd(), nullptr);
}

TEST_F(InstanceTextTest, TimeStayAndPageHoldTheTypingUntilTheirTimeOrEvent) {
  text.setTypingSpeed(1.0f);
  set("a<TIME 30>b<STAY>c<PAGE>d");
  frames(1);
  EXPECT_EQ(text.getTypingState(), cGUIInstText::STATE_TIME);
  frames(29);
  EXPECT_EQ(text.getTypingState(), cGUIInstText::STATE_TIME);
  frames(1);
  EXPECT_EQ(text.getTypingState(), cGUIInstText::STATE_TYPING);
  frames(2);
  EXPECT_EQ(text.getTypingState(), cGUIInstText::STATE_STAY);
  EXPECT_EQ(text.getTypedCount(), 2);
  event("StayCancel");
  frames(3);
  EXPECT_EQ(text.getTypingState(), cGUIInstText::STATE_PAGE);
  EXPECT_EQ(text.getTypedCount(), 3);
  // An early next-page request waits for the page end; this one is honoured at once.
  event("NextPage");
  frames(1);
  EXPECT_EQ(text.getTypingState(), cGUIInstText::STATE_TYPING);
  EXPECT_EQ(text.getTypedCount(), 0);
  frames(2);
  EXPECT_EQ(text.getTypedCount(), 1);
  EXPECT_EQ(unit.states, (std::vector<P>{{0, 1}, {1, 2}, {2, 1}, {1, 3}, {3, 1}, {1, 4}, {4, 1}, {1, 0}}));
}

TEST_F(InstanceTextTest, ADisplayTimeHidesTheInstanceAndANegativeOneIsNoWait) {
  text.setTypingSpeed(1.0f);
  set("a<DISP -5>");
  frames(2);
  EXPECT_FALSE(text.isVisible());
  EXPECT_EQ(text.getTypingState(), cGUIInstText::STATE_IDLE);
}

TEST_F(InstanceTextTest, HitTestsOfTheBoxIn2DAnd3D) {
  text.setSize(KxFloat2{{100.0f, 50.0f}});
  struct Case {
    f32 x, y, scale;
    bool hit;
  };
  const Case flat[] = {{50, 25, 1.0f, true}, {-9.9f, -4.9f, 1.2f, true}, {-10.1f, 25, 1.2f, false}, {50, -5.1f, 1.2f, false}};
  for (const Case& c : flat)
    EXPECT_EQ(text.hitTest(KxVector2(c.x, c.y), nullptr, nullptr, c.scale), c.hit) << c.x << "," << c.y;
  // In 3D the box runs down from the origin: y from -50 to 0.
  text.set3D(true);
  EXPECT_FALSE(text.hitTest(KxVector2(0, 0), nullptr, nullptr, 1.0f));
  const KxRay down{{50.0f, -25.0f, 10.0f}, {0.0f, 0.0f, -1.0f}}, beside{{50.0f, 25.0f, 10.0f}, {0.0f, 0.0f, -1.0f}};
  const KxRay along{{50.0f, -25.0f, 10.0f}, {1.0f, 0.0f, 0.0f}};
  EXPECT_TRUE(text.hitTest(KxVector2(0, 0), &down, nullptr, 1.0f));
  EXPECT_FALSE(text.hitTest(KxVector2(0, 0), &beside, nullptr, 1.0f));
  EXPECT_FALSE(text.hitTest(KxVector2(0, 0), &along, nullptr, 1.0f));
  text.setSize(KxFloat2{{0.0f, 0.0f}});
  EXPECT_FALSE(text.hitTest(KxVector2(0, 0), &down, nullptr, 1.0f));
}

// The flow's typing condition on the unit's text instance.
class TypingConditionTest : public kxtest::GUIResourceFixture {
 protected:
  void SetUp() override {
    GUIResourceFixture::SetUp();
    if (!render) return;
    gui = new sGUI();
    gui->setFont(&font, 0);
  }
  void TearDown() override {
    unit.reset();
    layout.reset();
    if (gui) gui->setFont(nullptr, 0);
    delete gui;
    GUIResourceFixture::TearDown();
  }
  kxtest::TestFont font;
  sGUI* gui = nullptr;
  std::unique_ptr<rGUI> layout;
  std::unique_ptr<uGUI> unit;
};

TEST_F(TypingConditionTest, ABranchReadsTheTypingStateOfATextInstance) {
  KxGuiBuilder b;
  b.instance(2, "top", "cGUIInstNull");
  b.instance(3, "text", "cGUIInstText", 0);
  b.instance(4, "plain", "cGUIInstNull", 0);
  // Typing (1) goes to 1; instance 4 is no text and passes, as does one the tree lacks.
  b.flow(1, "branch", nGUI::FLOW_BRANCH,
         b.flowBranch({{3, 1, {{1, 0, 3}}}, {3, 2, {{7, 0, 4}, {7, 1, 99}}}}));
  b.flow(2, "typing", nGUI::FLOW_LIST, b.flowList({}));
  b.flow(3, "other", nGUI::FLOW_LIST, b.flowList({}));
  b.setStartFlow(0);
  for (const bool typing : {true, false}) {
    SCOPED_TRACE(typing);
    layout = std::make_unique<rGUI>();
    ASSERT_TRUE(loadBytes(*layout, b.build()));
    unit = std::make_unique<uGUI>();
    unit->setResource(layout.get());
    auto* text = kxCast<cGUIInstText>(unit->getInstance(3));
    ASSERT_NE(text, nullptr);
    if (typing) text->setMessage("abc", 3);
    unit->setPlay(true);
    unit->updateAnimation(1.0f);
    ASSERT_NE(unit->getFlow(), nullptr);
    EXPECT_EQ(unit->getFlow()->mId, typing ? 2u : 3u);
    unit.reset();
  }
}

}  // namespace
