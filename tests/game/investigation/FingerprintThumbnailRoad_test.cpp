// The fingerprint collation's cards in the real main system on Mesa with the
// bundle's thumbnail layout: their names and looks, the steps setEnabled
// starts and the second pass ends, and the touch routine by step with
// touches put in through the headless view.
#include <gtest/gtest.h>

#include <string>

#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppUnit.h"
#include "game/investigation/uFingerprintThumbnail.h"
#include "tests/support/KxSoundCalls.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using Card = uFingerprintThumbnail;

// Every test starts from a fresh harness with its own set of cards, added to the real unit system
// and left at rest, so no test depends on the state another one leaves behind.
class FingerprintThumbnailRoad : public ::testing::Test {
 protected:
  // Without an EGL context the skip also keeps the test body from running, so no test reads the
  // null card pointers.
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles({"UI/8_evi/evidence.gui", "system/texture/NullWhite.tex"}));
    ASSERT_TRUE(h.start());
    h.onGame([this] {
      sAppFade::get()->fadeInAll(1);
      for (u32 i = 0; i < Card::CARD_NUM; ++i) {
        // The x positions step by 170 from 180, so card 0 is at 180 and card 2, the large one, at
        // 520. The third argument is true for a small card.
        auto* c = new Card(KxVector2(180.0f + 170.0f * f32(i), 320.0f), s32(i), i != Card::LARGE_CARD,
                           KxVector2(1.5f, 1.5f));
        ASSERT_TRUE(sAppUnit::get()->addUnit(c, sAppUnit::LINE_GUI_01, 0));
        cards[i] = c;
      }
    });
    h.frames(3);
  }
  // A card without a thumbnail instance reads as -1 here instead of dereferencing null.
  static s32 look(const Card* c) {
    return c->mpInstThumbnail ? c->mpInstThumbnail->getSequenceId() : -1;
  }
  // Where a touch lands on card i's touch area.
  std::array<f32, 2> on(u32 i) {
    // The point comes from the card's own hit test, so the tests hold no screen coordinates. A
    // negative x means no such point, which callers check before touching.
    return h.pointWhere([&](KxPoint p) {
      return cards[i]->isHitInstanceObject(cards[i]->mpInstThumbnail, Card::HIT_OBJECT, p);
    });
  }
  // Counts the matching calls and then empties the log, so each call reports only what came after
  // the one before. The harness log does not outlast a frame, so read it right after the step that
  // makes the sound.
  u32 selectSounds() {
    u32 n = 0;
    for (const kxtest::SoundCall& c : kxtest::soundCalls(sAppSound::get()).calls())
      n += std::string(c.op) == "playSe" && c.args[0] == 0 && c.args[1] == 0;
    kxtest::soundCalls(sAppSound::get()).clear();
    return n;
  }

  ScenarioHarness h;
  // Filled in SetUp with units handed to sAppUnit; the fixture does not delete them itself.
  Card* cards[Card::CARD_NUM] = {};
};

TEST_F(FingerprintThumbnailRoad, NamesLooksAndTheSetUpCards) {
  h.onGame([this] {
    for (u32 i = 0; i < Card::CARD_NUM; ++i) {
      SCOPED_TRACE(i);
      const Card* c = cards[i];
      EXPECT_EQ(std::string(c->getName()), "evidence[" + std::to_string(i) + "]");
      ASSERT_NE(c->mpInstThumbnail, nullptr);
      EXPECT_NE(c->mpObjNull, nullptr);
      EXPECT_EQ(c->isSmall(), i == Card::LARGE_CARD ? 0 : 1);
      EXPECT_EQ(look(c), i == Card::LARGE_CARD ? Card::LOOK_LARGE : Card::LOOK_SMALL);
      // Exact comparison works because these positions are whole numbers, which f32 holds without
      // rounding.
      EXPECT_EQ(c->mpInstThumbnail->getPositionX(), 180.0f + 170.0f * f32(i));
      // Only the large card takes the scale.
      EXPECT_EQ(c->mpInstThumbnail->getScaleX(), i == Card::LARGE_CARD ? 1.5f : 1.0f);
      const auto* t = Card::getObject<cGUIObjTexture>(c->mpInstThumbnail, Card::PICTURE_OBJECT);
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->getTextureId(), Card::SLOT[i]);
    }
    EXPECT_EQ(std::string(cards[3]->getName()), "evidence[3]");
  });
  // The order matters: the cards already start with the normal looks, so the second row proves
  // something only because the first has highlighted them.
  const struct {
    const char* name;
    bool on;
    s32 small, large;
  } highlights[] = {{"highlighted", true, Card::LOOK_HIGHLIGHT_SMALL, Card::LOOK_HIGHLIGHT_LARGE},
                    {"normal", false, Card::LOOK_SMALL, Card::LOOK_LARGE}};
  for (const auto& c : highlights) {
    SCOPED_TRACE(c.name);
    h.onGame([&] {
      for (u32 i = 0; i < Card::CARD_NUM; ++i) {
        cards[i]->setHighlight(c.on);
        EXPECT_EQ(look(cards[i]), i == Card::LARGE_CARD ? c.large : c.small) << i;
      }
    });
  }
}

TEST_F(FingerprintThumbnailRoad, SetEnabledStartsTheStepsTheSecondPassEnds) {
  // The fields look and step are expected straight after setEnabled, those named end after the
  // frames that follow. The marked look therefore lasts only through the opening step, and the
  // large card keeps its step while its look and visibility change.
  const struct {
    const char* name;
    u32 card;
    bool enabled, marked;
    s32 look;
    u32 step, endStep;
    s32 endLook;
    bool shown;
  } cases[] = {
      {"an enabled small card waits", 0, true, false, Card::LOOK_SMALL, Card::STEP_OPENING, Card::STEP_WAITING,
       Card::LOOK_WAITING, true},
      {"a marked small card", 1, true, true, Card::LOOK_MARKED, Card::STEP_OPENING, Card::STEP_WAITING,
       Card::LOOK_WAITING, true},
      {"a disabled small card goes idle", 3, false, false, Card::LOOK_SMALL, Card::STEP_OPENING, Card::STEP_IDLE,
       Card::LOOK_SMALL, true},
      {"the large card is hidden, then shown", 2, false, false, Card::LOOK_LARGE, Card::STEP_LARGE, Card::STEP_LARGE,
       Card::LOOK_LARGE_SHOWN, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    h.onGame([&] {
      Card* card = cards[c.card];
      // Hiding the card first shows who makes it visible: setEnabled itself for a small card, a
      // later frame for the large one.
      card->setShown(false);
      card->setEnabled(c.enabled, c.marked);
      EXPECT_EQ(card->mIsEnabled, c.enabled);
      EXPECT_EQ(card->getStep(), c.step);
      EXPECT_EQ(look(card), c.look);
      EXPECT_EQ(card->isShown(), c.card != Card::LARGE_CARD);
    });
    h.frames(6);
    h.onGame([&] {
      EXPECT_EQ(cards[c.card]->getStep(), c.endStep);
      EXPECT_EQ(look(cards[c.card]), c.endLook);
      EXPECT_EQ(cards[c.card]->isShown(), c.shown);
    });
  }
}

// The parts build on each other: card 0 goes from idle to touched, is enabled into waiting, and
// then goes through pressed back to waiting twice, once by a tap and once by a drag.
TEST_F(FingerprintThumbnailRoad, TheTouchRoutineByStep) {
  const std::array<f32, 2> small = on(0), large = on(Card::LARGE_CARD);
  ASSERT_GE(small[0], 0.0f);
  ASSERT_GE(large[0], 0.0f);
  // The count is dropped; the call only empties the log so that earlier sounds are not counted
  // below.
  selectSounds();
  // A touch that begins on a small idle card taps at once; on the large one never.
  h.touchBegan(large);
  h.frame();
  h.onGame([this] {
    // No card has been enabled yet, so both touched cards are idle and only their size explains
    // the different answers.
    EXPECT_FALSE(cards[Card::LARGE_CARD]->checkTouch());
    EXPECT_EQ(cards[Card::LARGE_CARD]->getStep(), Card::STEP_IDLE);
  });
  h.touchEnded(large);
  h.frames(2);
  h.touchBegan(small);
  h.frame();
  h.onGame([this] {
    Card* c = cards[0];
    EXPECT_TRUE(c->checkTouch());
    EXPECT_EQ(c->getStep(), Card::STEP_TOUCHED);
    EXPECT_EQ(look(c), Card::LOOK_TOUCHED);
    EXPECT_TRUE(c->mIsTouched);
    const cTouchBuffer* t = sAppTouch::getCurrentBuffer();
    // The card stores the touch cut to whole units, so 123.7 would be kept as 123.
    EXPECT_EQ(c->mTouchPos[0], f32(s32(t->mCurrent.x)));
    // Held on the card: nothing more.
    EXPECT_FALSE(c->checkTouch());
    EXPECT_EQ(c->getStep(), Card::STEP_TOUCHED);
  });
  h.touchEnded(small);
  h.frames(2);
  // Released in step 6: the select sound, still step 6 and touched.
  h.onGame([this] {
    Card* c = cards[0];
    // The tap was already reported when the touch began, so the release must not report it again.
    EXPECT_FALSE(c->checkTouch());
    EXPECT_EQ(c->getStep(), Card::STEP_TOUCHED);
    EXPECT_TRUE(c->mIsTouched);
  });
  EXPECT_EQ(selectSounds(), 1u);
  // A waiting card: pressed, then a tap on the release with the sound.
  h.onGame([this] { cards[0]->setEnabled(true); });
  h.frames(6);
  h.onGame([this] { ASSERT_EQ(cards[0]->getStep(), Card::STEP_WAITING); });
  h.touchBegan(small);
  h.frame();
  h.onGame([this] {
    EXPECT_FALSE(cards[0]->checkTouch());
    EXPECT_EQ(cards[0]->getStep(), Card::STEP_PRESSED);
    EXPECT_EQ(look(cards[0]), Card::LOOK_TOUCHED);
  });
  h.touchEnded(small);
  h.frames(2);
  h.onGame([this] {
    // Unlike the idle card, a waiting card reports its tap on the release.
    EXPECT_TRUE(cards[0]->checkTouch());
    EXPECT_EQ(cards[0]->getStep(), Card::STEP_WAITING);
    EXPECT_FALSE(cards[0]->mIsTouched);
    EXPECT_EQ(look(cards[0]), Card::LOOK_WAITING);
  });
  EXPECT_EQ(selectSounds(), 1u);
  // A press dragged off the card goes back to waiting without a tap.
  h.touchBegan(small);
  h.frame();
  h.onGame([this] { EXPECT_FALSE(cards[0]->checkTouch()); });
  // The touch stays down and moves to the large card's point, which lies off card 0.
  h.touchMoved(large);
  h.frame();
  h.onGame([this] {
    EXPECT_FALSE(cards[0]->checkTouch());
    EXPECT_EQ(cards[0]->getStep(), Card::STEP_WAITING);
  });
  h.touchEnded(large);
  h.frames(2);
  EXPECT_EQ(selectSounds(), 0u);
}

}  // namespace
