// The court demos on their timelines: the testimony demo's wait ends with
// the timeline's event 0, a timeline that does not load ends the waits at
// once and one without the event at its end, the guilty demo keeps its last
// picture unless asked to detach, the not-guilty demo's events drive the
// stream effect, the court entrance waits for the fade and shows the sign by
// kind and background, the moot entrance starts from its properties, the
// retry demo's wait lasts its timeline.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/framework/rScheduler.h"
#include "game/court/uCourtInDemoGUI.h"
#include "game/court/uGuiltyDemoGUI.h"
#include "game/court/uNotGuiltyDemoGUI.h"
#include "game/court/uRetryDemoGUI.h"
#include "game/court/uTestimonyDemoGUI.h"
#include "game/framework/uFader.h"
#include "tests/game/court/CourtGuiFixture.h"
#include "tests/support/KxSoundCalls.h"

namespace {

using Event = CourtDemoFiles::TimelineEvent;

class CourtDemoTest : public kxtest::CourtGuiFixture {
 protected:
  std::vector<Case> makeCases() override {
    return {
        {"testimony demo", 195, {}, nullptr, GOES_ON, nullptr},
        {"court entrance", 197, {1}, nullptr, GOES_ON, nullptr},
        {"court entrance's end", 198, {}, nullptr, GOES_ON, nullptr},
        {"not guilty", 201, {}, nullptr, GOES_ON, nullptr},
        {"not guilty's end", 202, {}, nullptr, GOES_ON, nullptr},
        {"retry demo", 203, {}, nullptr, GOES_ON, nullptr},
        {"retry demo's end", 204, {}, nullptr, GOES_ON, nullptr},
    };
  }
  // The frames a case took until it ran on.
  u32 framesOf(const std::string& what, u32 limit = 200) {
    scenario->mReg[3] = 0;
    EXPECT_TRUE(player->setScript(0, 0, caseLabel(what), false));
    for (u32 i = 0; i < limit; ++i) {
      step();
      if (scenario->mReg[3] == u32(kEndMarker)) return i + 1;
    }
    ADD_FAILURE() << what << " never ran on";
    return limit;
  }
  uMasterFader* faderM() { return fade->mpMasterFader[0].get(); }
};

TEST_F(CourtDemoTest, TheTestimonyDemoWaitsForItsTimelinesEventZero) {
  if (!render) GTEST_SKIP();
  ASSERT_TRUE(writeTimeline("scene\\demo\\demo002_eng", 40, {{25, 0}}));
  resetStory();
  scene()->mLayoutNo = 0;
  const u32 frames = framesOf("testimony demo");
  EXPECT_GE(frames, 25u);
  EXPECT_LT(frames, 35u) << "the wait ends with event 0, before the timeline's end";
  const uTestimonyDemoGUI* demo = units->getTestimonyDemoGUI().get();
  ASSERT_NE(demo, nullptr);
  EXPECT_TRUE(demo->mFinished);
  EXPECT_TRUE(demo->isBusy()) << "the timeline still runs";
  EXPECT_EQ(demo->mpPlayer.get(), player.get());
  units->deleteTestimonyDemoGUI();
}

TEST_F(CourtDemoTest, ATimelineThatDoesNotLoadOrNeverRaisesItsEventEndsTheWaits) {
  if (!render) GTEST_SKIP();
  resetStory();
  scene()->mLayoutNo = 3;  // "scene\event\event9210\event9210_eng": not written
  EXPECT_LT(framesOf("testimony demo"), 6u);
  const uTestimonyDemoGUI* demo = units->getTestimonyDemoGUI().get();
  ASSERT_NE(demo, nullptr);
  EXPECT_FALSE(demo->hasTimeline());
  EXPECT_FALSE(demo->isBusy());
  units->deleteTestimonyDemoGUI();
  scene()->mLayoutNo = 0;
  // A timeline without event 0 ends the wait at its end.
  ASSERT_TRUE(writeTimeline("scene\\demo\\demo002_eng", 12, {}));
  const u32 frames = framesOf("testimony demo");
  EXPECT_GE(frames, 10u);
  EXPECT_LE(frames, 15u);
  EXPECT_FALSE(units->getTestimonyDemoGUI()->mFinished);
  units->deleteTestimonyDemoGUI();
  EXPECT_LE(framesOf("retry demo"), 2u);
  EXPECT_LE(framesOf("retry demo's end"), 4u);
}

TEST_F(CourtDemoTest, TheGuiltyDemoKeepsItsLastPictureUnlessAskedToDetach) {
  if (!render) GTEST_SKIP();
  ASSERT_TRUE(writeTimeline("scene\\demo\\demo004_eng", 10, {}));
  units->createGuiltyDemoGUI();
  uGuiltyDemoGUI* demo = units->getGuiltyDemoGUI().get();
  for (bool detach : {false, true}) {
    SCOPED_TRACE(detach);
    demo->request(detach);
    u32 frames = 0;
    while (demo->isBusy() && frames < 40) {
      step();
      ++frames;
    }
    EXPECT_GE(frames, 8u);
    EXPECT_LE(frames, 12u);
    EXPECT_EQ(demo->hasTimeline(), !detach) << "the last picture stays until stop";
  }
  demo->request(false);
  step();
  demo->stop();
  EXPECT_FALSE(demo->hasTimeline());
  EXPECT_FALSE(demo->isBusy());
  units->deleteGuiltyDemoGUI();
}

TEST_F(CourtDemoTest, TheNotGuiltyDemosEventsStartAndFadeTheStreamEffect) {
  if (!render) GTEST_SKIP();
  ASSERT_TRUE(writeTimeline("scene\\demo\\demo005_eng", 20, {{3, 0}, {12, 1}}));
  resetStory();
  scene()->mLayoutNo = 0;
  kxtest::soundCalls(sound).clear();
  EXPECT_LE(framesOf("not guilty"), 2u);
  const uNotGuiltyDemoGUI* demo = units->getNotGuiltyDemoGUI().get();
  ASSERT_NE(demo, nullptr);
  EXPECT_EQ(demo->mVariant, 0);
  EXPECT_GE(framesOf("not guilty's end"), 15u);
  EXPECT_EQ(units->getNotGuiltyDemoGUI().get(), nullptr) << "the hub deleted it";
  steps(2);  // a killed unit goes in the next frame
  std::vector<std::string> stream;
  for (const kxtest::SoundCall& c : kxtest::soundCalls(sound).calls()) {
    const bool play = !std::strcmp(c.op, "playStream"), stop = !std::strncmp(c.op, "stopStream", 10);
    if ((!play && !stop) || c.args[0] != 1) continue;
    stream.push_back(std::string(c.op) + " " + std::to_string(c.args[1]) + (stop ? " " + std::to_string(c.args[2]) : ""));
  }
  // Event 0, event 1, the end's fade, then the destructor's fade of the channel.
  const std::vector<std::string> want = {"playStream 12", "stopStreamFade 12 2000", "stopStreamFade 12 2000",
                                         "stopStreamFadeOrAll -1 2000"};
  EXPECT_EQ(stream, want);
}

// The entrance's timeline waits for the fade of the main display, its event
// 0 shows the sign by kind and background, and the demo goes when the sign
// has played.
TEST_F(CourtDemoTest, TheCourtEntranceWaitsForTheFadeThenShowsTheSignOfItsKind) {
  if (!render) GTEST_SKIP();
  struct Row {
    s32 layout;
    const char* timeline;
    s32 sign;
  } rows[] = {{0, "scene\\demo\\demo003", 1000001}, {4, "scene\\demo\\demo013", 1000004}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.timeline);
    ASSERT_TRUE(writeTimeline(r.timeline, 12, {{3, 0}}));
    resetStory();
    scene()->mLayoutNo = r.layout;
    faderM()->request(KxColor(0, 0, 0, 255), 1.0f, 0.0f, 10.0f);
    EXPECT_LE(framesOf("court entrance"), 2u);
    uCourtInDemoGUI* demo = static_cast<uCourtInDemoGUI*>(units->getSlot(sAppUnit::SLOT_CourtInDemoGUI));
    ASSERT_NE(demo, nullptr);
    ASSERT_NE(demo->mpInstAnim, nullptr);
    u32 held = 0;
    while (faderM()->isBusy() && held < 30) {
      EXPECT_EQ(demo->getScheduler()->getFrame(), 0u) << "held while the fade runs";
      step();
      ++held;
    }
    EXPECT_GE(held, 8u);
    s32 sign = -1;
    u32 frames = 0;
    while (units->isExistCourtInDemoGUI() && frames < 60) {
      if (demo->mpInstAnim->isPlay()) sign = demo->mpInstAnim->getSequenceId();
      step();
      ++frames;
    }
    EXPECT_EQ(sign, r.sign);
    EXPECT_GE(frames, 3u + kSignFrames);
    EXPECT_FALSE(units->isExistCourtInDemoGUI()) << "the demo kills itself";
    EXPECT_LT(framesOf("court entrance's end"), 4u);
    EXPECT_EQ(scenario->mCourtInFlag, 0);
  }
  scene()->mLayoutNo = 0;
}

// Nothing in the story starts the moot entrance: data makes it by class
// name and starts it through its player and step properties.
TEST_F(CourtDemoTest, TheMootEntranceStartsFromItsProperties) {
  if (!render) GTEST_SKIP();
  ASSERT_TRUE(writeTimeline("scene\\demo\\moot", 12, {{3, 0}}));
  const KxDTI* type = KxDTI::findByName("uMootCourtInDemoGUI");
  ASSERT_NE(type, nullptr);
  auto* demo = kxCast<uMootCourtInDemoGUI>(type->newInstance());
  ASSERT_NE(demo, nullptr);
  ASSERT_TRUE(units->addUnit(demo, sAppUnit::LINE_GUI, sAppUnit::MASK_GUI));
  cUnitRef<uMootCourtInDemoGUI> ref(demo);
  step();
  ASSERT_NE(demo->mpInstAnim, nullptr);

  auto* player = new uScheduler;
  ASSERT_TRUE(units->addUnit(player, sAppUnit::LINE_SCHEDULER, 0));
  auto* timeline = kxCast<rScheduler>(
      sResource::get()->requestResource(&rScheduler::DTI, "scene\\demo\\moot", sResource::REQUEST_NOW));
  ASSERT_NE(timeline, nullptr);
  player->setScheduler(timeline);
  timeline->release();
  player->setPause(false);
  player->mLoop = false;
  player->move();  // makes the timeline's scene control

  KxPropertyList props;
  demo->registerProperties(&props);
  ASSERT_NE(props.findProperty("mpScheduler"), nullptr);
  props.findProperty("mpScheduler")->setClass(player);
  props.findProperty("mRno")->setU32(1);
  EXPECT_EQ(demo->getScheduler(), player);
  s32 sign = -1;
  for (u32 i = 0; i < 60 && ref.get(); ++i) {
    if (demo->mpInstAnim->isPlay()) sign = demo->mpInstAnim->getSequenceId();
    step();
  }
  EXPECT_EQ(sign, 1000000);
  EXPECT_EQ(ref.get(), nullptr) << "the demo kills itself";
}

TEST_F(CourtDemoTest, TheRetryWaitLastsTheRetryTimeline) {
  if (!render) GTEST_SKIP();
  ASSERT_TRUE(writeTimeline("scene\\demo\\demo006", 15, {}));
  resetStory();
  scene()->mLayoutNo = 0;
  EXPECT_LE(framesOf("retry demo"), 2u);
  EXPECT_TRUE(units->getRetryDemoGUI()->isBusy());
  const u32 frames = framesOf("retry demo's end");
  EXPECT_GE(frames, 12u);
  EXPECT_LE(frames, 18u);
  EXPECT_FALSE(units->getRetryDemoGUI()->hasTimeline());
}

}  // namespace
