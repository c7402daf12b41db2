// The screen frame through the unit hub's common GUIs: its states, the part
// per layout class and variant with its design file, placement, sliding,
// the frame, title and caption texts from the message files, and the status
// (battery sequence and clock) from the device system.
#include <gtest/gtest.h>

#include <string>

#include "game/script/sScenario.h"
#include "tests/game/framework/CommonGUITestSupport.h"

// Runs the screen frame and its four parts on layouts and message files that the fixture writes. A
// call to setFrameType() makes the parts and starts a load, and the following frames take the
// frame through its states until the current part is shown and settled; start() wraps that
// sequence. The story, the camera layout and the device are shared inputs that tests overwrite
// before a start, a refresh or a frame. Results are read from the parts' instances, with the texts
// taken through a message object type that can be probed.
KX_DEFINE_DTI(cGUIObjMessageProbe, cGUIObjMessage, 0);

namespace {

using namespace commongui;
using Part = uScreenFrameGUI::uType;

std::string probeText(cGUIInstAnimation* instance, s32 id) {
  cGUIObjRoot* root = instance ? instance->getAnimationRoot() : nullptr;
  auto* probe = root ? kxCast<cGUIObjMessageProbe>(root->getObject(id)) : nullptr;
  return probe ? probe->mText : "<none>";
}
// A missing object counts as hidden, so a false result does not show that the object exists.
bool objectVisible(cGUIInstAnimation* instance, s32 id) {
  cGUIObjRoot* root = instance ? instance->getAnimationRoot() : nullptr;
  cGUIObject* o = root ? root->getObject(id) : nullptr;
  return o && o->isVisible();
}

class ScreenFrameTest : public CommonGUITest {
 protected:
  void SetUp() override {
    CommonGUITest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this check the
    // set-up would go on with a half-made fixture.
    if (HasFatalFailure()) return;
    // Three variants of three kinds cover all parts, since kind 4 uses the design file of kind 0.
    for (s32 variant = 0; variant < 3; ++variant)
      for (s32 kind : {0, 1, 2}) ASSERT_TRUE(write(std::string(uScreenFrameGUI::getDesignPath(variant, kind)) + ".gui", frameLayout(kind).build()));
    // Each file has its own prefix, so a shown text tells its source: "t25" is the Japanese title
    // file, "u33" the Japanese UI file, and capitals are the English ones.
    ASSERT_TRUE(write("msg\\title_jpn.gmd", messages("title", "t", 40)));
    ASSERT_TRUE(write("msg\\iOS_UI_jpn.gmd", messages("iOS_UI", "u", 40)));
    ASSERT_TRUE(write("msg\\title_eng.gmd", messages("title", "T", 40)));
    ASSERT_TRUE(write("msg\\iOS_UI_eng.gmd", messages("iOS_UI", "U", 40)));
    // Layout and story are set before the GUIs are made, so their first frame already sees known
    // values.
    setScreen(0, false);
    testStory().mScenarioNo = 1;  // variant 0
    mpUnits->createCommonGUI();
    frame();
    mpFrame = mpUnits->getScreenFrameGUI().get();
    ASSERT_NE(mpFrame, nullptr);
  }
  // A 640 x 1136 screen whose game picture is 640 x 1065 (or 1136 x 640
  // picture 1065 x 640 in the portrait layout).
  void setScreen(s32 layoutClass, bool portrait) {
    sAppCamera& l = testLayout();
    l.mLayoutClass = layoutClass;
    l.mPortrait = portrait;
    l.mScreenWidth = 640, l.mScreenHeight = 1136;
    l.mGameWidth = 640, l.mGameHeight = 1065;
    // 35 is half of the 71 pixels between 1136 and 1065, rounded down; it is also the x target
    // expected of kind 4.
    l.getViewport(2)->mRegion.top = 35;
  }
  // setFrameType and the frames until the frame runs and its part settled.
  void start(bool snap = true) {
    mpFrame->setFrameType(snap);
    // The limit of 40 frames turns a part that never settles into a failure instead of an endless
    // loop.
    for (int i = 0; i < 40 && !mpFrame->isSettled(); ++i) frame();
    ASSERT_TRUE(mpFrame->isSettled());
    frame();
  }
  // Kinds are 0, 1, 2 and 4, so they cannot index mpType directly and go through slotOfKind(). The
  // result is null once the part is gone.
  Part* part(s32 kind) { return mpFrame->mpType[uScreenFrameGUI::slotOfKind(kind)].get(); }

  uScreenFrameGUI* mpFrame = nullptr;
};

TEST_F(ScreenFrameTest, StatesRunFromSetFrameTypeAndMakeTheFourPartsOnTheNoPauseLine) {
  EXPECT_EQ(mpFrame->mRno, 0u);
  EXPECT_FALSE(mpFrame->isStarted());
  // The state and the four parts change inside this call, before any frame runs.
  mpFrame->setFrameType(true);
  EXPECT_EQ(mpFrame->mRno, 1u);
  EXPECT_TRUE(mpFrame->mSnap);
  for (s32 kind : {0, 1, 2, 4}) {
    Part* p = part(kind);
    ASSERT_NE(p, nullptr) << kind;
    EXPECT_EQ(p->mpOwner, mpFrame);
    EXPECT_EQ(p->getUnitGroup() & sAppUnit::MASK_STATIC_GUI, sAppUnit::MASK_STATIC_GUI);
  }
  EXPECT_EQ(mpUnits->countUnit(16, &Part::DTI), 4u);
  frame();  // step 1: the layouts
  EXPECT_EQ(mpFrame->mRno, 2u);
  EXPECT_TRUE(mpFrame->mPlacePending);
  EXPECT_FALSE(mpFrame->mReady);
  frame();  // step 2: the current part shown
  EXPECT_EQ(mpFrame->mRno, 3u);
  EXPECT_TRUE(mpFrame->mReady);
  EXPECT_EQ(part(0)->getDrawView(), 8u);
  EXPECT_EQ(part(0)->getPriority(), 50u);

  // The same variant again changes nothing; another variant loads again.
  mpFrame->setFrameType(false);
  EXPECT_EQ(mpFrame->mRno, 3u);
  // Scenario 2 uses another design variant than scenario 1, which sends the frame back to state 1.
  // The parts are kept and only load again, so their count stays at four.
  testStory().mScenarioNo = 2;
  mpFrame->setFrameType(false);
  EXPECT_EQ(mpFrame->mRno, 1u);
  EXPECT_EQ(mpUnits->countUnit(16, &Part::DTI), 4u);  // no second set

  mpFrame->kill();
  // The frame's references are empty right after kill(), but the parts leave their unit line only
  // over the next frames.
  EXPECT_EQ(part(0), nullptr);
  frames(3);
  EXPECT_EQ(mpUnits->countUnit(16, &Part::DTI), 0u);
}

TEST_F(ScreenFrameTest, EachLayoutClassShowsItsPartAndDesignFile) {
  start();
  struct Case {
    s32 layoutClass;
    bool portrait;
    s32 kind;  // -1: none
    const char* design;
  };
  // In the portrait layout classes 0 and 3 both use the kind 2 part; in landscape class 3 has
  // none, so the current part is null and every part must be hidden.
  const Case cases[] = {
      {0, false, 0, "UI\\6_i\\62_aspectratio\\ios_aspectratio_iphone5"},
      {1, false, 1, "UI\\6_i\\62_aspectratio\\ios_aspectratio_iphone4"},
      {2, false, 2, "UI\\6_i\\62_aspectratio\\ios_aspectratio_ipad"},
      {4, false, 4, "UI\\6_i\\62_aspectratio\\ios_aspectratio_iphone5"},
      {3, false, -1, nullptr},
      {0, true, 2, "UI\\6_i\\62_aspectratio\\ios_aspectratio_ipad"},
      {3, true, 2, "UI\\6_i\\62_aspectratio\\ios_aspectratio_ipad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "class " << c.layoutClass << (c.portrait ? " portrait" : ""));
    setScreen(c.layoutClass, c.portrait);
    mpFrame->refresh(true);  // the camera system's layout step
    frames(2);
    Part* current = mpFrame->getCurrentType();
    EXPECT_EQ(current, c.kind < 0 ? nullptr : part(c.kind));
    EXPECT_TRUE(mpFrame->isSettled());
    // All four parts are checked for each row, so one left visible by the row before is caught.
    for (s32 kind : {0, 1, 2, 4}) {
      Part* p = part(kind);
      ASSERT_NE(p->mpInstFrame, nullptr);
      EXPECT_EQ(p->mpInstFrame->isVisible(), p == current) << kind;
      // Only kind 4 shows the second instance, and only while it is the current part.
      EXPECT_EQ(p->mpInstNullR->isVisible(), p == current && kind == 4) << kind;
    }
    if (current) {
      ASSERT_NE(current->getResource(), nullptr);
      EXPECT_STREQ(current->getResource()->getPath(), c.design);
    }
  }
}

TEST_F(ScreenFrameTest, TheStoryPicksTheDesignVariant) {
  struct Case {
    s32 scenario, chapter;
    bool title;
    const char* suffix;
  };
  // The title screen decides before the scenario: scenario 1 gives no suffix, but "_3rd" with the
  // title flag. Scenario 4 changes at chapter 200, so 199 and 200 test both sides of the border.
  const Case cases[] = {
      {1, 100, false, ""},      {0, 100, false, "_2nd"},  {2, 100, false, "_2nd"}, {4, 199, false, ""},
      {4, 200, false, "_3rd"},  {1, 100, true, "_3rd"},   {3, 100, false, ""},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scenario << "/" << c.chapter << (c.title ? " title" : ""));
    testStory().mScenarioNo = c.scenario;
    testStory().mChapterNo = c.chapter;
    testStory().mTitleScreen = c.title;
    start();
    ASSERT_NE(part(0)->getResource(), nullptr);
    EXPECT_EQ(std::string(part(0)->getResource()->getPath()),
              std::string("UI\\6_i\\62_aspectratio\\ios_aspectratio_iphone5") + c.suffix);
  }
}

TEST_F(ScreenFrameTest, PlacementScalesAndTargetsFollowTheScreenSizes) {
  start();
  struct Case {
    s32 kind;
    bool portrait;
    f32 scale;
    KxVector2 target;
  };
  // W 640, H 1136, GW 640, GH 1065, viewport 2's top 35.
  const Case cases[] = {
      {0, false, 1.0f, {71, 0}},          {1, false, 1136.0f / 960, {0, 0}}, {2, false, 1136.0f / 2048, {0, 0}},
      {4, false, 1.0f, {35, 0}},          {2, true, 640.0f / 2048, {0, -71}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << (c.portrait ? " portrait" : ""));
    setScreen(c.kind == 4 ? 4 : c.kind, c.portrait);
    Part* p = part(c.kind);
    // Called directly, with no frame, so only the scale and the target are checked here and no
    // sliding is involved.
    p->updatePlacement();
    EXPECT_FLOAT_EQ(p->mpInstFrame->getScaleX(), c.scale);
    EXPECT_FLOAT_EQ(p->mpInstFrame->getScaleY(), c.scale);
    EXPECT_EQ(p->mTargetPos.x, c.target.x);
    EXPECT_EQ(p->mTargetPos.y, c.target.y);
  }
  // Kind 4 carries "Null_R" along: x = H - the frame's x, y = W / 2.
  setScreen(4, false);
  // An odd width shows the rounding: 641 / 2 is an integer division and gives 320, while the scale
  // keeps its fraction, 641 / 640.
  testLayout().mScreenWidth = 641;
  Part* p = part(4);
  p->updatePlacement();
  // updatePlacement() only works out the target; the second instance follows the frame's real
  // position, so the frame has to be put there first.
  p->placeAtTarget();
  EXPECT_EQ(p->mpInstNullR->getPositionX(), 1136.0f - 35.0f);
  EXPECT_EQ(p->mpInstNullR->getPositionY(), 320.0f);
  EXPECT_FLOAT_EQ(p->mpInstNullR->getScaleX(), 641.0f / 640);
}

TEST_F(ScreenFrameTest, APartSlidesSixteenPixelsAFrameForKind2AndEightForTheOthers) {
  for (s32 kind : {2, 0}) {
    SCOPED_TRACE(kind);
    setScreen(kind, false);
    // 440 - 640 gives the y target of -200 for kind 2, and below 1136 - 936 gives the x target of
    // 200 for kind 0. Each kind reads only its own pair.
    testLayout().mGameWidth = 440;  // kind 2 slides toward y -200
    testLayout().mGameHeight = 936;  // kind 0 toward x 200
    start(false);
    // The refresh makes the part work out its target from the sizes set above before the target is
    // read.
    mpFrame->refresh(false);
    Part* p = part(kind);
    const KxVector2 target = p->mTargetPos;
    // The settled part is pulled back to the origin by hand, which leaves it 200 pixels short of
    // its target.
    p->mpInstFrame->setPositionX(0);
    p->mpInstFrame->setPositionY(0);
    frame();  // step 1 sees it away from the target
    ASSERT_EQ(p->mRno, 2u);
    const f32 speed = kind == 2 ? 16.0f : 8.0f;
    // Kind 2 slides toward negative y, so its sign is turned and both kinds can be checked as a
    // growing distance.
    auto at = [&] { return kind == 2 ? -p->mpInstFrame->getPositionY() : p->mpInstFrame->getPositionX(); };
    for (int i = 0; i < 3; ++i) {
      const f32 before = at();
      frame();
      EXPECT_NEAR(at() - before, p->getDeltaTime() * speed, 1e-3f);
    }
    // With a delta time of 1, 200 pixels take 12.5 frames at speed 16 and 25 at speed 8, so 40
    // more frames are enough for both.
    for (int i = 0; i < 40 && p->mRno == 2; ++i) frame();
    EXPECT_EQ(p->mRno, 1u);
    // Exact equality is meant: the last step must end on the target even when the distance is no
    // multiple of the speed.
    EXPECT_EQ(p->mpInstFrame->getPositionX(), target.x);
    EXPECT_EQ(p->mpInstFrame->getPositionY(), target.y);
    EXPECT_TRUE(mpFrame->isSettled());

    // With snap the next placement is at once.
    p->mpInstFrame->setPositionX(0);
    p->mpInstFrame->setPositionY(0);
    mpFrame->mSnap = true;
    frame();
    EXPECT_EQ(p->mpInstFrame->getPositionX(), target.x);
    EXPECT_EQ(p->mpInstFrame->getPositionY(), target.y);
    // The snap flag serves one placement and is then cleared, so later moves slide again.
    EXPECT_FALSE(mpFrame->mSnap);
  }
}

TEST_F(ScreenFrameTest, StatusShowsTheBatterySequenceAndTheClock) {
  struct Case {
    s32 level;
    bool charging;
    s32 mode;  // display mode, from the story's now-mode
    s32 hour, minute;
    u32 sequence;
    const char* clock;
  };
  // The levels sit on the borders of the battery steps: 76 gives the first sequence and 75 the
  // second, 6 the fifth and 5 the sixth. Display mode 1 has its own row of sequences from 1000056,
  // so 20 gives 1000059. While charging the level does not pick a step here, only the mode does:
  // 1000062 or 1000063.
  const Case cases[] = {
      {76, false, 0, 9, 5, 1000050, " 9:05"},  {75, false, 0, 23, 59, 1000051, "23:59"},
      {50, false, 0, 0, 0, 1000052, " 0:00"},  {6, false, 0, 12, 30, 1000054, "12:30"},
      {5, false, 0, 24, 0, 1000055, " 0:00"},  {0, false, 0, 12, 60, 1000055, " 0:00"},
      {100, false, 1, -1, 5, 1000056, " 0:00"}, {20, false, 1, 7, 7, 1000059, " 7:07"},
      {30, true, 0, 1, 2, 1000062, " 1:02"},   {30, true, 1, 1, 2, 1000063, " 1:02"},
      {180, false, 0, 1, 2, 1000050, " 1:02"},
  };
  start();
  Part* p = part(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << "% " << (c.charging ? "charging " : "") << "mode " << c.mode);
    mpDevice->setBatteryLevel(c.level);
    mpDevice->setBatteryCharging(c.charging);
    mpDevice->setDateTime({2026, 1, 1, c.hour, c.minute, 0});
    testStory().mNowMode = c.mode;
    mpFrame->setFrameType(false);  // a forced caption refresh sets the display mode
    frame();
    EXPECT_EQ(p->mDispMode, c.mode);
    EXPECT_EQ(p->mpInstBattery->getSequenceId(), s32(c.sequence));
    EXPECT_EQ(probeText(p->mpInstBattery, CLOCK_OBJECT), c.clock);
    // A level above 100 is cut to 100, so 180 also shows the full-battery sequence.
    EXPECT_EQ(mpFrame->getBatteryRatio(), u32(c.level > 100 ? 100 : c.level));
    // One bad field drops the whole time: 12:60 reads as 0:00 and not as 12:00, and hour -1 with
    // minute 5 also loses its minutes.
    const bool valid = c.hour >= 0 && c.hour < 24 && c.minute < 60;
    EXPECT_EQ(mpFrame->getHour(), valid ? u32(c.hour) : 0u);
    EXPECT_EQ(mpFrame->getMinute(), valid ? u32(c.minute) : 0u);
  }
  // Display mode 2 and more leave the status alone.
  const s32 shown = p->mpInstBattery->getSequenceId();
  // Level 10 would pick another sequence in modes 0 and 1, so an unchanged sequence proves that
  // the status was not updated.
  mpDevice->setBatteryLevel(10);
  testStory().mNowMode = 2;
  mpFrame->setFrameType(false);
  frame();
  EXPECT_EQ(p->mDispMode, 2);
  EXPECT_EQ(p->mpInstBattery->getSequenceId(), shown);
}

TEST_F(ScreenFrameTest, TitleCaptionAndFrameSequenceFollowTheStory) {
  struct Case {
    const char* what;
    uScreenFrameGUI::cStory story;
    const char* title;  // null: hidden
    const char* caption;
    s32 dispMode;
    u32 frameSequence;
  };
  // The last argument is the frame mode. At -1 the now-mode decides the display mode; 1 and 2
  // force display mode 1, and 3 and 4 force 0, whatever the now-mode is.
  auto story = [](s32 scenario, s32 mode, s32 day, s32 frameMode) {
    uScreenFrameGUI::cStory s;
    s.mScenarioNo = scenario, s.mNowMode = mode, s.mNowDay = day, s.mFrameMode = frameMode;
    return s;
  };
  // check is copied before the title flag is set on the next line, so the two stories differ in
  // which screen flag they carry.
  uScreenFrameGUI::cStory title = story(1, 0, 0, -1), check = title, early = story(6, 0, 0, -1);
  title.mTitleScreen = true;
  check.mCheckScreen = true;
  early.mChapterNo = 100;
  // The title joins two messages, numbers 10 + scenario and 17 + scenario: scenario 3 gives "t13
  // t20". The frame sequence usually follows the display mode, 1000001 for 0 and 1000002 for 1,
  // but the title and check screens keep 1000001 in mode 1.
  const Case cases[] = {
      {"day caption", story(1, 0, 0, -1), "t11  t18", "t25", 0, 1000001},
      {"part caption", story(3, 1, 2, -1), "t13  t20", "t30", 1, 1000002},
      {"part from the UI file", story(5, 1, 3, -1), "t15  t22", "u33", 1, 1000002},
      {"past the captions", story(1, 1, 5, -1), nullptr, nullptr, 1, 1000002},
      {"frame mode 1", story(1, 0, 0, 1), "t11  t18", "u33", 1, 1000002},
      {"frame mode 2", story(1, 0, 0, 2), "t11  t18", "u34", 1, 1000002},
      {"frame mode 3", story(1, 1, 0, 3), "t11  t18", "u33", 0, 1000001},
      {"frame mode 4", story(1, 1, 0, 4), "t11  t18", "u34", 0, 1000001},
      {"scenario 6", early, nullptr, nullptr, 1, 1000002},
      {"title screen", title, nullptr, nullptr, 1, 1000001},
      {"check screen", check, nullptr, nullptr, 1, 1000001},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole story is replaced, so no flag or day from the row before can remain.
    testStory() = c.story;
    start();
    // start() may have loaded nothing if the variant is unchanged; this call forces the caption
    // refresh, and the two frames below let it reach the instances.
    mpFrame->setFrameType(false);
    frames(2);
    Part* p = part(0);
    const PartIds ids = partIds(0);
    EXPECT_EQ(p->mDispMode, c.dispMode);
    EXPECT_EQ(objectVisible(p->mpInstStatus, s32(ids.title)), c.title != nullptr);
    if (c.title) {
      EXPECT_EQ(probeText(p->mpInstStatus, s32(ids.title)), c.title);
    }
    EXPECT_EQ(objectVisible(p->mpInstStatus, s32(ids.caption)), c.caption != nullptr);
    if (c.caption) {
      EXPECT_EQ(probeText(p->mpInstStatus, s32(ids.caption)), c.caption);
    }
    EXPECT_EQ(p->mpInstStatus->getSequenceId(), s32(c.frameSequence));
    EXPECT_EQ(p->mpInstAspect->getSequenceId(), s32(c.frameSequence));
  }
}

TEST_F(ScreenFrameTest, TheCaptionIsHiddenInTheLateChaptersOfScenarios4And5) {
  struct Case {
    s32 scenario, chapter, tableValue;
    bool shown;
  };
  // Both conditions are needed to hide the caption: for scenario 4, chapter 311 with value 30
  // hides it, while value 29 or chapter 310 shows it. Scenario 5 has its own pair, 306 and 20.
  const Case cases[] = {
      {4, 311, 30, false}, {4, 311, 29, true}, {4, 310, 30, true},
      {5, 306, 20, false}, {5, 305, 20, true}, {5, 306, 19, true},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scenario << "/" << c.chapter << " value " << c.tableValue);
    uScreenFrameGUI::cStory& s = testStory();
    s = {};
    s.mScenario = true;
    s.mScenarioNo = c.scenario, s.mChapterNo = c.chapter, s.mSceneTableValue = c.tableValue;
    start();
    EXPECT_EQ(part(0)->mpObjCaption->isVisible(), c.shown);
  }
}

TEST_F(ScreenFrameTest, TheDefaultStoryIsTheScenarioSystems) {
  // A null reader selects the built-in one. The scenario made below is handed to nothing, so the
  // frame has to find it by itself.
  uScreenFrameGUI::setStoryReader(nullptr);
  auto* scenario = new sScenario;
  scenario->mScenarioNo = 3;
  scenario->mNowMode = 1;
  scenario->mNowDay = 2;
  start();
  EXPECT_EQ(probeText(part(0)->mpInstStatus, s32(partIds(0).title)), "t13  t20");
  EXPECT_EQ(probeText(part(0)->mpInstStatus, s32(partIds(0).caption)), "t30");
  // The caption-done bit is the scenario's.
  EXPECT_TRUE(scenario->mSceFlag2 & uScreenFrameGUI::cStory::CAPTION_DONE);
  // The done bit is dropped inside the call, before any frame, even though the variant has not
  // changed. This is what makes the caption be set again.
  mpFrame->setFrameType(false);
  EXPECT_FALSE(scenario->mSceFlag2 & uScreenFrameGUI::cStory::CAPTION_DONE);
  delete scenario;
}

TEST_F(ScreenFrameTest, EnglishReadsTheEnglishMessageFiles) {
  // The language has to be set before start(), because the message files are chosen when the parts
  // load.
  mpGui->setLanguageIdForProperty(1, 0);
  start();
  EXPECT_EQ(probeText(part(0)->mpInstStatus, s32(partIds(0).title)), "T11  T18");
}

TEST_F(ScreenFrameTest, APartWithoutItsInstancesSkipsWhatNeedsThem) {
  // This replaces the kind 1 layout written in SetUp, and must come before start() because the
  // part reads its file during the load.
  ASSERT_TRUE(write(std::string(uScreenFrameGUI::getDesignPath(0, 1)) + ".gui", skipLayout(false).build()));
  setScreen(1, false);
  start();
  Part* p = part(1);
  EXPECT_EQ(p->mpInstFrame, nullptr);
  EXPECT_EQ(p->mpInstBattery, nullptr);
  // The part still reaches its resting state without the missing instances; otherwise the whole
  // frame would never count as settled.
  EXPECT_EQ(p->mRno, 1u);
  EXPECT_TRUE(mpFrame->isSettled());
}

}  // namespace
