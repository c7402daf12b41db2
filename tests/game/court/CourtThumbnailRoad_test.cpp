// The court record's thumbnails and plate in the real main system on Mesa
// with the bundle's thumbnail and plate layouts: the large picture shows the
// selected item in a frame read back, a thumbnail fades towards the strip's
// ends, a tap on another thumbnail selects it, and the plate's detail button
// answers pad 0, a press held while input goes away and a press dragged off.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/cGUIObjPolygon.h"
#include "engine/gui/rGUI.h"
#include "engine/gui/sGUI.h"
#include "engine/render/rTexture.h"
#include "game/court/cCourtItemTable.h"
#include "game/court/uCourtFileGUI.h"
#include "game/court/uCourtFileGUIPlate.h"
#include "game/court/uCourtFileGUIThumbnail.h"
#include "game/court/uCourtFileGUIThumbnailSub.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"
#include "tests/game/court/CourtHarnessSupport.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/KxTexBuilder.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;
using C = uSubPanelCtrlGUI;
using R = uCourtFileGUI;
using T = uCourtFileGUI::uThumbnail;
using P = uCourtFileGUI::uPlate;

// The sample picture of evidence 2; evidence 3's is made white here.
constexpr u8 kPicture2[3] = {114, 166, 222};

std::string caption(u32 id) {
  std::string text;
  nCourtItem::getText(0, s32(id), nCourtItem::TEXT_CAPTION, text);
  return text;
}

// An item's picture file in the English bundle.
std::string bundlePath(s32 id) { return kxtest::courtPicturePath(0, id) + ".tex"; }

class CourtThumbnailRoad : public ::testing::Test {
 protected:
  void start(bool landscape) {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_EQ(h.addScript(kxtest::courtTwoPageScript()), 0u);
    std::vector<std::string> files = {"UI/8_evi/evidence.gui", "UI/1_ig/10_file/plate.gui",
                                      "msg/evidence_name_00_eng.gmd", "msg/evidence_caption_00_eng.gmd",
                                      "msg/iOS_UI_eng.gmd", "system/texture/NullWhite.tex",
                                      bundlePath(s32(noDetail())), bundlePath(2)};
    // The pixel frames count grey: no text is drawn there.
    if (!landscape) {
      const std::vector<std::string> font = kxtest::courtFontFiles();
      files.insert(files.end(), font.begin(), font.end());
    }
    ASSERT_TRUE(h.addBundleFiles(files));
    KxTexBuilder white;
    white.width = white.height = 4;
    const u8 rgba[4] = {255, 255, 255, 255};
    white.data = KxTexBuilder::solid(4, 4, 1, rgba);
    ASSERT_TRUE(h.writeUserFile("nativeIOS/" + bundlePath(3), white.build()));
    ASSERT_TRUE(h.addBundleShaders());
    ScenarioHarness::Options options;
    options.landscape = landscape;
    ASSERT_TRUE(kxtest::startCourtStory(h, options));
    // The first item has no detail, evidence 2 a text cut, 3 an event cut.
    h.onGame([] {
      for (u32 id : {noDetail(), 2u, 3u}) sScenario::get()->addEvidence(id);
    });
    h.onGame([] { sAppUnit::get()->setStateSubPanelCtrlGUI(C::STATE_CFILE); });
    ASSERT_TRUE(atRest());
  }
  static C* ctrl() { return kxtest::courtCtrl(); }
  // The first sample evidence without a detail view.
  static u32 noDetail() {
    u32 id = 4;
    while (nCourtItem::evidence(s32(id)).detail[0] != 0) ++id;
    return id;
  }
  static R* file() { return kxtest::courtFile(); }
  static P* plate() { return file()->getPlate(); }
  bool atRest(u32 limit = 120) { return kxtest::waitRecordAtRest(h, limit); }
  // The plate's button decided within `frames` frames: the record may have
  // moved on to its detail view by the frame the decided look is seen.
  bool decidedWithin(u32 frames) {
    bool decided = false;
    h.runUntil(
        [&] {
          decided = plate()->getState() == P::STATE_DECIDED || file()->getState() == R::STATE_DETAIL;
          return decided;
        },
        frames);
    return decided;
  }
  // The texture in a thumbnail's slot of the shared layout.
  static const rTexture* slotTexture(const T* t) {
    const rGUI* layout = t->getResource();
    const nGUI::TextureInfo* info = layout ? layout->getTexture(t->getSlot()) : nullptr;
    return info ? info->mpTexture : nullptr;
  }
  // A view point on a thumbnail's touch area, found through the unit's own
  // hit test on a grid of the view's points.
  bool pointOn(const uAppGUI* unit, cGUIInstance* instance, s32 object, f32* x, f32* y) {
    h.touchBegan(100, 100);
    h.frame();
    const KxVector2 at = h.onGameValue([] { return sAppTouch::getCurrentBuffer()->mCurrent; });
    h.touchEnded(100, 100);
    h.frames(2);
    const f32 sx = at.x / 100.0f, sy = at.y / 100.0f;
    return h.onGameValue([&] {
      f32 n = 0, mx = 0, my = 0;
      for (f32 vy = 0; vy < 400; vy += 4)
        for (f32 vx = 0; vx < 640; vx += 4) {
          const KxPoint p{s32(vx * sx), s32(vy * sy)};
          const bool hit = object >= 0 ? unit->isHitInstanceObject(instance, object, p)
                                       : unit->getHitObjectId(p) == instance->getId();
          if (hit) n += 1, mx += vx, my += vy;
        }
      if (n == 0) return false;
      *x = mx / n, *y = my / n;
      return true;
    });
  }
  // The select sounds (SE 0/0) since the last call; the harness files the
  // sound calls under the page on screen.
  u32 selectSounds() {
    u32 n = 0;
    const std::vector<ScenarioHarness::Sound>& calls = h.pages().back().sounds;
    for (size_t i = mSoundsSeen; i < calls.size(); ++i)
      n += calls[i].op == "playSe" && calls[i].args[0] == 0 && calls[i].args[1] == 0;
    mSoundsSeen = calls.size();
    return n;
  }
  size_t mSoundsSeen = 0;
  ScenarioHarness h;
};

// ---- frames read back ----

class CourtThumbnailFrames : public CourtThumbnailRoad {
 protected:
  void SetUp() override {
    start(true);
    // The story starts faded out: the frames are read with the screen shown.
    h.onGame([] { sAppFade::get()->fadeInAll(1); });
    h.frames(4);
  }
  struct Count {
    size_t n = 0;
    f32 mean = 0;
    u8 brightest = 0;
  };
  // The grey pixels (a white picture over black at some alpha) of the frame
  // just drawn, below the top band (the picture lies on the strip's row).
  Count grey() {
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readView(&w, &ht);
    Count c;
    f32 sum = 0;
    for (size_t i = size_t(w) * 4 * 200; i + 3 < px.size(); i += 4) {
      const u8 r = px[i], g = px[i + 1], b = px[i + 2];
      if (std::abs(r - g) > 2 || std::abs(g - b) > 2 || r == 0) continue;
      ++c.n;
      sum += r;
      if (r > c.brightest) c.brightest = r;
    }
    c.mean = c.n ? sum / f32(c.n) : 0;
    return c;
  }
  size_t colour(const u8 (&rgb)[3]) {
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readView(&w, &ht);
    size_t n = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4)
      if (std::abs(px[i] - rgb[0]) <= 3 && std::abs(px[i + 1] - rgb[1]) <= 3 && std::abs(px[i + 2] - rgb[2]) <= 3)
        ++n;
    return n;
  }
};

TEST_F(CourtThumbnailFrames, TheLargeThumbnailShowsTheSelectionAndThePageFadesAtTheEdge) {
  // Evidence 2 is shown by the large picture and by small thumbnail 2.
  const size_t before = colour(kPicture2);
  h.onGame([] { file()->selectItem(1); });
  h.frames(3);
  h.onGame([] {
    const rTexture* large = slotTexture(file()->getThumbnail(0));
    ASSERT_NE(large, nullptr);
    EXPECT_NE(std::string(large->getPath()).find("item0_02"), std::string::npos) << large->getPath();
  });
  const size_t area = 128 * 128;  // a picture of the thumbnail layout
  const size_t shown = colour(kPicture2);
  EXPECT_GE(shown, before + area * 3 / 4) << "two pictures of the selection: the large one and its thumbnail";
  h.onGame([] {
    file()->getThumbnail(0)->setDraw(false);
    file()->getThumbnail(2)->setDraw(false);
  });
  h.frames(2);
  EXPECT_LT(colour(kPicture2), area / 10) << "without them, nothing of the selection is left";

  // The record closed, thumbnail 3 (the white picture) is placed alone.
  h.onGame([] { sAppUnit::get()->setStateSubPanelCtrlGUI(1); });
  ASSERT_TRUE(h.runUntil([] { return file()->isClosed(); }, 120) < 120);
  h.onGame([] {
    for (s32 k = 0; k < R::THUMBNAIL_NUM; ++k) file()->getThumbnail(k)->setDraw(false);
  });
  h.frames(2);
  EXPECT_EQ(grey().n, 0u);
  auto place = [&](f32 x) {
    h.onGame([x] {
      T* t = file()->getThumbnail(3);
      t->setDraw(true);
      t->setShown(true);
      t->setPosition(x, R::THUMB_Y);
    });
    h.frames(2);
  };
  place(166);
  const Count half = grey();
  EXPECT_GT(half.n, area / 2);
  EXPECT_NEAR(half.mean, 128.0f, 4.0f);
  EXPECT_LE(half.brightest, 132);
  place(150);
  EXPECT_LE(grey().brightest, 3) << "at the strip's end the picture all but disappears";
  place(400);
  EXPECT_GT(grey().brightest, 250);
}

// ---- the road of taps and pads ----

class CourtThumbnailTaps : public CourtThumbnailRoad {
 protected:
  void SetUp() override { start(false); }
};

TEST_F(CourtThumbnailTaps, TheEdgeFadeTakesEveryFadingObject) {
  struct Case {
    f32 x;
    u8 alpha, shadow;
  };
  const Case cases[] = {{166, 128, 50}, {150, 1, 0}, {149, 1, 0}, {151, 8, 3}, {182, 255, 100}, {181, 248, 97},
                        {500, 255, 100}, {882, 255, 100}, {883, 248, 97}, {914, 1, 0}, {915, 1, 0}, {-40, 1, 0}};
  h.onGame([&] {
    T* t = file()->getThumbnail(1);
    R::uThumbnailSub* in = file()->getThumbnailSub(0);
    auto alphaOf = [](cGUIInstAnimation* i, s32 id) {
      auto* p = kxCast<cGUIObjPolygon>(i->getAnimationRoot()->getObject(id));
      return p ? s32(p->getVertexAlpha()) : -1;
    };
    for (const Case& c : cases) {
      t->setPosition(c.x, R::THUMB_Y);
      for (s32 id : {2, 14, 23}) EXPECT_EQ(alphaOf(t->mpInstThumbnail, id), c.alpha) << c.x << " object " << id;
      EXPECT_EQ(alphaOf(t->mpInstThumbnail, 21), c.shadow) << c.x;
      in->setPosition(c.x, R::THUMB_Y);
      EXPECT_EQ(alphaOf(in->mpInstThumbnail, 21), c.alpha) << c.x << " the incoming shadow is not dimmed";
    }
  });
}

TEST_F(CourtThumbnailTaps, ATapSelectsAnotherThumbnailAndTheSelectedOneReplaysItsPress) {
  f32 x = 0, y = 0;
  cGUIInstance* second = h.onGameValue([] { return static_cast<cGUIInstance*>(file()->getThumbnail(2)->mpInstThumbnail); });
  ASSERT_TRUE(pointOn(file()->getThumbnail(2), second, nCourtThumbnail::HIT_OBJECT, &x, &y));
  h.onGame([] {
    EXPECT_EQ(file()->mSelectItem, 0);
    EXPECT_EQ(file()->getThumbnail(1)->getState(), T::STATE_SELECTED);
    EXPECT_STREQ(plate()->mEviText, caption(noDetail()).c_str());
  });
  selectSounds();
  h.touchBegan(x, y);
  h.frames(2);
  EXPECT_EQ(h.onGameValue([] { return file()->getThumbnail(2)->getState(); }), T::STATE_PRESS_NORMAL);
  h.touchEnded(x, y);
  h.frames(2);
  EXPECT_EQ(selectSounds(), 1u);
  h.onGame([] {
    EXPECT_EQ(file()->mSelectItem, 1);
    EXPECT_EQ(file()->getThumbnail(2)->getState(), T::STATE_SELECTED);
    EXPECT_EQ(file()->getThumbnail(1)->getState(), T::STATE_NORMAL) << "the cursor moved";
    EXPECT_STREQ(plate()->mEviText, caption(2).c_str());
  });

  // Pressing the selected one shows the press look; its release plays the
  // select sound and keeps the selection.
  h.touchBegan(x, y);
  h.frames(2);
  h.onGame([] {
    EXPECT_EQ(file()->getThumbnail(2)->getState(), T::STATE_PRESS_SELECTED);
    EXPECT_TRUE(file()->getThumbnail(2)->mpInstThumbnail->getSequenceId() == nCourtThumbnail::SEQ_PRESSED);
  });
  h.touchEnded(x, y);
  h.frames(2);
  h.onGame([] {
    EXPECT_EQ(file()->mSelectItem, 1);
    EXPECT_EQ(file()->getThumbnail(2)->getState(), T::STATE_SELECTED);
  });
  EXPECT_EQ(selectSounds(), 1u) << "the selected one plays the select sound again";

  // A press slid off thumbnail 3 before its release selects nothing.
  f32 x3 = 0, y3 = 0;
  cGUIInstance* third = h.onGameValue([] { return static_cast<cGUIInstance*>(file()->getThumbnail(3)->mpInstThumbnail); });
  ASSERT_TRUE(pointOn(file()->getThumbnail(3), third, nCourtThumbnail::HIT_OBJECT, &x3, &y3));
  h.touchBegan(x3, y3);
  h.frames(2);
  EXPECT_EQ(h.onGameValue([] { return file()->getThumbnail(3)->getState(); }), T::STATE_PRESS_NORMAL);
  h.touchMoved(x3, 20);
  h.frames(2);
  h.touchEnded(x3, 20);
  h.frames(2);
  h.onGame([] {
    EXPECT_EQ(file()->mSelectItem, 1);
    EXPECT_EQ(file()->getThumbnail(3)->getState(), T::STATE_NORMAL);
  });
  EXPECT_EQ(selectSounds(), 0u) << "slid off: no select sound";
}

TEST_F(CourtThumbnailTaps, PadZeroDecidesTheDetailButtonOnlyWhereThereIsADetail) {
  // Evidence 1 has none: pad 0 and presses are ignored.
  h.pressPad(0);
  h.frames(2);
  h.onGame([] {
    EXPECT_FALSE(plate()->mHasDetail);
    EXPECT_EQ(plate()->getState(), P::STATE_IDLE);
    EXPECT_EQ(file()->getState(), R::STATE_BROWSE);
  });
  h.onGame([] { file()->selectItem(1); });
  h.frames(2);
  ASSERT_TRUE(h.onGameValue([] { return plate()->mHasDetail; }));
  h.pressPad(0);
  EXPECT_TRUE(decidedWithin(4)) << "pad 0 decides at once";
  EXPECT_LT(h.runUntil([] { return file()->getState() == R::STATE_DETAIL_SHOW; }, 300), 300u)
      << "the decided button opens the detail view";
}

TEST_F(CourtThumbnailTaps, APressHeldWhileInputGoesAwayDecidesAndADragOffCancels) {
  h.onGame([] { file()->selectItem(1); });
  ASSERT_TRUE(atRest());
  h.frames(4);
  f32 x = 0, y = 0;
  cGUIInstance* button = h.onGameValue([] { return static_cast<cGUIInstance*>(plate()->mpInstPlate); });
  ASSERT_TRUE(pointOn(plate(), button, -1, &x, &y));
  h.touchBegan(x, y);
  h.frames(2);
  EXPECT_EQ(h.onGameValue([] { return plate()->getState(); }), P::STATE_PRESSED);
  h.touchMoved(x, 10);
  h.frames(2);
  EXPECT_EQ(h.onGameValue([] { return plate()->getState(); }), P::STATE_IDLE) << "dragged off: cancelled";
  h.touchEnded(x, 10);
  h.frames(2);
  EXPECT_EQ(h.onGameValue([] { return file()->getState(); }), R::STATE_BROWSE);

  h.touchBegan(x, y);
  h.frames(2);
  ASSERT_EQ(h.onGameValue([] { return plate()->getState(); }), P::STATE_PRESSED);
  h.onGame([] { sAppFade::get()->fadeOutMaster(30); });
  EXPECT_TRUE(decidedWithin(6)) << "a press held while input is taken away counts as decided";
  h.touchEnded(x, y);
  h.onGame([] { sAppFade::get()->fadeInAll(1); });
  h.frames(4);
}

TEST_F(CourtThumbnailTaps, TheDetailLabelFollowsTheDisplayAndTheTwoSpecialEvidences) {
  struct Case {
    u32 scenario;
    s32 id;
    bool normal;
    const char* label;
  };
  const Case cases[] = {{1, 34, true, "Listen"},  {2, 80, true, "Listen"},     {1, 80, true, "Details"},
                        {2, 34, true, "Details"}, {0, 2, true, "Details"},     {1, 34, false, "Look closer"},
                        {2, 80, false, "Look closer"}};
  h.onGame([&] {
    sScenario* s = sScenario::get();
    const u32 was = s->mScenarioNo;
    for (const Case& c : cases) {
      s->mScenarioNo = c.scenario;
      plate()->setEvidence(c.id, true, c.normal);
      EXPECT_STREQ(plate()->mDetailText, c.label) << c.scenario << " " << c.id;
      EXPECT_EQ(plate()->mpInstPlate->isMouseReaction(), c.normal) << c.id;
    }
    plate()->setEvidence(1, false, true);
    EXPECT_FALSE(plate()->mpInstCaption->isVisible()) << "no detail, no button";
    EXPECT_FALSE(plate()->mpInstPlate->isMouseReaction());
    s->mScenarioNo = was;
  });
}

TEST_F(CourtThumbnailTaps, TheReplaceDisplayShowsTheOldEvidenceThenTheNewOneAtItsEvents) {
  // Evidence 2 (item 1) becomes evidence 3.
  h.onGame([] {
    ctrl()->mEvidenceID = 2;
    ctrl()->mNewEvidenceID = 3;
    sAppUnit::get()->setStateSubPanelCtrlGUI(18);
  });
  ASSERT_TRUE(h.runUntil([] { return plate()->getState() == P::STATE_REPLACE; }, 120) < 120);
  h.frames(2);
  h.onGame([] {
    P* p = plate();
    EXPECT_EQ(p->mOldId, 2);
    EXPECT_EQ(p->mNewId, 3);
    EXPECT_EQ(p->mColumn, 1);
    // Its start: the depth test on, the new picture in the large thumbnail and
    // the selected column's, the label of the display.
    EXPECT_EQ(kxCast<cGUIInstNull>(p->mpInstPlate)->getDepthState(), 1u);
    for (s32 k : {0, 2}) {
      const rTexture* t = slotTexture(file()->getThumbnail(k));
      ASSERT_NE(t, nullptr) << k;
      EXPECT_NE(std::string(t->getPath()).find("item0_03"), std::string::npos) << k << " " << t->getPath();
    }
    EXPECT_STREQ(p->mDetailText, "Look closer");
    EXPECT_TRUE(p->mpInstCaption->isVisible()) << "evidence 3 has a detail";
  });
  // The leaving display closes the frame and the page and restores the texts.
  h.onGame([] {
    file()->endAddEvidence();
    EXPECT_EQ(plate()->getState(), P::STATE_LEAVING);
  });
  h.frames(2);
  h.onGame([] {
    EXPECT_EQ(kxCast<cGUIInstNull>(plate()->mpInstPlate)->getDepthState(), 0u);
    for (s32 k = 1; k < R::THUMBNAIL_NUM; ++k)
      EXPECT_EQ(file()->getThumbnail(k)->getState(), T::STATE_CLOSING) << k;
  });
}

// A plate set up in another language binds that language's objects: id 0
// the first set (one description for both lists, no age), any other id the
// second.
TEST_F(CourtThumbnailTaps, ThePlateBindsItsTextObjectsByLanguage) {
  struct Case {
    u32 language;
    s32 name, evidence, profile, detail;
    u32 style;
  };
  const Case cases[] = {{0, 5, 6, 6, 3, 1000008}, {1, 28, 29, 30, 11, 1000010}, {3, 28, 29, 30, 11, 1000010}};
  for (const Case& c : cases) {
    P* extra = nullptr;
    h.onGame([&] {
      sGUI::get()->setLanguageIdForProperty(c.language, 0);
      extra = new P;
      extra->setOwner(file());
      ASSERT_TRUE(sAppUnit::get()->addUnit(extra, sAppUnit::LINE_GUI_00, 0));
    });
    h.frames(2);
    h.onGame([&] {
      file()->selectList(R::LIST_PROFILE, false);
      ASSERT_NE(extra->mpInstPlate, nullptr);
      cGUIObjRoot* root = extra->mpInstPlate->getAnimationRoot();
      EXPECT_EQ(static_cast<cGUIObject*>(extra->mpObjName), root->getObject(c.name)) << c.language;
      EXPECT_EQ(static_cast<cGUIObject*>(extra->mpObjEviInfo), root->getObject(c.evidence)) << c.language;
      EXPECT_EQ(static_cast<cGUIObject*>(extra->mpObjCasInfo), root->getObject(c.profile)) << c.language;
      EXPECT_EQ(static_cast<cGUIObject*>(extra->mpObjDetail),
                extra->mpInstCaption->getAnimationRoot()->getObject(c.detail))
          << c.language;
      // On the person files the age shows only in the second set.
      extra->setAge("42");
      extra->setListLabels(R::LIST_PROFILE, true);
      EXPECT_EQ(extra->mpObjAge->isVisible(), c.language != 0) << c.language;
      EXPECT_STREQ(extra->mAgeText, "42");
      extra->setCaption("A person.");
      EXPECT_STREQ(extra->mCasText, "A person.");
      EXPECT_EQ(kxCast<cGUIObjChildAnimationRoot>(extra->mpObjStyle)->getChildSequenceId(), c.style) << c.language;
      extra->kill();
      sGUI::get()->setLanguageIdForProperty(1, 0);
      file()->selectList(R::LIST_EVIDENCE, false);
    });
    h.frames(2);
  }
}

}  // namespace
