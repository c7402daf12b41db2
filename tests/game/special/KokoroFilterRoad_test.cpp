// The emotion scope's screen tint and background in the real main system,
// headless, on the bundle as shipped: the tint's strength frame by frame for
// one and for three emotions, its stops, the tinted frame read back, no tint
// while a movie animation plays; the background's two timelines shown by
// index, hidden during a movie animation, saved and killed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/effect/uEffect.h"
#include "engine/framework/cUnitRef.h"
#include "engine/render/rTexture.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "engine/movie/uMovie.h"
#include "game/movie/uMovieAnime.h"
#include "game/script/sScenario.h"
#include "game/special/cKokoroFilter.h"
#include "game/special/uKokoroScope.h"
#include "game/special/uKokoroScopeBG.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using F = cKokoroFilter;

// Stands in for the scope's main GUI, which holds the filter and updates it
// once a frame.
class uKokoroFilterHolder : public uAppUnit {
  KX_DECLARE_DTI(uKokoroFilterHolder)
 public:
  void move() override { filter.update(); }
  void kill() override {
    filter.release();
    uAppUnit::kill();
  }
  cKokoroFilter filter;
};
KX_DEFINE_DTI(uKokoroFilterHolder, uAppUnit, 0);

struct Tint {
  f32 strength = 0;  // 0 while the plane is not drawn
  f32 r = 0, g = 0, b = 0;
};

class KokoroFilterRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ScenarioHarness::Options o;
    o.scenario = false;
    o.resourceRoot = KX_BUNDLE_FOLDER;
    ASSERT_TRUE(h.start(o));
  }
  uKokoroFilterHolder* addFilter() {
    uKokoroFilterHolder* f = h.onGameValue([&] {
      auto* u = new uKokoroFilterHolder;
      if (!h.getMain()->getUnit()->addUnit(sAppUnit::LINE_GUI, u, sAppUnit::MASK_PAUSE_GUI)) return (uKokoroFilterHolder*)nullptr;
      u->filter.create();
      u->filter.create();  // once only
      return u;
    });
    holder = f;
    return f;
  }
  Tint tint() {
    return h.onGameValue([&] {
      Tint t;
      const uImagePlaneFilter* p = holder->filter.getPlane();
      if (!p || !p->getTrans() || !p->isShown()) return t;
      t.strength = p->mColor.w;
      t.r = p->mColor.x;
      t.g = p->mColor.y;
      t.b = p->mColor.z;
      return t;
    });
  }
  // The tint of each of the next n frames.
  std::vector<Tint> run(u32 n) {
    std::vector<Tint> out;
    for (u32 i = 0; i < n; ++i) {
      h.frame();
      out.push_back(tint());
    }
    return out;
  }
  void start(std::initializer_list<s32> emotions) {
    h.onGame([&] {
      holder->filter.clear();
      for (s32 e : emotions) holder->filter.add(e);
      holder->filter.start();
    });
  }
  // The screen's mean colour over its middle.
  std::array<f32, 3> screen() {
    h.frames(3);  // the screen shows what was recorded frames before
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readScreen(&w, &ht);
    std::array<f32, 3> sum{};
    u32 n = 0;
    for (s32 y = ht / 4; y < ht * 3 / 4; ++y)
      for (s32 x = w / 4; x < w * 3 / 4; ++x, ++n)
        for (u32 c = 0; c < 3; ++c) sum[c] += px[size_t(y * w + x) * 4 + c];
    for (f32& s : sum) s /= f32(n ? n : 1);
    return sum;
  }

  // The mean colour of the screen's top tenth.
  std::array<f32, 3> band() {
    h.frames(3);
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readScreen(&w, &ht);
    std::array<f32, 3> sum{};
    u32 n = 0;
    for (s32 y = ht - ht / 10; y < ht; ++y)  // rows from the bottom
      for (s32 x = 0; x < w; ++x, ++n)
        for (u32 c = 0; c < 3; ++c) sum[c] += px[size_t(y * w + x) * 4 + c];
    for (f32& s : sum) s /= f32(n ? n : 1);
    return sum;
  }

  ScenarioHarness h;
  cUnitRef<uKokoroFilterHolder> holder;
};

constexpr f32 kEps = 1e-5f;

TEST_F(KokoroFilterRoad, ThePlaneIsMadeOnceHiddenInTheGUILineWithTheWhiteTexture) {
  ASSERT_NE(addFilter(), nullptr);
  h.onGame([&] {
    const uImagePlaneFilter* p = holder->filter.getPlane();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getMoveLine(), u32(sAppUnit::LINE_GUI_00));
    EXPECT_EQ(p->getDrawView(), 1u);
    EXPECT_FALSE(p->isShown());
    ASSERT_NE(p->getTexture(), nullptr);
    EXPECT_STREQ(p->getTexture()->getPath(), F::TEXTURE_PATH);
    EXPECT_EQ(h.getMain()->getUnit()->countUnit(sAppUnit::LINE_GUI_00, &uImagePlaneFilter::DTI), 1u);
  });
  // Nothing added: start leaves it off.
  start({});
  EXPECT_EQ(h.onGameValue([&] { return holder->filter.mState; }), s32(F::STATE_OFF));
  EXPECT_FALSE(h.onGameValue([&] { return holder->filter.getPlane()->isShown(); }));
  // A fifth emotion is ignored.
  h.onGame([&] {
    for (s32 e : {0, 1, 2, 3, 1}) holder->filter.add(e);
    EXPECT_EQ(holder->filter.mCount, 4u);
    EXPECT_EQ(holder->filter.mEmotion[3], 3);
  });
}

TEST_F(KokoroFilterRoad, OneEmotionFadesInHoldsFadesOutAndStartsAgain) {
  ASSERT_NE(addFilter(), nullptr);
  start({1});
  const std::vector<Tint> seen = run(160);
  for (u32 i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    const f32 x = f32(i % 75);  // frame i shows time i, the cycle back at 0 every 75
    const f32 want = x < 5 ? 0.15f * x / 5 : x < 70 ? 0.15f : 0.15f * (1 - (x - 70) / 5);
    EXPECT_NEAR(seen[i].strength, want, kEps);
    if (want > 0) {
      EXPECT_EQ(seen[i].r, 1.0f);
      EXPECT_EQ(seen[i].g, 0.0f);
      EXPECT_EQ(seen[i].b, 0.0f);
    }
  }
}

TEST_F(KokoroFilterRoad, ThreeEmotionsHoldInTurnBlendIntoTheNextAndCycleFromFive) {
  ASSERT_NE(addFilter(), nullptr);
  start({0, 2, 3});
  const std::vector<Tint> seen = run(110);
  f32 colour[3][3];
  for (s32 e = 0; e < 3; ++e) ASSERT_TRUE(F::getColor(e == 0 ? 0 : e + 1, colour[e]));
  // Frames 0-34 show row 0 from time 0; then each row runs times 5-34.
  u32 row = 0;
  f32 x = 0;
  for (u32 i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    const f32 want = x < 5 ? 0.15f * x / 5 : 0.15f;
    EXPECT_NEAR(seen[i].strength, want, kEps);
    const f32 t = x < 30 ? 0 : (x - 30) / 5;
    const f32* a = colour[row];
    const f32* b = colour[(row + 1) % 3];
    if (want > 0) {
      EXPECT_NEAR(seen[i].r, a[0] + (b[0] - a[0]) * t, kEps);
      EXPECT_NEAR(seen[i].g, a[1] + (b[1] - a[1]) * t, kEps);
      EXPECT_NEAR(seen[i].b, a[2] + (b[2] - a[2]) * t, kEps);
    }
    x += 1;
    if (x >= 35) {
      x = 5;
      row = (row + 1) % 3;
    }
  }
}

TEST_F(KokoroFilterRoad, StopPassesOnceMoreOrHidesAtOnce) {
  ASSERT_NE(addFilter(), nullptr);
  start({1});
  run(30);
  h.onGame([&] { holder->filter.stop(false); });
  const std::vector<Tint> last = run(100);
  for (u32 i = 0; i < last.size(); ++i) {
    SCOPED_TRACE(i);
    const f32 x = f32(i);
    const f32 want = x < 5 ? 0.15f * x / 5 : x < 70 ? 0.15f : x < 75 ? 0.15f * (1 - (x - 70) / 5) : 0.0f;
    EXPECT_NEAR(last[i].strength, want, kEps);
  }
  EXPECT_EQ(h.onGameValue([&] { return holder->filter.mState; }), s32(F::STATE_OFF));

  start({1});
  run(20);
  EXPECT_GT(tint().strength, 0.1f);
  h.onGame([&] { holder->filter.stop(true); });
  EXPECT_FALSE(h.onGameValue([&] { return holder->filter.getPlane()->isShown(); })) << "hidden at once";
  EXPECT_EQ(h.onGameValue([&] { return holder->filter.mState; }), s32(F::STATE_OFF));
}

TEST_F(KokoroFilterRoad, SlotsOutsideTheFourEmotionsTintNothing) {
  ASSERT_NE(addFilter(), nullptr);
  start({-1});
  for (const Tint& t : run(20)) EXPECT_EQ(t.strength, 0.0f);
  start({7, 1});
  const std::vector<Tint> seen = run(70);
  for (u32 i = 0; i < 35; ++i) EXPECT_EQ(seen[i].strength, 0.0f) << i;
  EXPECT_NEAR(seen[40].strength, 0.15f, kEps) << "the next slot's emotion is tinted in its turn";
}

TEST_F(KokoroFilterRoad, TheFrameTurnsRedByTheStrengthButNotDuringAMovieAnimation) {
  ASSERT_NE(addFilter(), nullptr);
  const std::array<f32, 3> plain = screen();
  start({1});
  h.frames(20);  // held at 0.15
  const std::array<f32, 3> red = screen();
  EXPECT_NEAR(red[0], plain[0] * 0.85f + 255 * 0.15f, 4.0f);
  EXPECT_NEAR(red[1], plain[1] * 0.85f, 4.0f);
  EXPECT_NEAR(red[2], plain[2] * 0.85f, 4.0f);
  const std::array<f32, 3> tintedTop = band();
  EXPECT_GT(tintedTop[0] - tintedTop[1], 30.0f) << "the band below shows the tint too";

  // While the bundle's movie 0 plays, the plane is not drawn: the top of
  // the screen (a black band or the movie's black and white frame number)
  // keeps its red and green alike, where the tint would lift red by 38.
  h.onGame([] { sAppUnit::get()->createMovieAnime(0, true); });
  ASSERT_TRUE(h.waitUntil([] {
    sAppUnit* u = sAppUnit::get();
    auto* movie = static_cast<uMovieAnime*>(u->findUnit(sAppUnit::LINE_GUI, &uMovieAnime::DTI, 0));
    return movie && movie->getMovie() && movie->getMovie()->getStatus() == uMovie::STATUS_PLAYING;
  }, 600));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(h.onGameValue([] { return sScenario::get()->isMovieAnimePlaying(); }));
    EXPECT_FALSE(h.onGameValue([&] { return holder->filter.getPlane()->getTrans(); })) << "not drawn over the movie";
    const std::array<f32, 3> top = band();
    EXPECT_NEAR(top[0], top[1], 6.0f) << top[0] << " " << top[1] << " " << top[2];

    EXPECT_NEAR(top[2], top[1], 6.0f);
  }
  // Its end gives the tint back.
  h.onGame([] { sAppUnit::get()->deleteMovieAnime(); });
  h.frames(2);
  EXPECT_TRUE(h.onGameValue([&] { return holder->filter.getPlane()->getTrans(); }));
}

// ---- the background ----

class KokoroScopeBGRoad : public KokoroFilterRoad {
 protected:
  uKokoroScopeBG* addBG() {
    return h.onGameValue([&] {
      sUnit* units = h.getMain()->getUnit();
      auto* scope = new uKokoroScope;
      auto* bg = new uKokoroScopeBG;
      scope->mpBG = bg;  // the scope makes none of its own
      if (!units->addUnit(sAppUnit::LINE_GUI, scope, 0x120000) || !units->addUnit(sAppUnit::LINE_GUI, bg, 0x120000))
        return (uKokoroScopeBG*)nullptr;
      bg->setOwner(scope);
      this->scope = scope;
      this->bg = bg;
      return bg;
    });
  }
  // Whether each timeline and its units are shown.
  // Two frames on: the timelines hand their display bit to their units as they move.
  std::array<bool, 2> shown() {
    h.frames(2);
    return h.onGameValue([&] {
      std::array<bool, 2> out{};
      for (u32 i = 0; i < 2; ++i) {
        const uScheduler* s = bg->getTimeline(i);
        bool on = s && s->isShown();
        for (u32 u = 0; s && u < s->getUnitNum(); ++u) {
          const auto* unit = kxCast<cUnit>(s->getUnit(u));
          if (unit && unit->isShown() != on) ADD_FAILURE() << "timeline " << i << " unit " << u;
        }
        out[i] = on;
      }
      return out;
    });
  }
  cUnitRef<uKokoroScope> scope;
  cUnitRef<uKokoroScopeBG> bg;
};

using Shown = std::array<bool, 2>;

TEST_F(KokoroScopeBGRoad, BothTimelinesComeFromTheBundleWithTheirEffectUnitsInViewTwo) {
  ASSERT_NE(addBG(), nullptr);
  h.onGame([&] {
    EXPECT_EQ(bg->getOwner(), scope.get());
    for (u32 i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      const uScheduler* s = bg->getTimeline(i);
      ASSERT_NE(s, nullptr);
      ASSERT_NE(s->getData(), nullptr) << "loaded";
      EXPECT_STREQ(s->getData()->getPath(), uKokoroScopeBG::TIMELINE_PATH[i]);
      EXPECT_EQ(s->getMoveLine(), u32(sAppUnit::LINE_SCHEDULER));
      EXPECT_EQ(s->getUnitGroup() & 0x20000, 0x20000u);
      EXPECT_FALSE(s->isPause());
      ASSERT_EQ(s->getUnitNum(), 1u);
      const auto* fx = kxCast<uEffect>(s->getUnit(0));
      ASSERT_NE(fx, nullptr);
      EXPECT_NE(fx->getEffectList(), nullptr);
      EXPECT_EQ(fx->getDrawView(), 2u);
    }
  });
  EXPECT_EQ(shown(), (Shown{false, false}));
  h.frames(10);
  h.onGame([&] {
    for (u32 i = 0; i < 2; ++i) EXPECT_EQ(kxCast<cUnit>(bg->getTimeline(i)->getUnit(0))->getDrawView(), 2u);
  });
}

TEST_F(KokoroScopeBGRoad, TheIndexPicksTheTimelineAndAMovieAnimationHidesBoth) {
  ASSERT_NE(addBG(), nullptr);
  h.onGame([&] {
    bg->mIndex = 0;
    bg->setShown(true);
  });
  EXPECT_EQ(shown(), (Shown{true, false}));
  h.onGame([&] {
    bg->mIndex = 1;
    bg->setShown(true);
  });
  EXPECT_EQ(shown(), (Shown{false, true}));
  h.onGame([&] { bg->setShown(false); });
  EXPECT_EQ(shown(), (Shown{false, false}));
  // Shown, then a movie animation: both hidden while it lasts.
  h.onGame([&] { bg->setShown(true); });
  h.onGame([] { sAppUnit::get()->createMovieAnime(0, true); });
  EXPECT_EQ(shown(), (Shown{false, false}));
  h.frames(5);
  EXPECT_EQ(shown(), (Shown{false, false}));
  h.onGame([] { sAppUnit::get()->deleteMovieAnime(); });
  EXPECT_EQ(shown(), (Shown{false, true}));
}

TEST_F(KokoroScopeBGRoad, TheSaveBlockAndTheKill) {
  ASSERT_NE(addBG(), nullptr);
  h.onGame([&] {
    bg->mIndex = 1;
    bg->setShown(true);
    std::array<u8, 16> block;
    block.fill(0xCD);
    cSaveBlock out(block.data(), 16);
    bg->save(out);
    EXPECT_EQ(block, (std::array<u8, 16>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0}));
    bg->mIndex = 0;
    bg->mShown = false;
    ASSERT_TRUE(bg->load(cSaveBlockView(block.data(), 16)));
    EXPECT_EQ(bg->mIndex, 1);
    EXPECT_TRUE(bg->mShown);
    // A block naming a third timeline, or cut short, changes nothing.
    block[0] = 2;
    EXPECT_FALSE(bg->load(cSaveBlockView(block.data(), 16)));
    block[0] = 0;
    EXPECT_FALSE(bg->load(cSaveBlockView(block.data(), 15)));
    EXPECT_EQ(bg->mIndex, 1);
  });
  cUnitRef<uScheduler> t0, t1;
  h.onGame([&] {
    t0 = bg->getTimeline(0);
    t1 = bg->getTimeline(1);
    bg->kill();
  });
  h.frames(3);
  EXPECT_TRUE(h.onGameValue([&] { return !bg && !t0 && !t1; }));
}

}  // namespace
