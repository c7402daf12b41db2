// The emotion scope's screen: the cursor's bounds and looks, the caption's
// page-count looks, the page display's values and the level effects as
// tables; then the real main system, headless, on the bundle as shipped:
// set-up, the emotions' opening and their pulses (none at level 0, none
// during a movie animation), a page typed and finished, the needles' swing
// of the pointing phase, the touch sound, the restore, the gauge frame read
// back and gone after the hide.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/gui/cGUIObjText.h"
#include "engine/gui/sGUI.h"
#include "engine/movie/uMovie.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/movie/uMovieAnime.h"
#include "game/script/sScenario.h"
#include "game/special/uKokoroScopeMainGUI.h"
#include "tests/support/KxSoundCalls.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using G = uKokoroScopeMainGUI;
using E = cKokoroScopeEmotion;
using C = cKokoroScopeCursor;

// ------------------------------------------------------------------ tables

TEST(KokoroScopeCursorTable, MovesStayInTheDiscAndTheBand) {
  struct Case {
    KxVector2 from, delta, to;
  };
  // The disc's rim on the diagonal, about 141.42. From the origin, (300, 300) scales to (141.42,
  // 141.42), and the band then cuts only y, to 140. With the band first the result would be near
  // (181.2, 84.6), so this row pins the order of the two limits.
  const f32 r = 200.0f / std::sqrt(2.0f);
  const Case cases[] = {
      {{0, 0}, {300, 0}, {200, 0}},       // scaled onto the disc
      {{0, 0}, {-300, 0}, {-200, 0}},
      {{0, 0}, {0, 300}, {0, 140}},       // the disc, then the band
      {{0, 0}, {0, -170}, {0, -140}},     // inside the disc, outside the band
      {{0, 0}, {300, 300}, {r, 140}},
      {{100, 50}, {20, -10}, {120, 40}},  // free inside
      {{200, 0}, {50, 0}, {200, 0}},      // pushing at the rim stays on it
  };
  for (const Case& c : cases) {
    const KxVector2 p = C::clampMove(c.from, c.delta);
    EXPECT_NEAR(p.x, c.to.x, 1e-3f) << c.delta.x << "," << c.delta.y;
    EXPECT_NEAR(p.y, c.to.y, 1e-3f) << c.delta.x << "," << c.delta.y;
    // A bound on the squared length, about 40000 at the rim. A float there steps by roughly 0.004,
    // so the slack lets a scaled point round a little past 200.
    EXPECT_LE(p.x * p.x + p.y * p.y, 200.0f * 200.0f + 1e-2f);
  }
}

TEST(KokoroScopeCursorTable, TheLookFollowsTheQuadrantAndTheLines) {
  struct Case {
    KxVector2 at;
    s32 two, one;
  };
  // (0, 10) and (10, 0) each get a look other than that of (10, 10): a zero coordinate is not
  // grouped with the positive ones.
  const Case cases[] = {{{10, 10}, 1000105, 1000075},
                        {{0, 10}, 1000102, 1000030},
                        {{10, 0}, 1000104, 1000074},
                        {{-10, -10}, 1000103, 1000073}};
  for (const Case& c : cases) {
    EXPECT_EQ(C::getLook(true, true, c.at), c.two);
    EXPECT_EQ(C::getLook(true, false, c.at), c.one);
    EXPECT_EQ(C::getLook(false, true, c.at), 1) << "no text";
  }
}

TEST(KokoroScopeMainCaptionTable, EachPageCountHasItsLookAndNoneHasNothing) {
  EXPECT_EQ(cKokoroScopeMainCaption::getPageSequence(0), 10012);
  EXPECT_EQ(cKokoroScopeMainCaption::getPageSequence(1), 1000034);
  // Counts 2 to 12 run on without a gap, from 1000037 to 1000047; the looks for 0 and 1 lie
  // outside that run, and a count past either end gives -1.
  for (s32 n = 2; n <= 12; ++n) EXPECT_EQ(cKokoroScopeMainCaption::getPageSequence(n), 1000037 + n - 2) << n;
  EXPECT_EQ(cKokoroScopeMainCaption::getPageSequence(13), -1);
  EXPECT_EQ(cKokoroScopeMainCaption::getPageSequence(-1), -1);
  // A count of 0 starts nothing.
  cKokoroScopeMainCaption c;
  // A count of 0 does have a look in the table, 10012, so staying idle here is the doing of start
  // itself and not of a missing sequence.
  c.start(0, 3);
  EXPECT_TRUE(c.isIdle());
  EXPECT_EQ(c.mKind, cKokoroScopeMainCaption::KIND_NONE);
  c.start(4, 3);
  EXPECT_EQ(c.mState, cKokoroScopeMainCaption::STATE_PAGE);
  EXPECT_EQ(c.mPageCount, 4);
}

TEST(KokoroScopeMainGUITable, PageDisplayValuesAndLineObjects) {
  struct Case {
    u32 index;
    bool backward, last;
    s32 value;
  };
  // The value is index + 1, plus 100 when backward, plus 200 on the last page: index 4 with both
  // flags gives 5 + 100 + 200 = 305.
  const Case cases[] = {{0, false, false, 1}, {4, false, false, 5}, {4, true, false, 105},
                        {4, false, true, 205}, {4, true, true, 305}};
  for (const Case& c : cases) EXPECT_EQ(G::getPageValue(c.index, c.backward, c.last), c.value);
  // The Japanese ids jump from 20 to 24 after the first line, so they can't be had by adding the
  // index to one base as the other set can (41 to 52).
  const s32 japanese[12] = {20, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34};
  for (u32 i = 0; i < 12; ++i) {
    EXPECT_EQ(G::getLineObjectId(i, true), japanese[i]);
    EXPECT_EQ(G::getLineObjectId(i, false), s32(41 + i));
  }
  EXPECT_EQ(G::getLineObjectId(12, false), -1) << "no thirteenth line";
}

TEST(KokoroScopeEmotionTable, LevelEffectsAndTheLevelFiveVariant) {
  // Below level 5 the variant leaves these numbers alone. Level 5 adds it to 1000127, so variant 3
  // gives 1000130, and a level past 5 falls back to the effect of level 0.
  const s32 effects[] = {1000012, 1000013, 1000014, 1000015, 1000110};
  for (s32 l = 0; l < 5; ++l) EXPECT_EQ(E::getEffectSequence(l, 2), effects[l]);
  EXPECT_EQ(E::getEffectSequence(5, 0), 1000127);
  EXPECT_EQ(E::getEffectSequence(5, 3), 1000130);
  EXPECT_EQ(E::getEffectSequence(6, 0), 1000012);
  // 40 of 100: the plain look; the rest one of three.
  EXPECT_EQ(E::pickVariant(0, 7), 0);
  // The first number counts modulo 100: 139 becomes 39, under 40, and the second number is
  // ignored. From 40 up the variant is the second number modulo 3, plus 1, so 5 gives 2 + 1 = 3.
  EXPECT_EQ(E::pickVariant(139, 7), 0);
  EXPECT_EQ(E::pickVariant(40, 0), 1);
  EXPECT_EQ(E::pickVariant(99, 1), 2);
  EXPECT_EQ(E::pickVariant(99, 5), 3);
  // Levels out of 0-5 are kept in.
  E e;
  // Only the first pair is spelled out; it fixes the element type of the list, which lets the
  // others stand as bare braces.
  for (auto [in, out] : {std::pair{-3, 0}, {0, 0}, {5, 5}, {9, 5}}) {
    e.setLevel(in);
    EXPECT_EQ(e.mLevel, out);
  }
}

// ------------------------------------------------------------------ on the main system

// Two statements: the levels of the first sound three gauges and keep one quiet.
constexpr nKokoroScopeTable::KOKORO_STATEMENT kStatements[2] = {
    {0, 0, 0, 0, {2, 0, 4, 1}, -1, -1, -1, -1},
    {0, 1, 0, 0, {0, 0, 0, 5}, -1, -1, -1, -1},
};

// Each test gets its own harness with a scope and its main GUI added as units. The tests touch the
// GUI from lambdas handed to the harness, and step frames outside them.
class uKokoroScopeMainGUIRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip or a failed ASSERT in SetUp keeps the test body from running, so the bodies can use
    // gui without a null check.
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ScenarioHarness::Options o;
    o.scenario = false;
    o.resourceRoot = KX_BUNDLE_FOLDER;
    ASSERT_TRUE(h.start(o));
    gui = h.onGameValue([&] {
      sAppUnit* units = h.getMain()->getUnit();
      auto* scope = new uKokoroScope;
      scope->mScope = 1;
      // Two pages, at indices 0 and 1, so index 1 is the last page for the display values. The
      // statements have static storage, so the pointers handed over stay valid after SetUp.
      for (u32 i = 0; i < 2; ++i) scope->mPageMgr.insertPage(i, i, &kStatements[i]);
      // The cast gives this return the type G*. The returns of a lambda without a declared type
      // must agree, and a bare nullptr would clash with the one at the end.
      if (!units->addUnit(sAppUnit::LINE_GUI_01, scope, sAppUnit::MASK_PAUSE_GUI)) return (G*)nullptr;
      owner = scope;
      auto* g = new G;
      g->setOwner(scope);
      scope->mpMainGUI = g;  // the scope makes none of its own
      return units->addUnit(sAppUnit::LINE_GUI_01, g, sAppUnit::MASK_PAUSE_GUI) ? g : nullptr;
    });
    ASSERT_NE(gui, nullptr);
    h.frames(2);
    // Drops whatever was asked for during set-up, so the first frame a test looks at starts from
    // an empty log.
    h.onGame([] { kxtest::soundCalls(sAppSound::get()).clear(); });
  }
  // The SE numbers of kind 11 asked for in each of the next n frames.
  std::vector<std::vector<s32>> run(u32 n) {
    std::vector<std::vector<s32>> out;
    for (u32 i = 0; i < n; ++i) {
      h.frame();
      out.push_back(h.onGameValue([] {
        std::vector<s32> se;
        kxtest::SoundCallLog& log = kxtest::soundCalls(sAppSound::get());
        for (const kxtest::SoundCall& c : log.calls())
          if (std::string(c.op) == "playSe" && c.args[0] == 11) se.push_back(c.args[1]);
        // Cleared after each frame, so a call lands in one frame's list only. A sound asked for
        // between two runs stays in the log and shows up in the first frame of the next run.
        log.clear();
        return se;
      }));
    }
    return out;
  }
  // The frames (from 0) at which each SE was asked for.
  static std::map<s32, std::vector<u32>> framesOf(const std::vector<std::vector<s32>>& seen) {
    // For example {{217}, {}, {210, 211}} becomes 217: {0}, 210: {2}, 211: {2}. An SE that was not
    // asked for has no key at all.
    std::map<s32, std::vector<u32>> out;
    for (u32 f = 0; f < seen.size(); ++f)
      for (s32 no : seen[f]) out[no].push_back(f);
    return out;
  }
  std::vector<s32> states() {
    // In these tests a gauge reads 1 once it is on and 0 after a hide or a settle.
    return h.onGameValue([&] {
      std::vector<s32> s;
      for (u32 i = 0; i < 4; ++i) s.push_back(gui->getEmotion(i).mState);
      return s;
    });
  }
  f32 delta() { return h.onGameValue([&] { return gui->getDeltaTime(); }); }
  // Pixels of the gauge frame's colour on the screen.
  u32 framePixels() {
    // Steps three frames before reading the screen, so time moves on for the caller too.
    h.frames(3);
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readScreen(&w, &ht);
    u32 n = 0;
    // Four bytes a pixel, with the fourth ignored. The bytes are promoted to int before the
    // subtraction, so a channel below its target gives a negative difference and does not wrap.
    for (size_t i = 0; i + 3 < px.size(); i += 4)
      if (std::abs(px[i] - 200) <= 10 && std::abs(px[i + 1] - 60) <= 10 && std::abs(px[i + 2] - 140) <= 10) ++n;
    return n;
  }
  // Opens the emotions and runs until they all are on, at most 120 frames.
  std::vector<std::vector<s32>> openEmotions() {
    h.onGame([&] { gui->open(false); });
    std::vector<std::vector<s32>> seen;
    // One frame at a time, so the list ends with the frame in which the GUI stopped being busy and
    // a following run starts right after it. Reaching the limit returns just the same; a caller
    // that depends on the end checks isBusy.
    for (u32 i = 0; i < 120; ++i) {
      std::vector<std::vector<s32>> one = run(1);
      seen.push_back(one[0]);
      if (h.onGameValue([&] { return !gui->isBusy(); })) break;
    }
    return seen;
  }

  // Declared first and so destroyed last: owner lets go of its unit while the harness still
  // exists.
  ScenarioHarness h;
  G* gui = nullptr;
  cUnitRef<uKokoroScope> owner;
};

TEST_F(uKokoroScopeMainGUIRoad, SetUpTakesTheLayoutHidesAndLoadsTheFont) {
  // A failed ASSERT in here leaves only the lambda, and the test body carries on after it.
  h.onGame([&] {
    EXPECT_FALSE(gui->isShown());
    EXPECT_EQ(gui->getVar(G::VAR_LOOK), 99);
    EXPECT_EQ(gui->getDrawView(), 4u);
    EXPECT_FLOAT_EQ(gui->getLineSpace(), 1.5f) << "English";
    for (u32 i = 0; i < 12; ++i) {
      ASSERT_NE(gui->getLine(i), nullptr) << i;
    }
    EXPECT_EQ(gui->getLine(12), nullptr);
    for (u32 i = 0; i < 4; ++i) {
      EXPECT_NE(gui->getEmotion(i).mpNeedle, nullptr);
      EXPECT_NE(gui->getEmotion(i).mpGauge, nullptr);
      EXPECT_NE(gui->getEmotion(i).mpEffect, nullptr);
    }
    // The caption's copy hangs under instance 2, mirrored in Y.
    cGUIInstance* copy = gui->getCaptionCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getParent(), gui->getInstance(2u));
    EXPECT_TRUE(copy->isEnable());
    auto* caption = kxCast<cGUIInstNull>(gui->getCaption().getInstance());
    ASSERT_NE(caption, nullptr);
    EXPECT_FLOAT_EQ(kxCast<cGUIInstNull>(copy)->getPositionY(), -caption->getPositionY());
    EXPECT_NE(sGUI::get()->getFontSlot(G::FONT_SLOT), nullptr);
  });
  EXPECT_EQ(framePixels(), 0u) << "hidden";
  // The font slot belongs to sGUI, not to this unit, so it is looked at again after the kill; gui
  // itself is not used from here on.
  h.onGame([&] { gui->kill(); });
  h.frames(2);
  EXPECT_EQ(h.onGameValue([] { return sGUI::get()->getFontSlot(G::FONT_SLOT); }), nullptr);
}

TEST_F(uKokoroScopeMainGUIRoad, OpeningTheEmotionsTurnsEveryGaugeOnAndEachPulses) {
  // Takes the levels of the first statement, {2, 0, 4, 1}: three gauges that sound, one that is
  // quiet, and one above 3 for the filter.
  h.onGame([&] { gui->updateLevels(true); });
  const std::vector<std::vector<s32>> opening = openEmotions();
  ASSERT_FALSE(h.onGameValue([&] { return gui->isBusy(); }));
  ASSERT_FALSE(opening.empty());
  ASSERT_FALSE(opening[0].empty());
  EXPECT_EQ(opening[0][0], 217) << "the opening sound first";
  EXPECT_EQ(states(), (std::vector<s32>{1, 1, 1, 1}));
  EXPECT_EQ(h.onGameValue([&] { return gui->getVar(G::VAR_LOOK); }), 1);
  EXPECT_EQ(h.onGameValue([&] { return gui->getFilter().mCount; }), 1u) << "one emotion above 3";
  EXPECT_TRUE(h.onGameValue([&] { return gui->isShown(); }));
  // Each sounding gauge's first pulse came as it turned on, with the others.
  std::map<s32, std::vector<u32>> first = framesOf(opening);
  ASSERT_EQ(first[210].size(), 1u);
  EXPECT_EQ(first[211], first[210]);
  EXPECT_EQ(first[212], first[210]);
  EXPECT_TRUE(first[213].empty()) << "level 0 never sounds";

  // Then every 30 frames of the delta time.
  const f32 step = delta();
  ASSERT_GT(step, 0.0f);
  // A delta of 1 gives 30 frames and a delta of 2 gives 15. Rounding keeps a quotient just under a
  // whole number from losing a frame.
  const u32 period = u32(std::lround(30.0f / step));
  // Three periods hold three pulses, as the first came during the opening; the two extra frames
  // are a margin for the last one.
  const std::map<s32, std::vector<u32>> later = framesOf(run(period * 3 + 2));
  for (s32 se : {210, 211, 212}) {
    // later is const, so operator[], which may insert, is not available. The conditional yields a
    // temporary vector whose life the reference extends.
    const std::vector<u32>& at = later.count(se) ? later.at(se) : std::vector<u32>{};
    ASSERT_EQ(at.size(), 3u) << se;
    EXPECT_EQ(at[1] - at[0], period);
    EXPECT_EQ(at[2] - at[1], period);
  }
  EXPECT_EQ(later.count(213), 0u);

  // Muted gauges keep time but ask for nothing.
  h.onGame([&] { gui->setMute(true); });
  EXPECT_TRUE(framesOf(run(period + 2)).empty());
}

TEST_F(uKokoroScopeMainGUIRoad, NoPulseWhileAMovieAnimationPlays) {
  h.onGame([&] { gui->updateLevels(true); });
  openEmotions();
  h.onGame([] { sAppUnit::get()->createMovieAnime(0, true); });
  ASSERT_TRUE(h.waitUntil([] { return sScenario::get()->isMovieAnimePlaying(); }, 200));
  // Empties the log of pulses asked for before the movie was playing; they would otherwise count
  // in the first frame below.
  run(1);
  const u32 period = u32(std::lround(30.0f / delta()));
  // Two periods, so that a gauge still pulsing would have to sound at least once.
  const std::vector<std::vector<s32>> during = run(period * 2);
  const bool stillPlaying = h.onGameValue([] { return sScenario::get()->isMovieAnimePlaying(); });
  ASSERT_TRUE(stillPlaying) << "the movie outlasts the frames looked at";
  EXPECT_TRUE(framesOf(during).empty());
  EXPECT_FALSE(h.onGameValue([&] { return gui->getTrans(); })) << "not drawn over the movie";
  h.onGame([] { sAppUnit::get()->deleteMovieAnime(); });
  ASSERT_TRUE(h.waitUntil([] { return !sScenario::get()->isMovieAnimePlaying(); }, 200));
  EXPECT_FALSE(framesOf(run(period + 2)).empty()) << "the pulses come back";
}

TEST_F(uKokoroScopeMainGUIRoad, APagePrintsItsLineAndTheDisplayVariableFollows) {
  h.onGame([&] {
    gui->setLine(0, "First line of the testimony");
    gui->setLine(1, "Second");
    gui->setLine(12, "none");  // no thirteenth line: nothing happens
    gui->showPage(false);
  });
  EXPECT_EQ(h.onGameValue([&] { return gui->getVar(G::VAR_PAGE); }), 1);
  h.frame();
  EXPECT_TRUE(h.onGameValue([&] { return gui->isLinePrinting(); })) << "typed out";
  // The finish is followed by a frame before the printing state and the variable are read.
  h.onGame([&] { gui->finishLine(true); });
  h.frame();
  EXPECT_FALSE(h.onGameValue([&] { return gui->isLinePrinting(); }));
  // Finishing takes the variable from 1 to 301. The 302 further down comes from showPage instead:
  // page 2, plus 100 for backward, plus 200 for the last page.
  EXPECT_EQ(h.onGameValue([&] { return gui->getVar(G::VAR_PAGE); }), 301);
  EXPECT_TRUE(h.onGameValue([&] { return gui->getLine(0)->getCursor() == nullptr; })) << "the whole line shown";

  // The last page, forward and backward; the variable cleared.
  h.onGame([&] {
    owner->mPageMgr.setCurrent(1);
    gui->showPage(false);
  });
  EXPECT_EQ(h.onGameValue([&] { return gui->getVar(G::VAR_PAGE); }), 202);
  h.onGame([&] { gui->showPage(true); });
  EXPECT_EQ(h.onGameValue([&] { return gui->getVar(G::VAR_PAGE); }), 302);
  // 0 can't be mistaken for a page, as the lowest page value is 1.
  h.onGame([&] { gui->clearLineVar(); });
  EXPECT_EQ(h.onGameValue([&] { return gui->getVar(G::VAR_PAGE); }), 0);
}

TEST_F(uKokoroScopeMainGUIRoad, ThePointingPhaseSwingsTheNeedlesOutInSevenFrames) {
  h.onGame([&] {
    // Set before the open, which then ends with look 2 where the other phase ends with look 1.
    owner->mPhase = 1;
    gui->open(false);
  });
  // Emotion 0 at level 2 swings from -27 to -70 degrees; emotion 2 (level 4) goes straight on.
  std::vector<f32> angles;
  std::vector<s32> state2;
  // The limit turns an opening that never ends into a failure of the assertion below instead of an
  // endless loop.
  for (u32 i = 0; i < 120 && h.onGameValue([&] { return gui->isBusy(); }); ++i) {
    h.frame();
    angles.push_back(h.onGameValue([&] { return gui->getEmotion(0).getNeedleAngle(); }));
    state2.push_back(h.onGameValue([&] { return gui->getEmotion(2).mState; }));
  }
  ASSERT_FALSE(h.onGameValue([&] { return gui->isBusy(); }));
  EXPECT_EQ(h.onGameValue([&] { return gui->getVar(G::VAR_LOOK); }), 2);
  EXPECT_EQ(states(), (std::vector<s32>{1, 1, 1, 1}));
  EXPECT_NEAR(angles.back(), -70.0f, 1e-3f);
  // Between rest and swing, moving by (swing - rest) / 7 a frame times the delta time.
  const f32 step = delta();
  // Keeps the rest angle and drops the final one. At a delta of 1 that is -27, -33.14, -39.29,
  // -45.43, -51.57, -57.71 and -63.86: seven values, with -70 left out.
  std::vector<f32> between;
  for (f32 a : angles)
    if (a < -27.0f + 1e-3f && a > -70.0f + 1e-3f) between.push_back(a);  // the rest and the way out
  ASSERT_GE(between.size(), 2u);
  for (size_t i = 1; i < between.size(); ++i) EXPECT_NEAR(between[i] - between[i - 1], -43.0f / 7.0f * step, 1e-2f);
  // Rounded up for a delta that doesn't divide 7: at 2 the kept angles are -27, -39.29, -51.57 and
  // -63.86, four of them, from 3.5.
  EXPECT_EQ(between.size(), size_t(std::ceil(7.0f / step))) << "from the rest, seven frames";
}

TEST_F(uKokoroScopeMainGUIRoad, TheTouchSoundPlaysOncePerFrameOnAVisibleObject) {
  h.onGame([&] { gui->showPlain(); });
  // Lets a frame pass and empties the log before the touches are counted.
  run(1);
  h.onGame([&] {
    const cGUIObject* line = gui->getLine(0);
    gui->onTouch(1, line);
    gui->onTouch(1, line);
    gui->onTouch(13, line);
  });
  std::vector<std::vector<s32>> seen = run(1);
  EXPECT_EQ(std::count(seen[0].begin(), seen[0].end(), 220), 1);
  h.onGame([&] {
    gui->onTouch(32, gui->getLine(0));
    gui->onTouch(0x3000, gui->getLine(0));
  });
  seen = run(1);
  EXPECT_EQ(std::count(seen[0].begin(), seen[0].end(), 220), 0) << "kinds 13, 32 and 0x3000 are not touches";
  h.onGame([&] { gui->onTouch(1, gui->getLine(0)); });
  seen = run(1);
  EXPECT_EQ(std::count(seen[0].begin(), seen[0].end(), 220), 1) << "a new frame";
  // The hide and the touch share one lambda with no frame between, so the hide must count at once.
  // A frame has passed since the last touch, so the once-per-frame limit is not what silences this
  // one.
  h.onGame([&] {
    gui->hide();
    gui->onTouch(1, gui->getLine(0));
  });
  seen = run(1);
  EXPECT_EQ(std::count(seen[0].begin(), seen[0].end(), 220), 0) << "not while hidden";
}

TEST_F(uKokoroScopeMainGUIRoad, ARestoreWaitsForTheCaptionThenSettles) {
  u8 bytes[G::SAVE_SIZE] = {};
  h.onGame([&] {
    gui->getCursor().setPosition(KxVector2(40.0f, -30.0f));
    gui->open(false);
  });
  // Two frames in, the opening is still under way, so the save catches its slot and not an idle
  // one.
  h.frames(2);
  h.onGame([&] {
    cSaveBlock block(bytes, sizeof bytes);
    gui->save(block);
  });
  const cSaveBlockView view(bytes, sizeof bytes);
  EXPECT_EQ(view.getS32(G::SAVE_SLOT), G::SLOT_OPEN_EMOTIONS);
  EXPECT_FLOAT_EQ(view.getF32(G::SAVE_CURSOR), 40.0f);
  EXPECT_FLOAT_EQ(view.getF32(G::SAVE_CURSOR + 4), -30.0f);

  h.onGame([&] {
    gui->hide();
    // Moved away from the saved place, so that finding (40, -30) again can only come from the
    // restore.
    gui->getCursor().setPosition(KxVector2(0.0f, 0.0f));
    gui->refreshCaption();  // the caption is busy: the restore waits
    EXPECT_TRUE(gui->restore(view));
  });
  // restore returns true while it has to wait and is simply called again with the same view; false
  // means it has been carried out.
  h.runUntil([&] { return !gui->restore(view); }, 60);
  ASSERT_TRUE(h.onGameValue([&] { return gui->getCaption().isIdle(); }));
  h.onGame([&] {
    EXPECT_EQ(gui->getSlot(), G::SLOT_SETTLE) << "a load settles, whatever was saved";
    EXPECT_FLOAT_EQ(gui->getCursor().getPosition().x, 40.0f);
    EXPECT_FLOAT_EQ(gui->getCursor().getPosition().y, -30.0f);
  });
  h.runUntil([&] { return !gui->isBusy(); }, 60);
  ASSERT_FALSE(h.onGameValue([&] { return gui->isBusy(); }));
  EXPECT_EQ(states(), (std::vector<s32>{0, 0, 0, 0})) << "settled off";
}

TEST_F(uKokoroScopeMainGUIRoad, TheGaugeFrameIsDrawnWhileShownAndGoneAfterTheHide) {
  h.onGame([&] { gui->updateLevels(true); });
  openEmotions();
  EXPECT_GT(framePixels(), 1000u);
  // The count above shows that the frame's colour can be found at all, which gives the zero after
  // the hide its meaning.
  h.onGame([&] { gui->hide(); });
  EXPECT_EQ(framePixels(), 0u);
  EXPECT_EQ(states(), (std::vector<s32>{0, 0, 0, 0}));
}

TEST_F(uKokoroScopeMainGUIRoad, ALayoutWithoutTheScopesPartsLeavesOperationsHarmless) {
  // A second GUI beside the fixture's, with the same owner. Its layout path is set before addUnit,
  // so the unit starts with the other layout.
  G* bare = h.onGameValue([&] {
    auto* g = new G;
    g->setGUIPath("UI\\0_system\\02_common\\caption");
    g->setOwner(owner.get());
    return h.getMain()->getUnit()->addUnit(sAppUnit::LINE_GUI_01, g, sAppUnit::MASK_PAUSE_GUI) ? g : nullptr;
  });
  ASSERT_NE(bare, nullptr);
  h.frames(2);
  h.onGame([&] {
    EXPECT_EQ(bare->getLine(0), nullptr);
    EXPECT_EQ(bare->getCaptionCopy(), nullptr);
    // A missing variable reads -1, unlike a cleared one, which reads 0.
    EXPECT_EQ(bare->getVar(G::VAR_PAGE), -1) << "no variables";
    bare->setLine(0, "text");
    bare->showPage(false);
    bare->finishLine(true);
    EXPECT_FALSE(bare->isLinePrinting());
    bare->updateLevels(true);
    bare->setGaugeLevel(7, 3);  // past the four gauges
    bare->hoverEmotion(4);
    bare->decideEmotion(0);
    bare->getCursor().move(KxVector2(500.0f, 0.0f));
    bare->playInsert();
  });
  h.frames(2);
  EXPECT_EQ(h.onGameValue([&] { return bare->getSlot(); }), G::SLOT_NONE) << "the insert ends at once";
  // Goes through a whole open and hide with no needles or gauges of the scope's layout to work on;
  // the hide must still leave it not shown.
  h.onGame([&] { bare->open(false); });
  h.frames(10);
  h.onGame([&] { bare->hide(); });
  h.frames(2);
  EXPECT_FALSE(h.onGameValue([&] { return bare->isShown(); }));
}

}  // namespace
