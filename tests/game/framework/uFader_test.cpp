// Faders and the fade system, moved by the game's unit system on the
// stepped clock: the fade's lagging value, display S, the covers, the
// filters and tints they drive, and the saved fade block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/core/KxBytes.h"
#include "engine/core/KxPropertyList.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/sRender.h"
#include "engine/model/uColorFog.h"
#include "game/character/uAppLayout.h"
#include "game/character/uScene.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFilter.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uFader.h"
#include "game/framework/uTopViewGUI.h"
#include "platform/ios/NativeBridge.h"
#include "tests/engine/framework/MainSystemFixture.h"
#include "tests/engine/render/RenderTestEnvironment.h"

namespace {

// Counts the calls of the end hook, so a test can tell a fade that ended once from one whose hook
// fires again on later frames.
class uCountFader : public uFader {
 public:
  void onFadeEnd() override { ++mEnds; }
  int mEnds = 0;
};

// Builds the unit system, the filters and the fade system in that order on the stepped clock.
// Tests then drive the faders either by requests, some of which take effect at once, or by whole
// frames through gameFrame().
class FaderTest : public MainSystemTest {
 protected:
  void SetUp() override {
    MainSystemTest::SetUp();
    // Both limits are far above the largest delta used here, 2.5, so a long frame can reach the
    // faders as one step.
    mpMain->setDeltaTimeBorder(10.0f);
    mpMain->setDeltaTimeLimite(10.0f);
    mpUnits = new sAppUnit;
    mpFilters = new sAppFilter;
    // The filters must exist before setup(), because the screen and colour effect faders are
    // expected to hold the very filters that sAppFilter hands out.
    mpFilters->createFilters();
    mpFade = new sAppFade;
    mpFade->setup();
    gameFrame();  // every unit leaves its new state
  }
  void TearDown() override {
    // Deleted in the reverse order of SetUp, and before the base fixture takes down the main
    // system under them.
    delete mpFade;
    delete mpFilters;
    delete mpUnits;
    MainSystemTest::TearDown();
  }
  // One frame of `frames` frame periods: a frame start and the three passes.
  void gameFrame(f64 frames = 1.0) {
    // A fraction stretches the clock step and does not add passes: 2.5 gives one update with a
    // delta of two and a half periods.
    frame(u64(f64(kFrame30) * frames));
    mpUnits->update();
    mpUnits->updateSecond();
    mpUnits->updateThird();
  }
  // Puts a test's own fader on the fade line in the static group. The check is an EXPECT because
  // an ASSERT cannot be used in a function that returns a value.
  template <class T>
  T* addFader(T* f) {
    EXPECT_TRUE(mpUnits->addUnit(f, sAppUnit::LINE_FADE, sAppUnit::MASK_STATIC));
    return f;
  }

  sAppUnit* mpUnits = nullptr;
  sAppFilter* mpFilters = nullptr;
  sAppFade* mpFade = nullptr;
};

// A move writes the value for the frame count it finds, then advances the count. Over two frames
// it writes 0, then 0/2 + 1/2 = 0.5 while the count reaches 2 and the hook runs, and the end value
// 1 comes one move later. A step that overshoots skips the lag: 2.5 + 2.5 = 5 passes 4, so the
// count is held at 4 and the value is 1 at once.
TEST_F(FaderTest, TheValueLagsOneStepAndTheEndHookRunsOncePerFade) {
  // The state expected after one gameFrame; ends is the running total of hook calls, not the calls
  // of that frame.
  struct Step {
    f32 value;
    f32 frame;
    bool running;
    int ends;
  };
  struct Case {
    const char* name;
    f32 frames;
    f64 delta;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"two frames", 2, 1.0, {{0, 1, true, 0}, {0.5f, 2, false, 1}, {1, 2, false, 1}}},
      {"delta 2.5 passes the end", 4, 2.5, {{0, 2.5f, true, 0}, {1, 4, false, 1}, {1, 4, false, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uCountFader* f = addFader(new uCountFader);
    // The added fader has to leave its new state first, so that the first step of the table is a
    // real move of the fade.
    gameFrame();
    f->start(uFader::level(0), uFader::level(1), c.frames);
    EXPECT_EQ(f->mValue.x, 0.0f);  // untouched until the next move
    EXPECT_TRUE(f->isRunning());
    for (const Step& s : c.steps) {
      gameFrame(c.delta);
      EXPECT_FLOAT_EQ(f->mValue.x, s.value);
      EXPECT_FLOAT_EQ(f->mValue.w, s.value);
      EXPECT_FLOAT_EQ(f->mFrame, s.frame);
      EXPECT_EQ(f->isRunning(), s.running);
      EXPECT_EQ(f->mEnds, s.ends);
    }
    f->kill();
  }
}

// With no frames to run, start() itself writes the end value and calls the hook. The later frame
// shows that the move does not report the same end again.
TEST_F(FaderTest, AZeroLengthRequestSetsTheValueAndEndsAtOnce) {
  uCountFader* f = addFader(new uCountFader);
  f->start(uFader::level(1), uFader::level(0.25f), 0);
  EXPECT_EQ(f->mValue, uFader::level(0.25f));
  EXPECT_FALSE(f->isRunning());
  EXPECT_EQ(f->mEnds, 1);
  gameFrame();
  EXPECT_EQ(f->mEnds, 1);
}

TEST_F(FaderTest, DisplaySFadersIgnoreRequestsAndNeverRunOrDraw) {
  uMasterFader* m = mpFade->mpMasterFader[APP_DISP_S];
  uScrnFader* s = mpFade->mpScrnFader[APP_DISP_S];
  ASSERT_TRUE(m && s);
  // On display M a request from 1 to 1 over no frames would set the level at once, so a level
  // still at 0 shows that the request was dropped.
  m->request(KxColor(0, 0, 0, 255), 1, 1, 0);
  s->request(KxColor(0, 0, 0, 255), 1, 1, 0);
  m->setColor(KxColor(9, 9, 9, 9));
  EXPECT_EQ(m->mValue.x, 0.0f);
  EXPECT_EQ(s->mValue.x, 0.0f);
  EXPECT_EQ(m->getColor(), KxColor());
  // start() is called directly to go round the check in request(); the fader must still count as
  // neither running nor busy.
  m->start(uFader::level(0), uFader::level(1), 10);  // even a fade forced in does not run
  EXPECT_FALSE(m->isRunning());
  EXPECT_FALSE(m->isBusy());
  EXPECT_FALSE(mpFade->isScreenCovered(APP_DISP_S));
  for (uFader* f : {static_cast<uFader*>(m), static_cast<uFader*>(s)}) {
    EXPECT_FALSE(f->getFlags() & cUnit::FLAG_MOVE);
    EXPECT_FALSE(f->getTrans());
  }
}

// The fader's own isBusy() also covers the time it stands closed, while the fade system's isBusy()
// asks only for running fades. Code that waits on the system would therefore go on under a closed
// cover.
TEST_F(FaderTest, TheMasterCoverStaysBusyUntilClear) {
  uMasterFader* m = mpFade->mpMasterFader[APP_DISP_M];
  m->request(KxColor(10, 20, 30, 255), 0, 1, 2);
  EXPECT_TRUE(m->isCover());
  // Two frames run the fade and the third writes the lagging end value 1.
  gameFrame();
  gameFrame();
  gameFrame();
  EXPECT_FALSE(m->isRunning());
  EXPECT_TRUE(m->isBusy());
  EXPECT_FALSE(mpFade->isBusy());  // covering without running
  m->request(m->getColor(), 0, 0, 0);
  EXPECT_FALSE(m->isBusy());
  EXPECT_EQ(m->getDrawView(), 8u);
}

// The faders' rectangles sized by the engine's primary render scene (720 x
// 1280, upright) and the device orientation the main system holds.
class ScreenFaderTest : public FaderTest {
 protected:
  void SetUp() override {
    KX_REQUIRE_GL();
    FaderTest::SetUp();
    // The size has to be set and taken over by the main system before sRender is created, since
    // the primary scene gets its width from it.
    native::setDefaultViewSize(720, 1280);
    mpMain->updateScreenSize();
    mpRender = new sRender;
    ASSERT_EQ(mpRender->getPrimaryScene()->getWidth(), 720);
  }
  void TearDown() override {
    // GoogleTest calls TearDown even when SetUp stopped early, and mpRender is then still null.
    if (mpRender) mpRender->getRing().drain();
    delete mpRender;
    // The view size outlives the fixture, so it is put back for the tests that follow.
    native::setDefaultViewSize(320, 480);
    FaderTest::TearDown();
  }
  sRender* mpRender = nullptr;
};

TEST_F(ScreenFaderTest, RectanglesCoverTheUprightPictureByOrientation) {
  uMasterFader* m = mpFade->mpMasterFader[APP_DISP_M];
  uPrimFader* p = addFader(new uPrimFader);
  // Both levels must give an alpha above 0, or getRect() would return false and leave no size to
  // compare.
  m->request(KxColor(10, 20, 30, 255), 1, 1, 0);
  p->request(KxColor(1, 2, 3, 200), 0.5f, 0.5f, 0);
  // The master fader widens the picture by 8 before it derives the portrait height: 728 * 3 / 5 =
  // 436.8, cut to 436, and not 432 + 8. In landscape both sides simply grow by 8.
  const struct {
    u32 kind;
    s32 w, h;  // the master fader's; the primitive fader's are 8 less, H = 3 W / 5 in portrait
    s32 primW, primH;
  } cases[] = {
      {2, 1288, 728, 1280, 720},
      {4, 1288, 728, 1280, 720},
      {1, 728, 436, 720, 432},
      {3, 728, 436, 720, 432},
      {0, 1288, 728, 1280, 720},  // an unknown kind counts as landscape
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    mpMain->setDeviceOrientation(c.kind);
    FadeRect r;
    ASSERT_TRUE(m->getRect(&r));
    EXPECT_EQ(r.w, c.w);
    EXPECT_EQ(r.h, c.h);
    ASSERT_TRUE(p->getRect(&r));
    EXPECT_EQ(r.w, c.primW);
    EXPECT_EQ(r.h, c.primH);
  }
}

TEST_F(ScreenFaderTest, ColourPriorityAndTheLevelsThatDrawNothing) {
  uMasterFader* m = mpFade->mpMasterFader[APP_DISP_M];
  FadeRect r;
  m->request(KxColor(10, 20, 30, 255), 1, 1, 0);
  ASSERT_TRUE(m->getRect(&r));
  EXPECT_EQ(r.color, KxColor(10, 20, 30, 255));
  EXPECT_EQ(r.priority, 0x7fffffffu);
  m->setBackPriority(true);
  ASSERT_TRUE(m->getRect(&r));
  EXPECT_EQ(r.priority, 256u);
  m->request(m->getColor(), 0.002f, 0.002f, 0);  // alpha truncates to 0
  EXPECT_FALSE(m->getRect(&r));

  uMasterFader* s = mpFade->mpMasterFader[APP_DISP_S];
  // Written straight into the field because a request on display S would be ignored; even at full
  // level there is no rectangle.
  s->mValue = uFader::level(1);
  EXPECT_FALSE(s->getRect(&r));

  uPrimFader* p = addFader(new uPrimFader);
  p->mDepth = 77;
  p->request(KxColor(1, 2, 3, 200), 0.5f, 0.5f, 0);
  ASSERT_TRUE(p->getRect(&r));
  EXPECT_EQ(r.color, KxColor(1, 2, 3, 100));  // the level times the target's alpha
  EXPECT_EQ(r.priority, 77u);
  // 0.9 * 1 = 0.9 truncates to 0, so a nearly full level still draws nothing when the target's own
  // alpha is this low.
  p->request(KxColor(1, 2, 3, 1), 0.9f, 0.9f, 0);
  EXPECT_FALSE(p->getRect(&r));
}

TEST(uScrnFaderColor, ComponentsAboveOneSaturateOthersTruncate) {
  EXPECT_EQ(uScrnFader::toColor({1.5f, 1.0f, 0.5f, 0.0f}), KxColor(255, 255, 127, 0));
  EXPECT_EQ(uScrnFader::toColor({0.999f, 0.1f, 0.01f, 2.0f}), KxColor(254, 25, 2, 255));
}

// The request writes the colour into the filter at once (51 / 255 = 0.2), while the opacity w
// follows the level as the fader moves. After two frames the fade has stopped running but the
// level is still 0.5, so the screen counts as covered only after the third.
TEST_F(FaderTest, TheScreenFaderCarriesItsLevelIntoTheFilterOpacity) {
  uScrnFader* s = mpFade->mpScrnFader[APP_DISP_M];
  uImagePlaneFilter* f = mpFilters->getImagePlaneFilter(0);
  ASSERT_EQ(s->getFilter(), f);
  s->request(KxColor(255, 0, 51, 255), 0, 1, 2);
  EXPECT_FLOAT_EQ(f->mColor.x, 1.0f);
  EXPECT_FLOAT_EQ(f->mColor.z, 0.2f);
  gameFrame();
  gameFrame();
  EXPECT_FLOAT_EQ(f->mColor.w, 0.5f);
  EXPECT_FALSE(mpFade->isScreenCovered(APP_DISP_M));
  gameFrame();
  EXPECT_TRUE(mpFade->isScreenCovered(APP_DISP_M));
}

TEST_F(FaderTest, TheColourEffectFaderSwitchesKindAndGoesBackToNoneWhenFadedOut) {
  uColorEffectFader* c = mpFade->mpColorEffectFader[APP_DISP_M];
  uAppColorCorrectFilter* f = mpFilters->getColorCorrectFilter(0);
  ASSERT_EQ(c->getFilter(), f);
  c->request(uAppColorCorrectFilter::PRESET_SEPIA, 0, 1, 0);
  EXPECT_EQ(f->getPreset(), u32(uAppColorCorrectFilter::PRESET_SEPIA));
  // A length of 0 ends the fade inside the call, so the preset is back to none without a frame in
  // between.
  mpFade->fadeInAll(0);
  EXPECT_EQ(f->getPreset(), u32(uAppColorCorrectFilter::PRESET_NONE));
}

// Adds the chain by which the background fader finds the fog: the scene holds the layout and the
// layout holds the fog. Breaking it at the layout is enough to keep the fog out of reach.
class BgFaderTest : public FaderTest {
 protected:
  void SetUp() override {
    FaderTest::SetUp();
    mpScene = mpUnits->createScene(3);
    mpLayout = new uAppLayout;
    ASSERT_TRUE(mpUnits->addUnit(mpLayout, sAppUnit::LINE_LAYOUT, 0));
    mpFog = new uColorFog;
    ASSERT_TRUE(mpUnits->addUnit(mpFog, sAppUnit::LINE_BG, 0));
    mpFog->mDensity = 0.8f;
    mpLayout->mpColorFog = mpFog;
    mpScene->setLayout(mpLayout);
    gameFrame();
  }
  uScene* mpScene = nullptr;
  uAppLayout* mpLayout = nullptr;
  uColorFog* mpFog = nullptr;
};

// Leaving the neutral tint ONE stores the fog's density and sets the fog to 0; going back to ONE
// brings it up again. A negative mSavedDensity means that nothing is stored.
TEST_F(BgFaderTest, ATintSavesTheFogDensityAndAReturnFadesItBackInProportion) {
  uBgFader* bg = mpFade->mpBgFader;
  EXPECT_EQ(bg->mValue, KxVector4::ONE);
  bg->request(bg->mValue, KxVector4(0.5f, 0.5f, 0.5f, 1), 0);
  EXPECT_FLOAT_EQ(bg->mSavedDensity, 0.8f);
  EXPECT_EQ(mpFog->mDensity, 0.0f);
  bg->request(bg->mValue, KxVector4::ONE, 30);
  for (int i = 1; i <= 30; ++i) {
    gameFrame();
    // The density follows the advanced frame count without the value's lag: after the first frame
    // it is 0.8 / 30, where a lagging level would give 0, and after the fifteenth 0.4. The last
    // frame is checked more strictly below.
    if (i < 30) {
      EXPECT_NEAR(mpFog->mDensity, 0.8f * i / 30, 1e-5) << i;
    }
  }
  EXPECT_FLOAT_EQ(mpFog->mDensity, 0.8f);
  EXPECT_LT(bg->mSavedDensity, 0.0f);  // forgotten once done
  mpFog->mDensity = 0.3f;
  gameFrame();
  EXPECT_EQ(mpFog->mDensity, 0.3f);  // no longer driven
}

// Without a layout the tint request must neither store a density nor zero the fog, or a later
// return would restore a density that was never taken.
TEST_F(BgFaderTest, WithoutALiveLayoutTheFogIsLeftAlone) {
  mpScene->setLayout(nullptr);
  uBgFader* bg = mpFade->mpBgFader;
  bg->request(bg->mValue, KxVector4(0, 0, 0, 1), 0);
  EXPECT_EQ(mpFog->mDensity, 0.8f);
  EXPECT_LT(bg->mSavedDensity, 0.0f);
}

TEST_F(FaderTest, TheBokehFilterDrawsOnlyAboveLevelZeroAndDiesWithItsFader) {
  uBokehFader* b = mpFade->mpBokehFader;
  uBokehFilter* f = b->getFilter();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->getMoveLine(), sAppUnit::LINE_FILTER);
  EXPECT_FALSE(f->getTrans());
  b->request(0, 0.5f, 0);
  EXPECT_TRUE(f->getTrans());
  EXPECT_FLOAT_EQ(f->mColor.w, 0.5f);
  // The draw switch follows the level in both directions, so a filter at level 0 costs no drawing.
  b->request(0.5f, 0, 0);
  EXPECT_FALSE(f->getTrans());
  b->request(0, 1, 4);
  gameFrame();
  EXPECT_FALSE(mpFade->isBusy());  // the bokeh fader is not asked
  // The reference is taken while the filter is alive, because the raw pointer f must not be used
  // once the filter has gone. The filter's end takes a frame after the kill.
  cUnitRef<uBokehFilter> ref(f);
  b->kill();
  gameFrame();
  EXPECT_EQ(ref.get(), nullptr);
}

// The group is compared for equality, so a fader that belonged to a further group as well would
// fail. The master faders sit on a line of their own, apart from the other faders.
TEST_F(FaderTest, SetupPutsEachFaderOnItsLineInTheStaticGroupOnly) {
  const struct {
    uFader* f;
    u32 line;
  } rows[] = {{mpFade->mpMasterFader[0], 6}, {mpFade->mpMasterFader[1], 6},   {mpFade->mpScrnFader[0], 5},
              {mpFade->mpScrnFader[1], 5},   {mpFade->mpColorEffectFader[0], 5}, {mpFade->mpColorEffectFader[1], 5},
              {mpFade->mpBgFader, 5},        {mpFade->mpEvFader, 5},          {mpFade->mpBokehFader, 5}};
  for (const auto& r : rows) {
    ASSERT_NE(r.f, nullptr);
    SCOPED_TRACE(r.f->getName());
    EXPECT_EQ(r.f->getMoveLine(), r.line);
    EXPECT_EQ(r.f->getUnitGroup(), sAppUnit::MASK_STATIC);
  }
  // The two faders share a class and differ by mType; the saved block carries the same kinds and
  // is refused when they do not match.
  EXPECT_EQ(mpFade->mpBgFader->mType, 0);
  EXPECT_EQ(mpFade->mpEvFader->mType, 1);
}

TEST_F(FaderTest, FadeInAllStartsEveryCoverAtLevelOne) {
  mpFade->fadeInAll(10);
  EXPECT_TRUE(mpFade->isBusy());
  // The first move writes the start value, so the covers are still fully closed after it.
  gameFrame();
  EXPECT_FLOAT_EQ(mpFade->mpMasterFader[0]->mValue.x, 1.0f);
  EXPECT_FLOAT_EQ(mpFade->mpScrnFader[0]->mValue.x, 1.0f);
  EXPECT_FLOAT_EQ(mpFade->mpColorEffectFader[0]->mValue.x, 1.0f);
  // Ten more make eleven frames in all: ten to run the fade and one for the lagging value to reach
  // 0.
  for (int i = 0; i < 10; ++i) gameFrame();
  EXPECT_FALSE(mpFade->isBusy());
  EXPECT_EQ(mpFade->mpMasterFader[0]->mValue.x, 0.0f);
  mpFade->fadeOutMaster(0);
  EXPECT_EQ(mpFade->mpMasterFader[0]->mValue.x, 1.0f);
  EXPECT_EQ(mpFade->mpMasterFader[0]->getColor(), KxColor(0, 0, 0, 255));
  // The argument decides whether the master cover is cleared too; with false it stays closed.
  mpFade->clearAll(false);
  EXPECT_EQ(mpFade->mpMasterFader[0]->mValue.x, 1.0f);
  mpFade->clearAll(true);
  EXPECT_EQ(mpFade->mpMasterFader[0]->mValue.x, 0.0f);
}

TEST_F(FaderTest, TheFadeBlockRestoresTheScreenFaderButNotTheCovers) {
  uScrnFader* s = mpFade->mpScrnFader[0];
  mpFade->mpColorEffectFader[0]->request(uAppColorCorrectFilter::PRESET_SEPIA, 0.5f, 0.5f, 0);
  s->request(KxColor(112, 66, 20, 255), 0.5f, 0.5f, 0);
  // Eight different bytes, so that a wrong byte order or a half-copied field would show.
  s->mKeep = 0x1122334455667788ull;
  mpFade->mpBgFader->request(KxVector4::ONE, KxVector4(0.5f, 0.25f, 0.125f, 1), 0);
  u8 block[sAppFade::STATE_SIZE];
  mpFade->saveState(block);
  EXPECT_EQ(kxReadF32(block + 0), 0.5f);        // screen M value x, little-endian
  // The red byte is lowest: 0x70, 0x42 and 0x14 are 112, 66 and 20. The alpha 0x7f is 0.5 * 255 =
  // 127.5 cut to 127, and does not come from the request's 255.
  EXPECT_EQ(kxRead32(block + 64), 0x7f144270u);  // its filter colour, the level as alpha
  EXPECT_EQ(kxRead64(block + 68), 0x1122334455667788ull);
  EXPECT_EQ(kxRead32(block + 80 + 60), 1u);  // screen S display
  EXPECT_EQ(kxRead32(block + 368), 1u);      // picture fader kind
  EXPECT_FLOAT_EQ(kxReadF32(block + 288 + 16 + 4), 0.25f);

  // Everything to be restored is first moved away from its saved value, so the checks below cannot
  // pass on leftovers. The master cover is closed instead, to show that loading does not touch it.
  mpFade->clearAll(true);
  s->mKeep = 0;
  mpFilters->getImagePlaneFilter(0)->mColor = KxVector4::ONE;
  mpFade->mpMasterFader[0]->request(KxColor(0, 0, 0, 255), 1, 1, 0);
  ASSERT_TRUE(mpFade->loadState(block));
  EXPECT_EQ(s->mValue.x, 0.5f);
  EXPECT_EQ(s->mKeep, 0x1122334455667788ull);
  // The filter's colour passes through one byte per component in the block, so it comes back as
  // 112 / 255.
  EXPECT_NEAR(mpFilters->getImagePlaneFilter(0)->mColor.x, 112 / 255.0f, 1e-6);
  EXPECT_EQ(mpFade->mpColorEffectFader[0]->mValue.x, 0.5f);
  EXPECT_EQ(mpFade->mpBgFader->mValue, KxVector4(0.5f, 0.25f, 0.125f, 1));
  EXPECT_EQ(mpFade->mpMasterFader[0]->mValue.x, 1.0f);  // not in the block
}

// Each case changes one 32-bit word of a good block. The offsets are a record's start plus a
// field: +48 is the frame, +52 the frame count and +60 the display, while the two records at 288
// and 368 begin with their kind.
TEST_F(FaderTest, ABadFadeBlockChangesNothingAndIsRefused) {
  u8 good[sAppFade::STATE_SIZE];
  mpFade->mpScrnFader[0]->request(KxColor(0, 0, 0, 255), 0.5f, 0.5f, 0);
  mpFade->saveState(good);
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  auto f32bits = [](f32 v) {
    u32 b;
    std::memcpy(&b, &v, 4);
    return b;
  };
  const struct {
    const char* name;
    u32 offset;
    u32 value;
  } cases[] = {
      {"screen M claims display S", 60, 1},
      {"screen S claims display M", 80 + 60, 0},
      {"a not-a-number level", 0, f32bits(nan)},
      {"an infinite frame count", 160 + 52, f32bits(std::numeric_limits<f32>::infinity())},
      {"frame past its end", 224 + 48, f32bits(5.0f)},
      {"negative frame", 448 + 48, f32bits(-1.0f)},
      {"background fader of kind 1", 288, 1},
      {"picture fader of kind 0", 368, 0},
      {"not-a-number saved density", 288 + 4, f32bits(nan)},
      {"bokeh fader on display S", 448 + 60, 1},
  };
  // The live state has to differ from the good block, or a load that applied some faders before it
  // met the bad one would go unnoticed.
  mpFade->clearAll(true);
  u8 before[sAppFade::STATE_SIZE];
  mpFade->saveState(before);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    u8 bad[sAppFade::STATE_SIZE];
    std::memcpy(bad, good, sizeof bad);
    kxWrite32(bad + c.offset, c.value);
    EXPECT_FALSE(mpFade->loadState(bad));
    u8 after[sAppFade::STATE_SIZE];
    mpFade->saveState(after);
    // The whole saved state is compared, so a change to any saved field of any fader would show,
    // not only one in the fader that was damaged.
    EXPECT_EQ(std::memcmp(before, after, sizeof after), 0);
  }
  // The undamaged block still loads, which ties each refusal to its changed word.
  EXPECT_TRUE(mpFade->loadState(good));
  EXPECT_EQ(mpFade->mpScrnFader[0]->mValue.x, 0.5f);
}

// Fading out raises the cover's level from 0 to 1 and fading in lowers it again. Only the request
// is checked, straight after the event and without a frame, so the start and end are read from the
// fader's fields and not from its value.
TEST_F(FaderTest, ColourFadersFadeThroughTheirEvents) {
  uPrimFader* p = addFader(new uPrimFader);
  gameFrame();
  EXPECT_EQ(p->getDrawView(), 4u);
  KxPropertyList list;
  p->registerProperties(&list);
  for (const char* name : {"mDrawPass", "mPriority", "mDepth", "mTargetColor", "FadeIn", "FadeOut", "mDisp"})
    EXPECT_NE(list.findProperty(name), nullptr) << name;
  // The property system runs the events over 30 frames.
  list.findProperty("FadeOut")->callEvent();
  EXPECT_EQ(p->mStart, uFader::level(0));
  EXPECT_EQ(p->mEnd, uFader::level(1));
  EXPECT_EQ(p->mFrameMax, 30.0f);
  list.findProperty("FadeIn")->callEvent();
  EXPECT_EQ(p->mStart, uFader::level(1));
  EXPECT_EQ(p->mEnd, uFader::level(0));
  EXPECT_EQ(p->mFrameMax, 30.0f);
  // The lookup goes by the full text of the name, including the spaces inside the angle brackets.
  for (const char* name : {"cRoutineCtrl< uColorFader >", "cRoutineCtrl< uPrimFader >",
                           "cRoutineCtrl< uGUIObjPolygonFader >"})
    EXPECT_NE(KxDTI::findByName(name), nullptr) << name;
}

// The properties are read by index, so their order of registration matters too: a property added
// in front of these would break the test.
TEST_F(FaderTest, FaderPropertiesReachTheirFiltersAndColour) {
  KxPropertyList master;
  uMasterFader* m = mpFade->mpMasterFader[APP_DISP_M];
  m->registerProperties(&master);
  EXPECT_STREQ(master.getProperty(0)->getName(), "mColor");
  master.getProperty(0)->setColor(KxColor(4, 5, 6, 7));
  EXPECT_EQ(m->getColor(), KxColor(4, 5, 6, 7));

  KxPropertyList screen;
  uScrnFader* s = mpFade->mpScrnFader[APP_DISP_M];
  s->registerProperties(&screen);
  // An ASSERT, because reading the property as a class below makes sense only for a class
  // reference.
  ASSERT_EQ(screen.getProperty(0)->getType(), KX_PROP_CLASSREF);
  EXPECT_STREQ(screen.getProperty(0)->getName(), "mpImagePlaneFilter");
  EXPECT_EQ(screen.getProperty(0)->getClass(), mpFilters->getImagePlaneFilter(0));

  KxPropertyList bokeh;
  mpFade->mpBokehFader->registerProperties(&bokeh);
  EXPECT_STREQ(bokeh.getProperty(0)->getName(), "mpBokehFilter");
  EXPECT_EQ(bokeh.getProperty(0)->getClass(), mpFade->mpBokehFader->getFilter());

  KxPropertyList bg;
  mpFade->mpBgFader->registerProperties(&bg);
  EXPECT_STREQ(bg.getProperty(1)->getName(), "mColor");
  EXPECT_EQ(bg.getProperty(1)->getVector4(), KxVector4::ONE);

  KxPropertyList fade;
  mpFade->registerProperties(&fade);
  // Names and units are parallel lists, matched by index. The colour effect faders are not among
  // these first seven properties.
  const char* names[] = {"mpMasterFader[ APP_DISP_M ]", "mpMasterFader[ APP_DISP_S ]", "mpScrnFader[ APP_DISP_M ]",
                         "mpScrnFader[ APP_DISP_S ]",   "mpBgFader",                   "mpEvFader",
                         "mpBokehFader"};
  const uFader* units[] = {mpFade->mpMasterFader[0], mpFade->mpMasterFader[1], mpFade->mpScrnFader[0],
                           mpFade->mpScrnFader[1],   mpFade->mpBgFader,        mpFade->mpEvFader,
                           mpFade->mpBokehFader};
  for (u32 i = 0; i < 7; ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_STREQ(fade.getProperty(i)->getName(), names[i]);
    EXPECT_EQ(fade.getProperty(i)->getClass(), units[i]);
  }
}

}  // namespace
