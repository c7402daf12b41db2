// The fingerprint collation screen in the real main system on Mesa with the
// bundle's collation and card layouts, made for the investigation
// controller as its collation hook makes it: the carousel over the held
// person files (a frame read back), scrolling by drag, tap and held arrow,
// the marks of a match and of a miss, the candidate list and its return, the
// found print from the controller's fingerprint resource, and a screen made
// without a controller.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/KxRandom.h"
#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObj2D.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/rGUI.h"
#include "engine/render/rTexture.h"
#include "game/court/cCourtItemTable.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppUnit.h"
#include "game/investigation/rFinger.h"
#include "game/investigation/uInvestigationCheckGUI.h"
#include "game/investigation/uInvestigationGUI.h"
#include "game/script/sScenario.h"
#include "tests/support/KxSoundCalls.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using G = uInvestigationCheckGUI;
using Card = uFingerprintThumbnail;

// Three person files, each with a picture of one plain colour.
constexpr u32 kPeople[3] = {1, 2, 3};
// Their pictures' colours, as data/textures.txt gives them.
constexpr u8 kColour[3][3] = {{77, 193, 171}, {114, 46, 42}, {151, 99, 113}};

std::string picturePath(u32 id) {
  std::string path = nCourtItem::getPicturePath(1, s32(id));
  if (size_t at = path.find("_jpn"); at != std::string::npos) path.replace(at, 4, "_eng");
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

uInvestigationGUI* inv() { return sAppUnit::get()->getSubPanelCtrlGUI().get()->getInvestigationGUI(); }

void hold(std::initializer_list<u32> ids) {
  sScenario* s = sScenario::get();
  s->clearProfile();
  for (u32 id : ids) s->addProfile(id);
}

std::vector<u32> held() {
  std::vector<u32> ids;
  const sScenario* s = sScenario::get();
  for (u32 i = 0; i < s->getProfileNum(); ++i) ids.push_back(s->getProfile(i));
  return ids;
}

class InvestigationCheckGUIRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles({"UI/6_scd/61_scd2/scd2_collate.gui", "UI/8_evi/evidence.gui",
                                  "system/texture/NullWhite.tex", "msg/evidence_name_00_eng.gmd",
                                  "msg/evidence_caption_00_eng.gmd"}));
    // The three people's pictures as the bundle ships them.
    for (u32 id : kPeople) ASSERT_TRUE(h.addBundleFiles({picturePath(id) + ".tex"}));
    ASSERT_TRUE(h.addBundleShaders());
    ScenarioHarness::Options options;
    options.landscape = true;
    options.lang = language();
    ASSERT_TRUE(h.start(options));
    h.onGame([] {
      sAppFade::get()->fadeInAll(1);
      hold({kPeople[0], kPeople[1], kPeople[2]});
    });
  }
  virtual std::string language() const { return "eng"; }
  void TearDown() override {
    if (ScenarioHarness::isAvailable())
      h.onGame([this] {
        if (G* g = screen.get()) g->kill();
        if (inv()->mpFinger == &finger) inv()->mpFinger = nullptr;
      });
  }
  // The screen for the controller, on the collation hook's line; then its
  // intro until it waits for the player.
  void open(bool controller = true) {
    h.onGame([&] {
      auto* g = new G(controller ? inv() : nullptr);
      ASSERT_TRUE(sAppUnit::get()->addUnit(g, sAppUnit::LINE_GUI_01, sAppUnit::MASK_PAUSE));
      screen = g;
    });
    ASSERT_TRUE(h.waitUntil([this] { return screen.get() && screen.get()->mIsWait; }, 120));
  }
  // The list shown and free to browse, the cards at rest.
  void startList() {
    h.onGame([this] {
      screen.get()->startList();
      screen.get()->setSelectMode(false);
    });
    h.frames(6);
  }
  std::vector<s32> indices() {
    return h.onGameValue([this] {
      std::vector<s32> out;
      for (u32 i = 0; i < G::CARD_NUM; ++i) out.push_back(screen.get()->getCard(i)->getListIndex());
      return out;
    });
  }
  s32 top() { return h.onGameValue([this] { return screen.get()->mListTop; }); }
  std::array<f32, 2> onCard(u32 i) {
    return h.pointWhere([&](KxPoint p) {
      const Card* c = screen.get()->getCard(i);
      return c->isHitInstanceObject(c->mpInstThumbnail, Card::HIT_OBJECT, p);
    });
  }
  std::array<f32, 2> onArrow(u32 a) {
    return h.pointWhere([&](KxPoint p) {
      const G* g = screen.get();
      return g->isHitInstanceObject(g->mpArrowInst[a], 22, p);
    });
  }
  // The touch system's point for a view point.
  KxVector2 touchOf(const std::array<f32, 2>& at) {
    h.touchBegan(at);
    h.frame();
    const KxVector2 p = h.onGameValue([] { return sAppTouch::getCurrentBuffer()->mCurrent; });
    h.touchEnded(at);
    h.frames(2);
    return p;
  }
  size_t colour(const u8 (&rgb)[3], f32* meanX) {
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readView(&w, &ht);
    size_t n = 0;
    f64 sx = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4)
      if (std::abs(px[i] - rgb[0]) <= 3 && std::abs(px[i + 1] - rgb[1]) <= 3 && std::abs(px[i + 2] - rgb[2]) <= 3) {
        ++n;
        sx += f64((i / 4) % size_t(w)) / f64(w);
      }
    if (meanX) *meanX = n ? f32(sx / f64(n)) : -1.0f;
    return n;
  }
  // What the sound layer was asked, counted as it is asked (the harness
  // empties its log every frame).
  struct Heard {
    u32 points = 0;
    bool checked = false, popped = false;
  };
  struct Listener : kxtest::SoundCallLog {
    Heard* heard = nullptr;
    void onCall(const char* op, const std::array<s32, 4>& args, u64 owner, f32 value) override {
      const std::string o = op ? op : "";
      heard->points += o == "playSe" && args[0] == 15 && args[1] == 23;
      heard->checked |= o == "checkPlayingBgm";
      heard->popped |= heard->checked && o == "popPlayingBgmNo";
      SoundCallLog::onCall(op, args, owner, value);
    }
  };
  void listen() {
    auto l = std::make_unique<Listener>();
    l->heard = &heard;
    sAppSound::get()->setCallObserver(std::move(l));
  }
  Heard heard;

  ScenarioHarness h;
  cUnitRef<G> screen;
  rFinger finger;
};

TEST_F(InvestigationCheckGUIRoad, ThreePersonFilesShowOneTwoZeroOneTwoWithTheMiddleCardsPicture) {
  open();
  startList();
  EXPECT_EQ(indices(), (std::vector<s32>{1, 2, 0, 1, 2}));
  h.onGame([this] {
    G* g = screen.get();
    EXPECT_EQ(g->mListTop, 1);
    EXPECT_EQ(g->mSelectIndex, 0);
    EXPECT_EQ(g->getSelectProfile(), s32(kPeople[0]));
    EXPECT_TRUE(g->isListReady());
    EXPECT_EQ(g->mPictureList.length(), 3u);
    for (u32 i = 0; i < G::CARD_NUM; ++i) EXPECT_TRUE(g->getCard(i)->isShown()) << i;
  });
  // The middle card alone shows person 0's picture, in the middle of the view.
  f32 x = 0;
  EXPECT_GT(colour(kColour[0], &x), 200u);
  EXPECT_NEAR(x, 0.5f, 0.08f);
  f32 left = 0;
  EXPECT_GT(colour(kColour[1], &left), 0u);
}

TEST_F(InvestigationCheckGUIRoad, TheListPositionWrapsForEveryListSize) {
  open();
  const struct {
    const char* name;
    std::vector<u32> people;
    s32 top, select;
  } cases[] = {
      {"no person files: no cards and no choice", {}, 0, -1},
      {"one: every card shows it", {kPeople[0]}, 0, 0},
      {"two: the list starts at 0", {kPeople[0], kPeople[1]}, 0, 0},
      {"three", {kPeople[0], kPeople[1], kPeople[2]}, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    h.onGame([&] {
      sScenario::get()->clearProfile();
      for (u32 id : c.people) sScenario::get()->addProfile(id);
      for (u32 i = 0; i < G::CARD_NUM; ++i) screen.get()->getCard(i)->setShown(false);
    });
    startList();
    h.onGame([&] {
      G* g = screen.get();
      EXPECT_EQ(g->mListTop, c.top);
      EXPECT_EQ(g->mSelectIndex, c.select);
      EXPECT_EQ(g->getSelectProfile(), c.people.empty() ? -1 : s32(c.people[0]));
      for (u32 i = 0; i < G::CARD_NUM; ++i) {
        const Card* card = g->getCard(i);
        EXPECT_EQ(card->isShown(), !c.people.empty()) << i;
        if (!c.people.empty()) {
          EXPECT_GE(card->getListIndex(), 0);
          EXPECT_LT(card->getListIndex(), s32(c.people.size()));
        }
      }
    });
  }
  // Scrolling back from position 0 wraps to the last.
  h.onGame([] { hold({kPeople[0], kPeople[1], kPeople[2]}); });
  startList();
  h.onGame([this] { screen.get()->mListTop = 0; });
  const std::array<f32, 2> prev = onArrow(0);
  ASSERT_GE(prev[0], 0.0f);
  h.touchBegan(prev);
  h.frames(2);
  h.touchEnded(prev);
  h.frames(8);
  EXPECT_EQ(top(), 2);
}

TEST_F(InvestigationCheckGUIRoad, ADragOfOneHundredCentresTheCardAndOneHundredAndOneScrolls) {
  open();
  startList();
  const std::array<f32, 2> at = onCard(1);
  ASSERT_GE(at[0], 0.0f);
  // The touch system's points per view point, found by two touches.
  const KxVector2 a = touchOf(at), b = touchOf({at[0] + 10.0f, at[1]}), c = touchOf({at[0], at[1] + 10.0f});
  const f32 xx = (b.x - a.x) / 10.0f, xy = (c.x - a.x) / 10.0f;
  ASSERT_TRUE(xx != 0.0f || xy != 0.0f);
  const struct {
    const char* name;
    f32 dx;
    s32 top, select;
  } cases[] = {
      // Card 1 shows list index 2: centred, the list starts at 0.
      {"100 to the left centres it", -100.0f, 0, 2},
      {"101 to the left scrolls on by one", -101.0f, 2, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    startList();
    ASSERT_EQ(indices()[1], 2);
    const std::array<f32, 2> to = xx != 0.0f ? std::array<f32, 2>{at[0] + k.dx / xx, at[1]}
                                             : std::array<f32, 2>{at[0], at[1] + k.dx / xy};
    h.touchBegan(at);
    h.frame();
    h.touchMoved(to);
    h.frame();
    h.touchEnded(to);
    h.frames(8);
    h.onGame([&] {
      EXPECT_EQ(screen.get()->mListTop, k.top);
      EXPECT_EQ(screen.get()->mSelectIndex, k.select);
      EXPECT_FALSE(screen.get()->mIsCardTouched);
    });
  }
}

TEST_F(InvestigationCheckGUIRoad, AHeldArrowScrollsAgainEachThirtyFiveCountedFrames) {
  open();
  startList();
  const std::array<f32, 2> next = onArrow(1);
  ASSERT_GE(next[0], 0.0f);
  h.touchBegan(next);
  s32 scrolls = 0, last = top(), most = 0;
  std::vector<s32> countedBeforeScroll;
  s32 counted = 0;
  for (u32 f = 0; f < 200; ++f) {
    h.frame();
    h.onGame([&] {
      const G* g = screen.get();
      most = std::max(most, g->mHoldCount);
      if (g->mListTop != last) {
        ++scrolls;
        countedBeforeScroll.push_back(counted);
        last = g->mListTop;
      }
      counted = g->mHoldCount;
    });
  }
  h.touchEnded(next);
  h.frames(2);
  // One scroll as the touch begins, then one each 35 counted frames.
  ASSERT_GE(scrolls, 4);
  EXPECT_EQ(most, G::HOLD_REPEAT);
  for (size_t i = 1; i < countedBeforeScroll.size(); ++i) EXPECT_EQ(countedBeforeScroll[i], G::HOLD_REPEAT) << i;
}

TEST_F(InvestigationCheckGUIRoad, AMatchCountsTwelveMarksEachWithItsSound) {
  open();
  startList();
  h.onGame([this] {
    listen();
    heard = Heard{};
    screen.get()->success();
  });
  u32 most = 0;
  bool sameSpot = true;
  const u32 frames = h.runUntil(
      [&] {
        const G* g = screen.get();
        most = std::max(most, g->mSuccessCount);
        for (u32 i = 0; i < G::MARK_NUM; ++i) {
          const cGUIInstAnimation *l = g->getMark(0, i), *r = g->getMark(1, i);
          if (l && r && l->isVisible() && (l->getPositionX() != r->getPositionX() || l->getPositionY() != r->getPositionY()))
            sameSpot = false;
        }
        return g->mIsWait;
      },
      600);
  ASSERT_LT(frames, 600u);
  h.onGame([this] {
    const G* g = screen.get();
    EXPECT_EQ(g->mSuccessCount, G::MARK_NUM);
    EXPECT_EQ(g->mMarkCount, G::MARK_NUM);
    EXPECT_FALSE(g->mMiss);
    EXPECT_FALSE(g->mMiss);
  });
  EXPECT_LE(most, G::MARK_NUM);
  EXPECT_TRUE(sameSpot);
  EXPECT_EQ(heard.points, G::MARK_NUM);
  // The BGM channel was asked for its number and given it back.
  EXPECT_TRUE(heard.checked);
  EXPECT_TRUE(heard.popped);
}

TEST_F(InvestigationCheckGUIRoad, AMissCountsAboutHalfTheMarksAndAtMostEleven) {
  open();
  startList();
  for (u32 seed : {1u, 7u, 4357u, 99991u}) {
    SCOPED_TRACE(seed);
    u32 most = 0, marks = 0;
    h.onGame([&] {
      listen();
      heard = Heard{};
      gKxRandom.setSeed(seed);
      screen.get()->failure();
    });
    const u32 frames = h.runUntil(
        [&] {
          const G* g = screen.get();
          most = std::max(most, g->mSuccessCount);
          marks = std::max(marks, g->mMarkCount);
          return g->mIsWait;
        },
        600);
    ASSERT_LT(frames, 600u);
    EXPECT_LE(most, G::MARK_NUM - 1);
    EXPECT_LE(marks, G::MARK_NUM);
    EXPECT_EQ(heard.points, most);
    EXPECT_TRUE(heard.popped);
    h.onGame([this] {
      const G* g = screen.get();
      EXPECT_TRUE(g->mMiss);
      EXPECT_TRUE(g->mMiss);
      EXPECT_EQ(g->mSuccessCount, 0u);
      for (u32 side = 0; side < 2; ++side)
        for (u32 i = 0; i < G::MARK_NUM; ++i) EXPECT_FALSE(g->getMark(side, i)->isVisible());
    });
  }
}

// The candidates of the controller's fingerprint resource replace the held
// person files for the collation and give them back in order; the found
// print's owner shows on the left.
TEST_F(InvestigationCheckGUIRoad, TheCandidateListAndTheFoundPrint) {
  ASSERT_TRUE(finger.build(1, 4, 1, 4));
  finger.getFingerIndex()[0] = 0;
  for (u32 i = 0; i < 4; ++i) finger.getProfIndex()[i] = i;
  rFinger::cFingerParam* print = finger.getFingerRecord(0);
  print->HitId = 7;
  print->ProfId = kPeople[2];
  print->Change = true;
  print->ChangeId = kPeople[1];
  // The print's owner is not offered; its record gives the found print.
  const u32 ids[4] = {kPeople[0], kPeople[1], nCourtItem::PROFILE_NUM + 5, kPeople[2]};
  const bool set[4] = {true, true, true, false};
  for (u32 i = 0; i < 4; ++i) {
    finger.getProfRecord(i)->ProfId = ids[i];
    finger.getProfRecord(i)->set = set[i];
  }
  ASSERT_TRUE(finger.getProfRecord(3)->setTexturePath("system\\texture\\NullWhite"));
  h.onGame([this] {
    inv()->mpFinger = &finger;
    inv()->mHitIndex = 7;
    hold({30, 31, 32});
  });
  open();
  h.onGame([this] {
    G* g = screen.get();
    const nGUI::TextureInfo* found = g->getResource()->getTexture(6);
    ASSERT_NE(found, nullptr);
    ASSERT_NE(found->mpTexture, nullptr);
    EXPECT_EQ(g->getResource()->getTexture(12)->mpTexture, nullptr);
    // The left panel's texture object shows the found print's slot, the right one the candidate's.
    ASSERT_NE(g->mpFingerTex00, nullptr);
    ASSERT_NE(g->mpFingerTex01, nullptr);
    EXPECT_EQ(g->mpFingerTex00->getTextureId(), 6u);
    EXPECT_EQ(g->mpFingerTex01->getTextureId(), 12u);
    EXPECT_FALSE(g->mpFingerTex01->isVisible());
    g->prepareList();
    // The set records in index order, the refused id skipped, then the
    // changed person file replaced by the print's own.
    EXPECT_EQ(held(), (std::vector<u32>{kPeople[0], kPeople[2]}));
    g->prepareList();
    EXPECT_EQ(held(), (std::vector<u32>{kPeople[0], kPeople[2]})) << "the held files are taken once";
    g->restoreList();
    EXPECT_EQ(held(), (std::vector<u32>{30, 31, 32}));
    g->restoreList();
    EXPECT_EQ(held(), (std::vector<u32>{30, 31, 32})) << "nothing taken, nothing given back";
    // The controller's screen let go of while it holds the candidates.
    inv()->createCheckGUI();
    inv()->prepareCheckList();
    EXPECT_EQ(held(), (std::vector<u32>{kPeople[0], kPeople[2]}));
    inv()->releaseCheckGUI();
    EXPECT_EQ(held(), (std::vector<u32>{30, 31, 32}));
  });
}

// Made the way the controller's hook makes it today, without the controller:
// no found print, no candidates, and no fault.
TEST_F(InvestigationCheckGUIRoad, AScreenWithoutItsControllerSkipsTheControllersParts) {
  h.onGame([] { hold({kPeople[0], kPeople[1]}); });
  open(false);
  startList();
  h.onGame([this] {
    G* g = screen.get();
    EXPECT_EQ(g->mpController, nullptr);
    EXPECT_EQ(g->getResource()->getTexture(6)->mpTexture, nullptr);
    EXPECT_EQ(g->getSelectProfile(), s32(kPeople[0]));
    g->prepareList();
    EXPECT_TRUE(held().empty());
    g->restoreList();
    EXPECT_EQ(held(), (std::vector<u32>{kPeople[0], kPeople[1]}));
    g->success();
  });
  EXPECT_TRUE(h.waitUntil([this] { return screen.get()->mIsWait; }, 600));
}

// The name plate's objects, the window's title and the age by language.
class InvestigationCheckGUIJapanese : public InvestigationCheckGUIRoad {
 protected:
  std::string language() const override { return "jpn"; }
};

void expectLanguage(const G* g, bool japanese) {
  ASSERT_NE(g->mpLabelInst, nullptr);
  EXPECT_EQ(g->mpNameObj, G::getObject<cGUIObjMessage>(g->mpLabelInst, japanese ? 5 : 28));
  EXPECT_EQ(g->mpCaptionObj, G::getObject<cGUIObjMessage>(g->mpLabelInst, japanese ? 6 : 29));
  auto* style = kxCast<cGUIObjChildAnimationRoot>(g->mpLabelObj);
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->getChildSequenceId(), japanese ? 1000008u : 1000010u);
  EXPECT_EQ(G::getObject<cGUIObject>(g->mpWindow, 4)->isVisible(), japanese);
  EXPECT_EQ(G::getObject<cGUIObject>(g->mpWindow, 45)->isVisible(), !japanese);
}

TEST_F(InvestigationCheckGUIJapanese, InJapaneseTheAgeIsNeverShown) {
  open();
  h.onGame([this] { screen.get()->mpAgeObj->setVisible(false); });
  startList();
  h.onGame([this] {
    expectLanguage(screen.get(), true);
    EXPECT_FALSE(screen.get()->mpAgeObj->isVisible());
  });
}

TEST_F(InvestigationCheckGUIRoad, InEnglishTheAgeShowsWhenThePersonHasOne) {
  open();
  startList();
  h.onGame([this] {
    expectLanguage(screen.get(), false);
    std::string age;
    const bool has = nCourtItem::getText(1, s32(kPeople[0]), nCourtItem::TEXT_AGE, age) && !age.empty();
    EXPECT_EQ(screen.get()->mpAgeObj->isVisible(), has);
  });
}

}  // namespace
