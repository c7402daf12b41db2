// The emotion scope's pictures: the pulse's factor as a table; then the real
// main system, headless, on the bundle's pictures of scope 1: page turns
// between pages of one picture and of two, slides to either side, the slide
// read back from the screen, picking by priority, the pulse of the selected
// piece, the restore, and a scope whose picture layout the bundle lacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/gui/cGUIInstance.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/nGUIUtility.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/special/nKokoroScopeTable.h"
#include "game/special/uKokoroScope.h"
#include "game/special/uKokoroScopeImageGUI.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using G = uKokoroScopeImageGUI;
using I = cKokoroScopeImage;
using T = nKokoroScopeTable::KOKORO_STATEMENT;

TEST(KokoroScopeImageTable, ThePulseRisesOverTwentyFramesAndFalls) {
  struct Case {
    f32 t;
    u32 factor;
  };
  const Case cases[] = {{0, 0}, {5, 64}, {10, 128}, {19.9f, 254}, {20, 256}, {30, 128}, {39, 12}, {40, 0}};
  for (const Case& c : cases) EXPECT_EQ(I::getPulseFactor(c.t), c.factor) << c.t;
  // Each component in 1/256 steps, truncated.
  const KxColor k = I::scaleColor(KxColor(60, 60, 60, 255), 128);
  EXPECT_EQ(k.r, 30);
  EXPECT_EQ(k.a, 127);
  EXPECT_EQ(I::scaleColor(KxColor(60, 61, 1, 0), 256).g, 61);
}

// Statements of our own for the cases the tables lack: two pages of one
// picture with one scene, and a picture number past scope 1's five.
constexpr T kOwn[] = {
    {0, 0, 2, 100, {0, 0, 0, 0}, -1, -1, -1, -1},
    {0, 1, 2, 100, {0, 0, 0, 0}, -1, -1, -1, -1},
    {0, 2, 9, 0, {0, 0, 0, 0}, -1, -1, -1, -1},
};

class uKokoroScopeImageGUIRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ScenarioHarness::Options o;
    o.scenario = false;
    o.resourceRoot = KX_BUNDLE_FOLDER;
    o.landscape = landscape();
    ASSERT_TRUE(h.start(o));
    gui = add(1);
    ASSERT_NE(gui, nullptr);
    h.frames(2);
  }
  virtual bool landscape() const { return false; }
  G* add(u32 scopeNo) {
    G* g = h.onGameValue([&] {
      sAppUnit* units = h.getMain()->getUnit();
      auto* scope = new uKokoroScope;
      scope->mScope = scopeNo;
      if (!units->addUnit(sAppUnit::LINE_GUI_01, scope, sAppUnit::MASK_PAUSE_GUI)) return (G*)nullptr;
      auto* image = new G;
      image->setOwner(scope);
      scope->mpImageGUI = image;
      if (!units->addUnit(sAppUnit::LINE_GUI_01, image, sAppUnit::MASK_PAUSE_GUI)) return (G*)nullptr;
      owner = scope;
      return image;
    });
    return g;
  }
  // The pages of scope 1's testimony 0 (or of our own rows), current page `page`.
  void usePages(const T* rows, u32 n, u32 page) {
    h.onGame([&] {
      cKokoroScopePageMgr& p = owner->mPageMgr;
      p.clear();
      for (u32 i = 0; i < n; ++i) p.insertPage(i, i, &rows[i]);
      p.setCurrent(page);
      p.setCurrent(page);
    });
  }
  void useTestimony(u32 page) {
    const nKokoroScopeTable::KOKORO_TESTIMONY* t = nKokoroScopeTable::getTestimony(1, 0);
    ASSERT_NE(t, nullptr);
    usePages(t->statements, t->statementCount, page);
  }
  // Puts the current page up at once, then turns to `page` by `kind`.
  void turnTo(u32 page, u32 kind, bool instant = false) {
    h.onGame([&] {
      owner->mPageMgr.setCurrent(page);
      gui->turn(kind, instant, owner->mPageMgr);
    });
  }
  void putUp() {
    h.onGame([&] { gui->turn(I::KIND_PUT, true, owner->mPageMgr); });
    h.frames(2);
  }
  struct Look {
    f32 x;
    s32 var;
    bool operator==(const Look&) const = default;
  };
  friend void PrintTo(const Look& l, std::ostream* os) { *os << "{" << l.x << "," << l.var << "}"; }
  std::vector<Look> looks() {
    return h.onGameValue([&] {
      std::vector<Look> out;
      for (u32 i = 0; i < gui->getImageNum(); ++i) out.push_back({gui->getImage(i)->getX(), gui->getImage(i)->getVar()});
      return out;
    });
  }
  bool busy() { return h.onGameValue([&] { return gui->isBusy(); }); }
  // The screen position (as touches give it) of the middle of a piece's hit
  // area, or of the overlap of two.
  KxPoint middleOf(const cKokoroScopePiece* a, const cKokoroScopePiece* b = nullptr) {
    return h.onGameValue([&] {
      KxRect r = a->mpRect->getScreenRect();
      if (b) {
        const KxRect s = b->mpRect->getScreenRect();
        r = KxRect(std::max(r.left, s.left), std::max(r.top, s.top), std::min(r.right, s.right),
                   std::min(r.bottom, s.bottom));
      }
      const KxPoint origin = nGUI::toViewportPosition(KxPoint{0, 0}, 2, 0);
      return KxPoint{(r.left + r.right) / 2 - origin.x, (r.top + r.bottom) / 2 - origin.y};
    });
  }
  cKokoroScopePiece* piece(u32 image, u32 i) {
    return h.onGameValue([&] { return gui->getImage(image)->getPiece(i); });
  }

  ScenarioHarness h;
  G* gui = nullptr;
  cUnitRef<uKokoroScope> owner;
};

TEST_F(uKokoroScopeImageGUIRoad, SetUpTakesScopeOnesFivePicturesHidden) {
  h.onGame([&] {
    EXPECT_EQ(gui->getDrawView(), G::DRAW_VIEW);
    ASSERT_NE(gui->getNullInstance(), nullptr);
    EXPECT_FLOAT_EQ(gui->getNullInstance()->getPositionX(), 0.0f);
    ASSERT_EQ(gui->getImageNum(), 5u);
    const u32 pieces[5] = {1, 2, 3, 1, 2};
    for (u32 i = 0; i < 5; ++i) {
      const I* image = gui->getImage(i);
      EXPECT_EQ(std::string(image->getName()), "image" + std::to_string(i));
      EXPECT_NE(image->getInstance(), nullptr);
      ASSERT_EQ(image->getPieceNum(), pieces[i]) << i;
      for (u32 k = 0; k < image->getPieceNum(); ++k) EXPECT_NE(image->getPiece(k)->mpRect, nullptr);
    }
    const cKokoroScopePiece* b = gui->getImage(1)->getPiece(0);
    EXPECT_EQ(b->mId, 10);
    ASSERT_NE(b->mpText, nullptr);
    EXPECT_EQ(std::string(b->mpText), "Scope 1 piece B") << "message 51 of the piece names";
    EXPECT_EQ(gui->getImage(1)->getPiece(1)->mId, 11);
    EXPECT_FALSE(gui->isBusy());
  });
  for (const Look& l : looks()) EXPECT_EQ(l, (Look{I::HIDDEN_X, I::VALUE_HIDDEN}));
}

// Turns between pages: one picture with another scene changes only its
// variable, the same scene nothing; two pictures slide, the old one out to
// the side the turn leaves by (and its scene hidden), the new one in.
TEST_F(uKokoroScopeImageGUIRoad, TurnsChangeScenesOrSlidePictures) {
  struct Case {
    const char* name;
    bool own;  // our rows, else scope 1's testimony 0
    u32 from, to, kind;
    bool slides;
    std::vector<Look> after;  // of pictures 0-4
  };
  constexpr f32 S = I::SCREEN_X;
  constexpr s32 N = I::VALUE_HIDDEN;
  // Putting the first page up sends every other picture out to the right.
  const Case cases[] = {
      {"one picture, another scene", false, 2, 3, I::KIND_NEXT, false, {{S, N}, {S, N}, {0, 100}, {S, N}, {S, N}}},
      {"one picture, back to its scene", false, 3, 2, I::KIND_PREV, false, {{S, N}, {S, N}, {0, 2}, {S, N}, {S, N}}},
      {"one picture, one scene", true, 0, 1, I::KIND_NEXT, false, {{S, N}, {S, N}, {0, 100}, {S, N}, {S, N}}},
      {"next: out to the left", false, 0, 1, I::KIND_NEXT, true, {{-S, N}, {0, 0}, {S, N}, {S, N}, {S, N}}},
      {"previous: out to the right", false, 1, 0, I::KIND_PREV, true, {{0, 2}, {S, N}, {S, N}, {S, N}, {S, N}}},
      {"a picture past the scope's puts nothing up", true, 0, 2, I::KIND_NEXT, false,
       {{S, N}, {S, N}, {0, 100}, {S, N}, {S, N}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.onGame([&] { gui->resetAll(); });
    if (c.own)
      usePages(kOwn, 3, c.from);
    else
      useTestimony(c.from);
    putUp();
    const std::vector<Look> before = looks();
    turnTo(c.to, c.kind);
    EXPECT_EQ(busy(), c.slides);
    if (!c.slides) {
      // Only the variable may have changed.
      const std::vector<Look> now = looks();
      for (u32 i = 0; i < now.size(); ++i) EXPECT_FLOAT_EQ(now[i].x, before[i].x) << i;
    }
    h.frames(13);
    EXPECT_FALSE(busy());
    EXPECT_EQ(looks(), c.after);
  }
  // Put up in place: every other picture out at once.
  useTestimony(4);
  putUp();
  EXPECT_EQ(looks(), (std::vector<Look>{{S, N}, {S, N}, {S, N}, {0, 0}, {S, N}}));
}

// A next-page turn slides image1 in from the right over 12 frames while
// image0 leaves to the left. Read back from the screen, image1's colour grows
// frame by frame to its full plate, its middle coming nearer to its rest,
// and while both show, image0's middle lies on the other side of that rest.
// Held landscape, as the player sees the screen.
class uKokoroScopeImageGUIView : public uKokoroScopeImageGUIRoad {
 protected:
  bool landscape() const override { return true; }
};

TEST_F(uKokoroScopeImageGUIView, ANextPageSlidesTheNewPictureInOverTwelveFrames) {
  useTestimony(0);
  putUp();
  turnTo(1, I::KIND_NEXT);
  struct Seen {
    u32 count = 0;
    f64 cx = 0, cy = 0;
  };
  auto seen = [&](const std::vector<u8>& px, s32 w, s32 ht, u8 r, u8 g, u8 b) {
    Seen s;
    for (s32 y = 0; y < ht; ++y)
      for (s32 x = 0; x < w; ++x) {
        const u8* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
        if (std::abs(p[0] - r) <= 8 && std::abs(p[1] - g) <= 8 && std::abs(p[2] - b) <= 8) {
          ++s.count;
          s.cx += x;
          s.cy += y;
        }
      }
    if (s.count) s.cx /= s.count, s.cy /= s.count;
    return s;
  };
  std::vector<Seen> in, out;
  std::vector<f32> xs;
  for (u32 i = 0; i < 14; ++i) {
    h.frame();
    xs.push_back(h.onGameValue([&] { return gui->getImage(1)->getX(); }));
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readView(&w, &ht);
    in.push_back(seen(px, w, ht, 40, 200, 90));
    out.push_back(seen(px, w, ht, 200, 40, 40));
  }
  // The picture's X, frame by frame: 1066 x 11/12 ... 0.
  for (u32 i = 0; i < 12; ++i) EXPECT_NEAR(xs[i], I::SCREEN_X * f32(11 - i) / 12.0f, 1e-2f) << i;
  EXPECT_FLOAT_EQ(xs[12], 0.0f);
  const Seen& rest = in.back();
  ASSERT_GT(rest.count, 1000u);
  EXPECT_EQ(out.back().count, 0u) << "image0 has left the screen";
  u32 first = 0;
  while (first < in.size() && in[first].count == 0) ++first;
  ASSERT_LT(first, 3u) << "the picture comes into view at once";
  EXPECT_LT(in[first].count, rest.count / 6) << "only its edge";
  EXPECT_GT(in[first].cx, rest.cx + 10.0) << "its edge shows on the right";
  f64 last = 1e9;
  u32 both = 0;
  for (u32 i = first; i < in.size(); ++i) {
    const f64 dx = in[i].cx - rest.cx, dy = in[i].cy - rest.cy;
    const f64 d = std::sqrt(dx * dx + dy * dy);
    EXPECT_LE(d, last + 0.5) << i;
    last = d;
    if (i > first) {
      EXPECT_GE(in[i].count + 50, in[i - 1].count) << "it grows while it comes in";
    }
    if (in[i].count > 0 && out[i].count > 0 && in[i].count < rest.count * 9 / 10) {
      ++both;
      const f64 ox = out[i].cx - rest.cx, oy = out[i].cy - rest.cy;
      EXPECT_LT(dx * ox + dy * oy, 0.0) << "from the other side, frame " << i;
    }
  }
  EXPECT_GT(both, 3u);
  EXPECT_EQ(h.onGameValue([&] { return gui->getImage(0)->getX(); }), -I::SCREEN_X);
}

// Picking: the middle of a hit area answers its piece, an overlap the
// higher priority, an overlap of equal priority the later piece; a hidden
// piece node or a picture slid away answers nothing.
TEST_F(uKokoroScopeImageGUIRoad, PickTakesThePieceUnderThePointByPriority) {
  useTestimony(1);
  putUp();
  cKokoroScopePiece* b = piece(1, 0);
  cKokoroScopePiece* c = piece(1, 1);
  const KxPoint bMiddle = middleOf(b);
  auto pick = [&](KxPoint at) { return h.onGameValue([&] { return gui->pick(at); }); };
  EXPECT_EQ(pick(middleOf(b)), b);
  EXPECT_EQ(pick(middleOf(c)), c);
  EXPECT_EQ(pick(middleOf(b, c)), c) << "C has the higher priority";
  EXPECT_EQ(pick(KxPoint{1, 1}), nullptr);
  h.onGame([&] { c->mpNull->setVisible(false); });
  EXPECT_EQ(pick(middleOf(b, c)), b) << "a hidden piece is not picked";
  h.onGame([&] { c->mpNull->setVisible(true); });

  useTestimony(2);
  putUp();
  cKokoroScopePiece* d = piece(2, 0);
  cKokoroScopePiece* e = piece(2, 1);
  EXPECT_EQ(pick(middleOf(d, e)), e) << "equal priority: the later piece";
  EXPECT_EQ(pick(middleOf(d)), d);
  EXPECT_EQ(pick(bMiddle), d) << "image1 slid away; image2's D lies there";
}

// The selected piece pulses in the select colour scaled by the blink time;
// the others stay at colour 0.
TEST_F(uKokoroScopeImageGUIRoad, TheSelectedPiecePulses) {
  useTestimony(1);
  putUp();
  cKokoroScopePiece* b = piece(1, 0);
  cKokoroScopePiece* c = piece(1, 1);
  h.onGame([&] {
    gui->mSelectImageColor = KxColor(200, 100, 40, 255);
    owner->mpSelectPiece = b;
  });
  std::vector<u32> factors;
  for (u32 i = 0; i < 45; ++i) {
    h.frame();
    h.onGame([&] {
      const u32 f = I::getPulseFactor(gui->mBlinkTime);
      factors.push_back(f);
      const KxColor want = I::scaleColor(gui->mSelectImageColor, f);
      const KxColor got = b->getColor();
      EXPECT_EQ(got.r, want.r) << i;
      EXPECT_EQ(got.a, want.a) << i;
      EXPECT_EQ(c->getColor().r, 0);
      EXPECT_EQ(c->getColor().a, 0);
      EXPECT_GE(gui->mBlinkTime, 0.0f);
      EXPECT_LT(gui->mBlinkTime, 40.0f);
    });
  }
  EXPECT_EQ(*std::max_element(factors.begin(), factors.end()), 256u) << "full at 20 frames";
}

TEST_F(uKokoroScopeImageGUIRoad, TheBlockKeepsTheVisibilityAndTheRestoreIsBusyOnce) {
  u8 bytes[G::SAVE_SIZE] = {};
  h.onGame([&] {
    gui->setVisible(false);
    cSaveBlock out(bytes, sizeof bytes);
    gui->save(out);
    gui->setVisible(true);
  });
  EXPECT_EQ(bytes[0], 0);
  const cSaveBlockView in(bytes, sizeof bytes);
  h.onGame([&] {
    gui->load(in);
    EXPECT_FALSE(gui->getNullInstance()->isVisible());
    EXPECT_TRUE(gui->restoreStep(in)) << "busy on the first call";
    EXPECT_FALSE(gui->restoreStep(in));
    EXPECT_FALSE(gui->restoreStep(in));
  });
}

// The reveal of an insert page: the first half, then the second.
TEST_F(uKokoroScopeImageGUIRoad, ARevealPlaysItsTwoHalves) {
  const nKokoroScopeTable::KOKORO_TESTIMONY* t = nKokoroScopeTable::getTestimony(1, 1);
  ASSERT_NE(t, nullptr);
  usePages(t->statements, t->statementCount, 3);  // the insert statement, picture 3
  h.onGame([&] {
    gui->reveal(owner->mPageMgr);
    EXPECT_FALSE(gui->isRevealHalfDone(owner->mPageMgr));
    EXPECT_EQ(gui->getImage(3)->getVar(), 104);
    EXPECT_FLOAT_EQ(gui->getImage(3)->getX(), 0.0f);
  });
  ASSERT_LT(h.runUntil([&] { return !gui->isBusy(); }, 30), 30u);
  h.onGame([&] {
    EXPECT_TRUE(gui->isRevealHalfDone(owner->mPageMgr));
    EXPECT_EQ(gui->getImage(3)->getVar(), 103);
  });
}

// Scope 3's picture layout is not in the bundle: its four pictures have no
// instance, variable or pieces' objects; turns, picks and reveals do nothing
// harmful and end.
TEST_F(uKokoroScopeImageGUIRoad, APictureLayoutWithoutItsPartsLeavesOperationsHarmless) {
  G* bare = add(3);
  ASSERT_NE(bare, nullptr);
  h.frames(2);
  const nKokoroScopeTable::KOKORO_TESTIMONY* t = nKokoroScopeTable::getTestimony(3, 0);
  ASSERT_NE(t, nullptr);
  h.onGame([&] {
    ASSERT_EQ(bare->getImageNum(), 4u);
    EXPECT_EQ(bare->getImage(0)->getInstance(), nullptr);
    EXPECT_EQ(bare->getNullInstance(), nullptr);
    cKokoroScopePageMgr& p = owner->mPageMgr;
    for (u32 i = 0; i < t->statementCount; ++i) p.insertPage(i, i, &t->statements[i]);
    p.setCurrent(1);
    bare->turn(I::KIND_NEXT, false, p);
    bare->reveal(p);
    bare->setVisible(false);
    bare->resetAll();
    EXPECT_EQ(bare->pick(KxPoint{100, 100}), nullptr);
  });
  EXPECT_LT(h.runUntil([&] { return !bare->isBusy(); }, 20), 20u);
  EXPECT_EQ(h.onGameValue([&] { return bare->getImage(1)->getX(); }), I::HIDDEN_X) << "never moves";
}

}  // namespace
