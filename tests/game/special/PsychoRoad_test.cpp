// The psycho display as a script runs it over the bundle's plain rooms
// (layouts 0 and 1) with the bundle's witness at stage position 3: the
// appearance with its chain and five locks at their joints, the breaks, the
// clear with and without the finale, the chain and locks in the picture,
// the locks' texture shift, the save block and its stepwise restore, and data
// that lets it down (a lock type past the tables, a timeline without a model,
// a refused block).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "engine/render/nDrawMaterial.h"
#include "game/character/uQuakeEffect.h"
#include "game/character/uScene.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppModel.h"
#include "game/script/sScenario.h"
#include "game/special/uPsychoGUI.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using P = uPsychoGUI;

// The bundle's witness, in the archive of its own files.
constexpr s32 kActor = 6, kPosition = 3;
enum : s32 { L_STAGE_0, L_STAGE_1, L_APPEAR, L_BREAK, L_CLEAR, L_CLEAR_BARE, L_SHOW, L_BAD_TYPE };
constexpr u32 kDone = 50;

sScenario* sce() { return sScenario::get(); }
uScene* scene() { return sce()->getScene(); }
P* psycho() { return sAppUnit::findSlot<P>(sAppUnit::SLOT_PsychoGUI); }

std::vector<std::string> bundleFiles() {
  std::vector<std::string> files = {"table/APP_PARAM_ID_BG.prp", "table/APP_PARAM_ID_CHARACTER.prp",
                                    "table/APP_PARAM_CHARACTER_POS.prp", "archive/bg010_eng.arc",
                                    "archive/bg011_eng.arc", "archive/chr_court_006.arc"};
  for (const char* model : {"etc008", "etc009", "etc011"})
    for (const char* ext : {".mod", ".mrl", ".lmt"})
      files.push_back(std::string("obj/etc/") + model + "/" + model + ext);
  for (const char* t : {"0000", "0001", "0002", "0003", "0004", "0005", "0006", "0007", "0008", "0009"})
    files.push_back(std::string("obj/etc/etc009/motion/etc009_") + t + ".sdl");
  for (const char* t : {"0000", "0001", "0010", "0011", "0012", "0013", "0014"})
    files.push_back(std::string("obj/etc/etc008/motion/etc008_") + t + ".sdl");
  files.push_back("obj/etc/etc011/motion/etc011_eng_0000.sdl");
  return files;
}

class PsychoRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ScriptFixture s("sce01");
    for (s32 layout : {0, 1}) {
      s.label("stage " + std::to_string(layout)).text("S");
      s.command(120, {layout}).command(140, {kActor, 0, kPosition, 0, 0}).command(144, {kActor});
      s.command(20, {3, kDone}).text("s");
    }
    s.label("appear").text("A").command(235, {4}).command(232).command(20, {3, kDone}).text("a");
    s.label("break").text("B").command(230).command(20, {3, kDone}).text("b");
    s.label("clear").text("C").command(231).command(20, {3, kDone}).text("c");
    s.label("clear bare").text("D").command(217).command(20, {3, kDone}).text("d");
    s.label("show").text("E").command(235, {2}).command(239).command(20, {3, kDone}).text("e");
    s.label("bad type").text("F").command(235, {5}).command(232).command(20, {3, kDone}).text("f");
    row = h.addScript(s);
    ASSERT_TRUE(h.addBundleShaders());
    ASSERT_TRUE(h.addBundleFiles(bundleFiles()));
    prepare();
    ASSERT_TRUE(h.start());
  }
  virtual void prepare() {}

  // The label run until its marker, `each` after every frame.
  bool run(s32 label, const std::function<void()>& each = {}, u32 limit = 600) {
    h.onGame([] { sce()->mReg[3] = 0; });
    if (!h.play(row, u32(label))) return false;
    return h.waitUntil(
        [&] {
          if (each) each();
          return sce()->mReg[3] == kDone;
        },
        limit);
  }
  bool stage(s32 layout) {
    if (!run(layout == 0 ? L_STAGE_0 : L_STAGE_1)) return false;
    return h.waitUntil(
        [&] {
          const uScene* sc = scene();
          const uCharacter* c = sc ? sc->getCharacterByPosition(kPosition) : nullptr;
          return sc && sc->isLoadEnd() && sc->mLayoutNo == layout && c && c->getStep() == 0;
        },
        300);
  }
  // Pixels of a colour of data/models on the screen, a few frames on (the
  // screen shows what was recorded two frames before).
  u32 pixelsOf(const std::array<s32, 3>& rgb) {
    h.frames(3);
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readScreen(&w, &ht);
    u32 n = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4)
      if (std::abs(px[i] - rgb[0]) <= 16 && std::abs(px[i + 1] - rgb[1]) <= 16 && std::abs(px[i + 2] - rgb[2]) <= 16)
        ++n;
    return n;
  }
  static constexpr std::array<s32, 3> kSteel{150, 150, 160}, kBrass{200, 160, 40};

  static bool onChain(u32 rock) {
    const P* g = psycho();
    const uAppModel* lock = g ? g->getModel(P::PLAYER_ROCK + rock) : nullptr;
    return lock && lock->getParent() == g->getModel(P::PLAYER_CHAIN);
  }

  ScenarioHarness h;
  u32 row = 0;
};

// Five locks: the chain on the character, a 10-frame pause once it has
// played, then one lock every 8 frames at joints 20-24; the scene and the
// background fader darken.
TEST_F(PsychoRoad, FiveLocksAppearOneEveryEightFramesAtTheirJoints) {
  ASSERT_TRUE(stage(0));
  u32 frame = 0, chainEnd = 0;
  std::vector<u32> attached(5, 0);
  std::vector<s32> joints(5, -1);
  bool chainOnCharacter = false;
  ASSERT_TRUE(run(L_APPEAR, [&] {
    ++frame;
    const P* g = psycho();
    if (!g) return;
    if (g->mRno == 11 && !chainEnd) chainEnd = frame;
    if (const uAppModel* chain = g->getModel(P::PLAYER_CHAIN))
      chainOnCharacter = chainOnCharacter || chain->getParent() == scene()->getCharacterByPosition(kPosition);
    for (u32 i = 0; i < 5; ++i)
      if (!attached[i] && onChain(i)) {
        attached[i] = frame;
        joints[i] = g->getModel(P::PLAYER_ROCK + i)->getParentNo();
      }
  }));
  EXPECT_TRUE(chainOnCharacter);
  EXPECT_EQ(joints, (std::vector<s32>{20, 21, 22, 23, 24}));
  ASSERT_GT(chainEnd, 0u);
  EXPECT_GE(attached[0], chainEnd + 10);
  EXPECT_LE(attached[0], chainEnd + 13);
  for (u32 i = 1; i < 5; ++i) EXPECT_EQ(attached[i] - attached[i - 1], 8u) << i;
  // The chain and the locks stand in the picture.
  EXPECT_GT(pixelsOf(kSteel), 20u);
  EXPECT_GT(pixelsOf(kBrass), 20u);
  h.onGame([] {
    const P* g = psycho();
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->isBusy());
    EXPECT_EQ(g->mNowRockNum, 4);
    EXPECT_FLOAT_EQ(g->mBgAlpha, 0.0f);
    EXPECT_FLOAT_EQ(scene()->mColorRate, 0.0f);
    EXPECT_EQ(scene()->mBgDark, 1);
    EXPECT_EQ(sAppFade::get()->mpBgFader->mValue, KxVector4(0, 0, 0, 1));
  });

  // The locks' texture moves by half while the scenario's bit 28 is set.
  h.onGame([] { sce()->mSceFlag |= P::SCE_FLAG_ROCK_SHIFT; });
  h.frames(2);
  h.onGame([] {
    nDraw::Material* m = psycho()->getModel(P::PLAYER_ROCK)->getMaterial(0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getBaseUVOffset(), KxVector2(0.0f, 0.5f));
    sce()->mSceFlag &= ~P::SCE_FLAG_ROCK_SHIFT;
  });
  h.frames(2);
  h.onGame([] { EXPECT_EQ(psycho()->getModel(P::PLAYER_ROCK)->getMaterial(0)->getBaseUVOffset(), KxVector2(0, 0)); });

  // Six breaks of five locks: the count goes down to 0 and no further.
  std::vector<s32> left;
  for (u32 i = 0; i < 6; ++i) {
    ASSERT_TRUE(run(L_BREAK)) << i;
    left.push_back(h.onGameValue([] { return psycho()->mNowRockNum; }));
  }
  EXPECT_EQ(left, (std::vector<s32>{3, 2, 1, 0, 0, 0}));

  // The clear with its finale: the background comes back 30 frames after
  // the finale has played, and the display is gone.
  frame = 0;
  u32 finaleEnd = 0, bgBack = 0;
  ASSERT_TRUE(run(L_CLEAR, [&] {
    ++frame;
    const P* g = psycho();
    if (!g) return;
    if (g->mRno == 42 && !finaleEnd) finaleEnd = frame;
    if (g->mRno == 43 && !bgBack) bgBack = frame;
  }));
  ASSERT_GT(finaleEnd, 0u);
  EXPECT_GE(bgBack - finaleEnd, 30u);
  EXPECT_LE(bgBack - finaleEnd, 32u);
  h.onGame([] {
    EXPECT_EQ(psycho(), nullptr);
    EXPECT_EQ(scene()->mBgDark, 0);
    EXPECT_EQ(sAppFade::get()->mpBgFader->mValue, KxVector4(1, 1, 1, 1));
  });
  EXPECT_EQ(pixelsOf(kSteel), 0u);
  EXPECT_EQ(pixelsOf(kBrass), 0u);
}

// On a layout that cannot darken, the colour rate stays 1 while the
// background darkens; the clear without finale ends once the chain broke.
TEST_F(PsychoRoad, OnLayoutOneTheColourStaysAndTheBareClearEndsWithTheChains) {
  ASSERT_TRUE(stage(1));
  f32 lowest = 1.0f;
  ASSERT_TRUE(run(L_APPEAR, [&] { lowest = std::min(lowest, scene()->mColorRate); }));
  EXPECT_FLOAT_EQ(lowest, 1.0f);
  h.onGame([] {
    EXPECT_EQ(scene()->mBgDark, 0);
    EXPECT_EQ(sAppFade::get()->mpBgFader->mValue, KxVector4(0, 0, 0, 1));
  });
  bool finale = false;
  u32 frames = 0;
  ASSERT_TRUE(run(L_CLEAR_BARE, [&] {
    ++frames;
    if (const P* g = psycho()) finale = finale || g->mRno >= 39;
  }));
  EXPECT_FALSE(finale);
  EXPECT_LT(frames, 30u);  // the chain break's 15 frames and the steps around them
  EXPECT_EQ(h.onGameValue([] { return psycho(); }), nullptr);
}

// A save in the middle of the display, the display made again and restored
// step by step: the chain at its end on the character, the unbroken locks
// on it, the broken one not, the quake stopped.
TEST_F(PsychoRoad, ARestoreRebuildsTheChainAndTheUnbrokenLocks) {
  ASSERT_TRUE(stage(0));
  ASSERT_TRUE(run(L_APPEAR));
  ASSERT_TRUE(run(L_BREAK));
  std::vector<u8> block(20, 0xEE);
  h.onGame([&] {
    cSaveBlock out(block.data(), u32(block.size()));
    out.clear();
    psycho()->saveState(out);
    EXPECT_EQ(block[16], 0);  // no-finale
    EXPECT_EQ(block[18], 0);  // the slot's rest stays 0
    sAppUnit::get()->deletePsychoGUI();
  });
  h.frames(3);
  h.onGame([] { sAppUnit::get()->createPsychoGUI(); });
  u32 calls = 0;
  ASSERT_TRUE(h.waitUntil(
      [&] {
        P* g = psycho();
        if (!g) return false;
        ++calls;
        return !g->isRestoring(cSaveBlockView(block.data(), u32(block.size())));
      },
      120));
  EXPECT_LT(calls, 30u);
  h.frames(2);
  h.onGame([] {
    P* g = psycho();
    EXPECT_EQ(g->mRockType, 4);
    EXPECT_EQ(g->mNowRockNum, 3);
    const uScheduler* chain = g->getPlayer(P::PLAYER_CHAIN);
    EXPECT_EQ(chain->getFrameF(), f32(chain->getFrameNum()));
    ASSERT_NE(g->getModel(P::PLAYER_CHAIN), nullptr);
    EXPECT_EQ(g->getModel(P::PLAYER_CHAIN)->getParent(), scene()->getCharacterByPosition(kPosition));
    for (u32 i = 0; i < 4; ++i) EXPECT_TRUE(onChain(i)) << i;
    EXPECT_FALSE(onChain(4));
    EXPECT_FALSE(sAppEffect::get()->mpQuakeEffect[0]->isRunning());
  });
}

// ---- blocks and lock types the data gets wrong

struct BlockCase {
  const char* name;
  u32 rno;
  s32 type, now;
  f32 alpha;
  bool accepted;
};

TEST(PsychoBlock, ATypeANextLockOrAStepOutsideTheTablesIsRefused) {
  const BlockCase cases[] = {
      {"the appearance", 13, 4, 4, 0.5f, true},
      {"idle with one lock", 0, 0, 0, 1.0f, true},
      {"the last reset step", 54, 2, 1, 1.0f, true},
      {"a type past the tables", 0, 5, 0, 1.0f, false},
      {"a negative type", 0, -1, 0, 1.0f, false},
      {"a next lock past the type", 0, 3, 4, 1.0f, false},
      {"a negative next lock", 0, 3, -1, 1.0f, false},
      {"a step between sequences", 26, 1, 1, 1.0f, false},
      {"a step past the tables", 55, 1, 1, 1.0f, false},
      {"a colour rate that is no number", 0, 1, 1, std::numeric_limits<f32>::quiet_NaN(), false},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<u8> bytes(20, 0);
    cSaveBlock out(bytes.data(), u32(bytes.size()));
    out.putU32(0, c.rno);
    out.putS32(4, c.type);
    out.putS32(8, c.now);
    out.putF32(12, c.alpha);
    const cSaveBlockView in(bytes.data(), u32(bytes.size()));
    EXPECT_EQ(P::checkState(in), c.accepted);
    P gui;
    gui.mRno = 7;
    EXPECT_EQ(gui.loadState(in), c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(gui.mRno, 7u) << "a refused block changes nothing";
    }
  }
}

TEST_F(PsychoRoad, ALockTypePastTheTablesStartsNothing) {
  ASSERT_TRUE(stage(0));
  bool busy = false;
  ASSERT_TRUE(run(L_BAD_TYPE, [&] { busy = busy || (psycho() && psycho()->isBusy()); }, 60));
  EXPECT_FALSE(busy);
  h.onGame([] {
    ASSERT_NE(psycho(), nullptr);
    EXPECT_EQ(psycho()->mRno, 0u);
    EXPECT_EQ(psycho()->getModel(P::PLAYER_CHAIN), nullptr);
  });
}

// The save record with a display whose block is refused: the scenario's
// store refuses the whole record.
TEST_F(PsychoRoad, TheScenarioRefusesARecordWithABadDisplayBlock) {
  ASSERT_TRUE(stage(0));
  ASSERT_TRUE(run(L_SHOW));
  h.onGame([] {
    std::vector<u8> record(sScenario::RECORD_SIZE, 0);
    sce()->save(record.data());
    constexpr u32 kBlock = 13104;
    EXPECT_EQ(cSaveBlockView(record.data() + kBlock, 20).getS32(4), 2);
    cSaveBlock(record.data() + kBlock, 20).putS32(8, 3);  // the next lock past the type
    EXPECT_FALSE(sce()->store(record.data()));
  });
}

// A lock timeline whose first unit is no model: the appearance and the
// restore go on without that lock once its timeline has played.
class PsychoWithoutLockModel : public PsychoRoad {
 protected:
  void prepare() override {
    // The bundle's insight sign: a timeline of 30 frames with no unit.
    std::ifstream in(std::string(KX_BUNDLE_FOLDER) + "/nativeIOS/UI/3_mg/34_insight/fi_insight_sign.sdl",
                     std::ios::binary);
    const std::string sign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(sign.empty());
    ASSERT_TRUE(h.writeUserFile("nativeIOS/obj/etc/etc008/motion/etc008_0000.sdl", sign));
  }
};

TEST_F(PsychoWithoutLockModel, TheAppearanceAndTheRestoreGoOnWithoutTheLocks) {
  ASSERT_TRUE(stage(0));
  ASSERT_TRUE(run(L_APPEAR, {}, 900));
  h.onGame([] {
    EXPECT_FALSE(psycho()->isBusy());
    EXPECT_NE(psycho()->getModel(P::PLAYER_CHAIN), nullptr);
    EXPECT_EQ(psycho()->getModel(P::PLAYER_ROCK), nullptr);
  });
  std::vector<u8> block(20, 0);
  h.onGame([&] {
    cSaveBlock out(block.data(), u32(block.size()));
    psycho()->saveState(out);
    sAppUnit::get()->deletePsychoGUI();
  });
  h.frames(3);
  h.onGame([] { sAppUnit::get()->createPsychoGUI(); });
  EXPECT_TRUE(h.waitUntil(
      [&] {
        P* g = psycho();
        return g && !g->isRestoring(cSaveBlockView(block.data(), u32(block.size())));
      },
      200));
}

}  // namespace
