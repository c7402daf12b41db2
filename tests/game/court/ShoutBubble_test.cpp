// The shout bubble through the script's shout command: the look by kind,
// filter and language, the big-face look, the flash and the backlog record;
// kinds outside 0-9 and requests before the first pass do nothing; the
// shout ends with its animation.
#include <gtest/gtest.h>

#include "game/character/uAppLayout.h"
#include "game/court/uObjectionGUI.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/uFlashEffect.h"
#include "engine/model/uMotionCamera.h"
#include "game/script/uBackLogGUI.h"
#include "tests/game/court/CourtGuiFixture.h"

namespace {

// Each test drives the bubble either by running a script case built in makeCases or by calling
// request directly, then reads the result off four places: the bubble's counters, its instance's
// sequence, the flash's step and the backlog. Those units live on from one request to the next
// inside a test, so a test notes the counts first, clears the flash and steps past the previous
// shout before it judges a new one.
class ShoutBubbleTest : public kxtest::CourtGuiFixture {
 protected:
  std::vector<Case> makeCases() override {
    // The names are the keys the tests hand to caseLabel. Kinds 10 and -1 sit just outside either
    // end of 0-9, and all three cases expect the script to go on, so a refused kind must not stall
    // it.
    return {
        {"shout", 190, {2, 10}, nullptr, GOES_ON, nullptr},
        {"shout of kind 10", 190, {10, 10}, nullptr, GOES_ON, nullptr},
        {"shout of kind -1", 190, {-1, 10}, nullptr, GOES_ON, nullptr},
    };
  }
  uObjectionGUI* bubble() { return units->getObjectionGUI().get(); }
  uBackLogGUI* backlog() { return units->getBackLogGUI().get(); }
  uFlashEffect* flash() { return effect ? effect->mpFlashEffect[0].get() : nullptr; }
  // Forces the flash idle, so that a later isFlashing can only be the work of the request under
  // test.
  void resetFlash() {
    if (uFlashEffect* f = flash()) f->mRno = uFlashEffect::RNO_IDLE;
  }
  bool isFlashing() {
    const uFlashEffect* f = flash();
    return f && f->mRno != uFlashEffect::RNO_IDLE;
  }
  // -1 stands for no bubble or no instance; no expected sequence is negative, so it can't pass for
  // a look.
  s32 bubbleSequence() {
    const uObjectionGUI* o = bubble();
    return o && o->mpInstBubble ? o->mpInstBubble->getSequenceId() : -1;
  }
  void setLanguage(u32 id) { gui->setLanguageIdForProperty(id, 0); }
  void setFilter(u32 preset) {
    if (uAppColorCorrectFilter* f = filters->getColorCorrectFilter(0)) f->setType(preset);
  }
};

TEST_F(ShoutBubbleTest, TheShoutCommandPlaysTheKindsLookFlashesAndLogsItsLabel) {
  if (!render) GTEST_SKIP();
  ASSERT_NE(bubble()->mpInstBubble, nullptr) << "the bubble took instance 4 on its first pass";
  resetStory();
  // The count before the shout is also the slot its record will take: with 3 records held, the new
  // one is read at getInfo(3) and the count becomes 4.
  const u32 logs = backlog()->mLogNum;
  EXPECT_EQ(runLabel(caseLabel("shout")), GOES_ON);
  EXPECT_EQ(bubble()->mSequence, 1000001);
  EXPECT_EQ(bubbleSequence(), 1000001);
  ASSERT_EQ(backlog()->mLogNum, logs + 1);
  const auto& info = backlog()->getInfo(logs);
  EXPECT_EQ(info.scriptType, uObjectionGUI::BACKLOG_SCRIPT_TYPE);
  EXPECT_EQ(info.labelNo, 1u);
  EXPECT_EQ(info.nameTag, 10);
}

TEST_F(ShoutBubbleTest, AKindOutsideTheTableIsIgnored) {
  if (!render) GTEST_SKIP();
  for (const char* c : {"shout of kind 10", "shout of kind -1"}) {
    SCOPED_TRACE(c);
    resetStory();
    // Lets any earlier shout run out, since isPlaying below must be false because of the refused
    // kind alone.
    steps(2 * kBubbleFrames);
    const u32 logs = backlog()->mLogNum, requests = bubble()->mRequestCount;
    resetFlash();
    EXPECT_EQ(runLabel(caseLabel(c)), GOES_ON);
    EXPECT_EQ(bubble()->mRequestCount, requests);
    EXPECT_FALSE(bubble()->isPlaying());
    EXPECT_EQ(backlog()->mLogNum, logs);
    EXPECT_FALSE(isFlashing()) << "no flash";
  }
}

// The look by kind under the filter preset and the language; every kind's
// label on the way.
TEST_F(ShoutBubbleTest, TheLookFollowsTheKindTheFilterAndTheLanguage) {
  if (!render) GTEST_SKIP();
  // The rows fit this pattern: filters 1 and 2 give 1000006 + kind for kinds 0-6, other filters 1
  // for kind 0 and 999999 + kind above it. Kinds 7-9 start at 1000021, 1000024 and 1000027, plus
  // one for filter 1 or 2 and one for language 0: kind 9, filter 2, language 0 gives 1000029. The
  // label is kind - 1, with kinds 0 and 1 sharing 0.
  struct Row {
    s32 kind;
    u32 preset;
    u32 language;
    s32 sequence;
    u32 label;
  } rows[] = {
      {0, 0, 0, 1, 0},        {1, 0, 1, 1000000, 0}, {2, 3, 0, 1000001, 1}, {6, 4, 1, 1000005, 5},
      {0, 1, 0, 1000006, 0},  {3, 2, 1, 1000009, 2}, {7, 0, 0, 1000022, 6}, {7, 0, 1, 1000021, 6},
      {7, 1, 0, 1000023, 6},  {7, 2, 1, 1000022, 6}, {8, 0, 0, 1000025, 7}, {8, 2, 0, 1000026, 7},
      {9, 0, 1, 1000027, 8},  {9, 1, 1, 1000028, 8}, {9, 2, 0, 1000029, 8},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "kind " << r.kind << " filter " << r.preset << " language " << r.language);
    setFilter(r.preset);
    setLanguage(r.language);
    const u32 logs = backlog()->mLogNum;
    bubble()->request(r.kind, 3);
    EXPECT_TRUE(bubble()->isPlaying());
    EXPECT_EQ(bubbleSequence(), r.sequence);
    ASSERT_EQ(backlog()->mLogNum, logs + 1);
    EXPECT_EQ(backlog()->getInfo(logs).labelNo, r.label);
    // The shout must be over before the next row; two frames of slack match the longest run
    // AShoutPlaysUntilTheBubblesAnimationEnds accepts.
    steps(kBubbleFrames + 2);
  }
  setFilter(0);
  setLanguage(1);
}

TEST_F(ShoutBubbleTest, OnABigFaceCameraEveryKindShowsTheBigFaceLook) {
  if (!render) GTEST_SKIP();
  auto* layout = new uAppLayout;
  ASSERT_TRUE(units->addUnit(layout, sAppUnit::LINE_LAYOUT, 0));
  auto* camera = new uMotionCamera;
  ASSERT_TRUE(units->addUnit(camera, sAppUnit::LINE_CAMERA, 0));
  layout->mpCamera = camera;
  layout->mCameraIndex = 48;
  scene()->setLayout(layout);
  for (u32 language : {0u, 1u}) {
    setLanguage(language);
    // Kinds from both ends and the middle of the range must give the same sequence; only the
    // language changes it.
    for (s32 kind : {0, 5, 9}) {
      bubble()->request(kind, 0);
      EXPECT_EQ(bubbleSequence(), language == 0 ? 1000014 : 1000013) << kind;
      steps(kBubbleFrames + 2);
    }
  }
  setLanguage(1);
  // The scene lets go of the layout before it is killed, so it doesn't keep pointing at a dying
  // unit.
  scene()->setLayout(nullptr);
  layout->kill();
  camera->kill();
  step();
}

TEST_F(ShoutBubbleTest, AShoutPlaysUntilTheBubblesAnimationEnds) {
  if (!render) GTEST_SKIP();
  resetFlash();
  bubble()->request(4, 0);
  EXPECT_TRUE(isFlashing()) << "the flash starts";
  EXPECT_TRUE(bubble()->getTrans());
  EXPECT_EQ(bubble()->getPriority(), uObjectionGUI::PRIORITY);
  EXPECT_EQ(bubble()->mpInstFrame->getDrawPass(), 2u);
  EXPECT_EQ(bubble()->mpInstFrame->getDepthState(), 1u);
  u32 frames = 0;
  // The cap ends the loop even if the animation never does; the bounds below then judge the count.
  while (bubble()->isPlaying() && frames < 60) {
    step();
    ++frames;
  }
  EXPECT_GE(frames, kBubbleFrames - 1);
  EXPECT_LE(frames, kBubbleFrames + 2);
  EXPECT_FALSE(bubble()->getTrans());
  EXPECT_FALSE(bubble()->isMove());
}

// A fresh bubble before its first pass knows no instance: a request then
// plays nothing, flashes nothing and logs nothing.
TEST_F(ShoutBubbleTest, ARequestBeforeTheFirstPassDoesNothing) {
  if (!render) GTEST_SKIP();
  units->deleteObjectionGUI();
  // A pass between delete and create separates the old bubble from the new one; none may follow
  // the create, or the bubble would already have its instance.
  step();
  units->createObjectionGUI();
  const u32 logs = backlog()->mLogNum;
  resetFlash();
  bubble()->request(2, 1);
  EXPECT_FALSE(bubble()->isPlaying());
  EXPECT_EQ(bubble()->mRequestCount, 0u);
  EXPECT_EQ(backlog()->mLogNum, logs);
  EXPECT_FALSE(isFlashing());
  // One pass is enough: the same request that was dropped above now plays.
  step();
  bubble()->request(2, 1);
  EXPECT_TRUE(bubble()->isPlaying());
}

}  // namespace
