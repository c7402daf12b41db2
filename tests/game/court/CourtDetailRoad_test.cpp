// The court record's detail views in the real main system on Mesa, with
// the bundle's record, page number, bar and text-cut layouts: an evidence
// with four details turns its pages by the page number's arrows, tapped
// where the player sees them held landscape, while the old cut slides out
// and the new one in; the recorded-sound evidence puts the music aside for
// its stream and brings it back; a movie detail plays at 60 frames a second
// and returns to 30, also when its movie never starts; a detail word of no
// known kind shows nothing.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/KxBytes.h"
#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppTouch.h"
#include "engine/gui/cGUIInstAnimation.h"
#include "engine/gui/cGUIObject.h"
#include "engine/gui/rGUI.h"
#include "game/court/cCourtItemTable.h"
#include "game/court/uCourtFileGUI.h"
#include "game/court/uCourtFileGUIObject.h"
#include "game/court/uPageNoGUI.h"
#include "game/court/uSubPanelButtonGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/cSoundStreamCtrl.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/investigation/uTextcutGUIImpl.h"
#include "game/script/sScenario.h"
#include "game/script/uTextcutGUI.h"
#include "tests/game/court/CourtHarnessSupport.h"
#include "tests/game/framework/GameSoundFiles.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/AppParamTables.h"

namespace {

using kxtest::ScenarioHarness;
using C = uSubPanelCtrlGUI;
using R = uCourtFileGUI;

constexpr s32 kFourDetails = 50;  // event cut 89, text cuts 14, 15 and 16
constexpr s32 kRecordedSound = 80;  // caption 66: text cut 29 with stream 65
constexpr s32 kMovie = 34;          // movie 8

// The first defined evidence without a detail.
s32 noDetailEvidence() {
  for (s32 id = 1; id < s32(nCourtItem::EVIDENCE_DEFINED); ++id)
    if (nCourtItem::getDetailNum(id) == 0) return id;
  return -1;
}
constexpr s32 kBgm = 10;
constexpr u32 kModeDetail = 0x40;

f32 mainFps() { return sMain::get()->getFps(); }

// The memo object's sequence: its detail open (19, low 36) or the rest it
// reaches after (20, 37, 40); its detail close (21, low 38) or the list's
// rest after it (3, 33, 43).
bool objectIn(const uCourtFileGUI::uObject* object, std::initializer_list<u32> ids) {
  const nGUI::FlowInfo* flow = object ? object->getFlow() : nullptr;
  if (!flow) return false;
  for (u32 id : ids)
    if (flow->mId == id) return true;
  return false;
}

class CourtDetailRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_EQ(h.addScript(kxtest::courtTwoPageScript()), 0u);
    ASSERT_TRUE(h.addBundleFiles(kxtest::courtFiles(
        {kxtest::courtRecordFiles(), kxtest::courtBarFiles(),
         {"UI/0_system/02_common/page_no.gui", "UI/2_doc/23_txtcut/txtcut.gui", "msg/evidence_name_00_eng.gmd",
          "msg/evidence_caption_00_eng.gmd", "movie/sample.mp4"}})));
    kxtest::GameSoundFiles sounds;
    sounds.bgm = {u16(kBgm), u16(R::STREAM_REQUEST)};
    ASSERT_TRUE(sounds.write([&](const std::string& path, const std::string& bytes) { return h.writeUserFile(path, bytes); }));
    // Movie 8 as each case wants it: the sample movie, a file that is not
    // there, or no row at all.
    if (mMoviePath != nullptr) {
      AppParamTables::Rows rows;
      for (s32 i = 0; i < 8; ++i) rows.push_back({{"path", ""}});
      if (*mMoviePath) rows.push_back({{"path", mMoviePath}});
      ASSERT_TRUE(h.writeUserFile("nativeIOS/" + AppParamTables::fileName("APP_PARAM_ID_ANIME"),
                                  AppParamTables::makeFile("APP_PARAM_ID_ANIME", rows)));
    }
    ScenarioHarness::Options options;
    options.landscape = mLandscape;
    ASSERT_TRUE(kxtest::startCourtStory(h, options));
  }
  static C* ctrl() { return kxtest::courtCtrl(); }
  static R* file() { return kxtest::courtFile(); }
  static uPageNoGUI* pages() { return ctrl()->getPageNoGUI(); }
  static uTextcutGUIImpl* textLayer() {
    const uTextcutGUI* t = sAppUnit::findSlot<uTextcutGUI>(sAppUnit::SLOT_TextcutGUI);
    return t ? t->getLayerUnit(1) : nullptr;
  }
  static bool detailBit() { return (sScenario::get()->mSceFlag & kModeDetail) != 0; }
  bool atRest(u32 limit = 120) { return kxtest::waitRecordAtRest(h, limit); }
  // The courtroom's record on the held evidence, that evidence selected.
  bool openRecordOn(s32 evidence) {
    h.onGame([&] {
      sScenario::get()->addEvidence(u32(evidence));
      sAppUnit::get()->setStateSubPanelCtrlGUI(C::STATE_CFILE);
    });
    return atRest();
  }
  // The plate's detail button decided: the record starts its detail view.
  void decideDetail() {
    h.onGame([] {
      ASSERT_TRUE(file()->isAtRest());
      file()->mRno = R::STATE_DETAIL;
    });
  }
  // The controller on its detail pages, the page number shown.
  bool onDetailPages(u32 limit = 120) {
    return h.runUntil(
               [] {
                 return ctrl()->mState == C::STATE_CFILE_BACK && ctrl()->mStateProc == C::PROC_WAIT &&
                        pages()->mRno == uPageNoGUI::RNO_SHOWN && file()->getState() == R::STATE_DETAIL_SHOW;
               },
               limit) < limit;
  }
  // The music's fade-out runs on the sound thread: past the frames the
  // wait goes on by the clock.
  bool backInRecord(u32 limit = 120) {
    return h.waitUntil(
        [] { return ctrl()->mState == C::STATE_CFILE && !ctrl()->isStateChanging() && file()->isAtRest(); }, limit);
  }
  // The same once the movie's frame rate has gone back to 30.
  bool backInRecordAtThirty(u32 limit) {
    return h.waitUntil(
        [] {
          return file()->isAtRest() && ctrl()->mState == C::STATE_CFILE && !ctrl()->isStateChanging() &&
                 mainFps() == 30.0f;
        },
        limit);
  }
  // The middle of where page number arrow 0 (previous) or 1 (next) takes
  // touches, in layout points, as its hit test finds it; (-1, -1) when it
  // takes none. On the game thread.
  static std::array<f32, 2> arrowPoint(s32 arrow) {
    const uPageNoGUI* p = pages();
    const auto* a = kxCast<cGUIInstAnimation>(arrow == 0 ? p->mpInstLeft : p->mpInstRight);
    cGUIObjRoot* root = a ? a->getAnimationRoot() : nullptr;
    cGUIObject* hit = root ? root->getObject(3) : nullptr;
    f32 sumX = 0.0f, sumY = 0.0f;
    u32 n = 0;
    if (hit && a->isVisible())
      for (f32 y = 0.0f; y < 640.0f; y += 2.0f)
        for (f32 x = 0.0f; x < 1066.0f; x += 2.0f)
          if (a->isHitInstance(hit, KxVector2(x, y), 1.0f)) {
            sumX += x;
            sumY += y;
            ++n;
          }
    return n ? std::array<f32, 2>{sumX / f32(n), sumY / f32(n)} : std::array<f32, 2>{-1.0f, -1.0f};
  }
  // A finger down on a page number arrow where the player sees it. While it
  // stays down only the arrow can turn the page (a tap turns on the finger's
  // release, a drag needs a move): release() lets it go after the turn.
  bool pressArrow(s32 arrow) {
    const std::array<f32, 2> at = h.onGameValue([&] { return arrowPoint(arrow); });
    if (at[0] < 0.0f) return false;
    mFinger = h.viewPointOf(at[0], at[1]);
    h.touchBegan(mFinger[0], mFinger[1]);
    return true;
  }
  void release() {
    h.touchEnded(mFinger[0], mFinger[1]);
    h.frames(2);
  }
  void tapBack() {
    kxtest::tapBarButton(h, 4);
    h.frames(2);
  }
  // The sound layer's calls of one kind on the current page.
  std::vector<std::array<s32, 4>> calls(const std::string& op) const {
    std::vector<std::array<s32, 4>> out;
    for (const ScenarioHarness::Sound& s : h.pages().back().sounds)
      if (s.op == op) out.push_back(s.args);
    return out;
  }

  bool mLandscape = false;
  std::array<f32, 2> mFinger{};
  // Null: the bundle's movie table is not written.
  const char* mMoviePath = nullptr;
  ScenarioHarness h;
};

// One slide of the cut as the frames show it, the step that ran it.
struct Slide {
  std::vector<f32> x;   // mCutScroll, a frame each
  std::vector<f32> page;  // the text cut's page x where a text cut is open
};

// Held landscape, as the player holds the device, the page number's arrows
// are on the view.
class CourtDetailPages : public CourtDetailRoad {
 protected:
  CourtDetailPages() { mLandscape = true; }
};

TEST_F(CourtDetailPages, FourDetailsTurnByThePageNumberArrowsWhileTheCutsSlide) {
  ASSERT_TRUE(openRecordOn(kFourDetails));
  decideDetail();
  ASSERT_TRUE(onDetailPages());
  h.onGame([] {
    EXPECT_TRUE(detailBit());
    EXPECT_EQ(pages()->getPage(), 0) << "page 1";
    EXPECT_EQ(pages()->getPageMax(), 3) << "of 4";
    EXPECT_EQ(file()->getDetailPageMax(), 3);
    EXPECT_EQ(file()->mDetailKind, R::DETAIL_EVENTCUT);
    EXPECT_TRUE(objectIn(file()->getObject(), {19, 20, 36, 37, 40})) << "the memo object makes room";
  });
  // The next page: the event cut slides out to -1200, page 2 (text cut 14)
  // comes in from 1200, 60 % of the way a frame.
  Slide s;
  ASSERT_TRUE(pressArrow(1));
  ASSERT_TRUE(h.runUntil(
                  [&] {
                    const R* f = file();
                    const u32 step = ctrl()->mLocalRno;
                    if ((step == 11 || step == 12) && (f->mCutScroll != 0.0f || !s.x.empty()))
                      s.x.push_back(f->mCutScroll);
                    if (step == 12 && f->mDetailKind == R::DETAIL_TEXTCUT)
                      s.page.push_back(textLayer()->getPage()->getPositionX());
                    return !s.x.empty() && step == 0;
                  },
                  120) < 120);
  const std::vector<f32> out = {-720.0f, -1008.0f, -1123.2f, 1200.0f};
  ASSERT_GE(s.x.size(), out.size() + 2);
  for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(s.x[i], out[i], 0.01f) << i;
  EXPECT_NEAR(s.x[4], 1200.0f * 0.4f + 0.01f * 0.6f, 0.001f);
  EXPECT_LT(s.x.back(), 2.0f) << "snapped to 0.01 once nearer than 1";
  ASSERT_FALSE(s.page.empty());
  EXPECT_FLOAT_EQ(s.page.front(), 1200.0f) << "the text cut's page follows";
  release();
  h.onGame([] {
    EXPECT_EQ(pages()->getPage(), 1);
    EXPECT_FALSE(pages()->mIsBusy);
    EXPECT_EQ(file()->mDetailKind, R::DETAIL_TEXTCUT);
    EXPECT_TRUE(textLayer()->isShown());
    EXPECT_EQ(file()->mCutScrollTarget, 0.0f) << "the slide ended";
    EXPECT_EQ(file()->mCutScroll, 0.0f) << "at rest the cut follows the page number's drag";
  });
  // On to the last page and round to the first, the event cut, then back
  // round to the last; the previous arrow slides the cut the other way.
  const struct {
    s32 arrow, page, kind;
    bool text;
  } turns[] = {{1, 2, R::DETAIL_TEXTCUT, true},
               {1, 3, R::DETAIL_TEXTCUT, true},
               {1, 0, R::DETAIL_EVENTCUT, false},
               {0, 3, R::DETAIL_TEXTCUT, true},
               {0, 2, R::DETAIL_TEXTCUT, true}};
  for (const auto& t : turns) {
    ASSERT_TRUE(pressArrow(t.arrow)) << t.page;
    ASSERT_TRUE(h.runUntil([] { return ctrl()->mLocalRno != 0; }, 10) < 10) << t.page;
    EXPECT_EQ(h.onGameValue([] { return ctrl()->mLocalRno; }), t.arrow == 0 ? 10u : 11u) << t.page;
    ASSERT_TRUE(h.runUntil([] { return ctrl()->mLocalRno == 0; }, 120) < 120) << t.page;
    release();
    h.onGame([&] {
      EXPECT_EQ(pages()->getPage(), t.page);
      EXPECT_EQ(file()->mDetailKind, t.kind) << t.page;
      EXPECT_EQ(textLayer()->isShown(), t.text) << t.page;
    });
  }
  // Back ends the view: the record browses again, the cut closed.
  tapBack();
  ASSERT_TRUE(backInRecord());
  h.onGame([] {
    EXPECT_FALSE(detailBit());
    EXPECT_FALSE(textLayer()->isShown());
    EXPECT_FALSE(file()->mDetailEndReq);
    EXPECT_TRUE(objectIn(file()->getObject(), {21, 38, 3, 33, 43}));
  });
}

// A long frame (15 display ticks a second: two frames of time) still moves
// the cut 60 % of the way, no more.
TEST_F(CourtDetailPages, ALongFrameSlidesNoFurtherThanSixtyPercent) {
  ASSERT_TRUE(openRecordOn(kFourDetails));
  decideDetail();
  ASSERT_TRUE(onDetailPages());
  h.setFrameRate(15);
  std::vector<f32> x;
  ASSERT_TRUE(pressArrow(1));
  ASSERT_TRUE(h.runUntil(
                  [&] {
                    // From the first frame that moved it.
                    if (ctrl()->mLocalRno == 11 && file()->mCutScroll != 0.0f) x.push_back(file()->mCutScroll);
                    return x.size() >= 2;
                  },
                  30) < 30);
  EXPECT_FLOAT_EQ(x[0], -720.0f);
  EXPECT_FLOAT_EQ(x[1], -720.0f - 480.0f * 0.6f);
}

// The recorded-sound evidence of scenario 2: the music fades out over 500,
// stream 65 is asked for with the text cut, and back fades it out and
// restores the saved music. The harness renders no audio, so no fade runs
// out here and the new piece would wait for the old one: what reaches the
// sound layer is read from its calls and the saved record.
TEST_F(CourtDetailRoad, TheRecordedSoundPutsTheMusicAsideAndBringsItBack) {
  h.onGame([] {
    sScenario::get()->mScenarioNo = R::STREAM_SCENARIO;
    sAppSound::get()->playStream(0, kBgm);
  });
  // The stream's own thread starts it: the bound allows for a loaded machine.
  ASSERT_TRUE(h.waitUntil([] { return sAppSound::get()->isStreamPlaying(0, kBgm); }, 600));
  ASSERT_TRUE(openRecordOn(kRecordedSound));
  const size_t before = h.pages().back().sounds.size();
  decideDetail();
  ASSERT_TRUE(onDetailPages());
  h.onGame([] {
    const R* f = file();
    EXPECT_TRUE(f->mIsStreamDetail);
    EXPECT_EQ(f->mDetailKind, R::DETAIL_TEXTCUT);
    EXPECT_TRUE(textLayer()->isShown());
    EXPECT_TRUE(sAppSound::get()->isKeepPositions()) << "the saved music keeps its place";
    // The saved record names the music that comes back.
    using S = SoundSaveStreams;
    EXPECT_EQ(s32(kxRead32(f->mSoundSave + S::ENTRY_OFFSET + S::CHANNEL)), 0);
    EXPECT_EQ(s32(kxRead32(f->mSoundSave + S::ENTRY_OFFSET + S::NUMBER)), kBgm);
  });
  auto opsFrom = [&](size_t from) {
    std::vector<std::string> out;
    const auto& all = h.pages().back().sounds;
    for (size_t i = from; i < all.size(); ++i) {
      const auto& c = all[i];
      if (c.op == "save" || c.op == "stopStreamFade" || c.op == "stopAllSe" || c.op == "resetBgmVolume" ||
          c.op == "playStreamByParam" || c.op == "restoreStream" || c.op == "restoreSe")
        out.push_back(c.op + " " + std::to_string(c.args[0]) + "," + std::to_string(c.args[1]) + "," +
                      std::to_string(c.args[2]));
    }
    return out;
  };
  EXPECT_EQ(opsFrom(before), (std::vector<std::string>{"save 0,0,0", "stopStreamFade 0,-1,500", "stopAllSe 0,0,0",
                                                       "resetBgmVolume 0,0,0", "playStreamByParam 0,65,0"}));
  const size_t shown = h.pages().back().sounds.size();
  tapBack();
  ASSERT_TRUE(backInRecord());
  h.onGame([] {
    EXPECT_FALSE(file()->mIsStreamDetail);
    EXPECT_FALSE(sAppSound::get()->isKeepPositions());
    EXPECT_FALSE(sAppSound::get()->isSaveDataRestore());
    EXPECT_FALSE(detailBit());
    EXPECT_FALSE(textLayer()->isShown());
  });
  EXPECT_EQ(opsFrom(shown),
            (std::vector<std::string>{"stopStreamFade 0,-1,500", "restoreStream 500,0,0", "restoreSe 0,0,0"}));
}

// Outside scenario 2 the same evidence is a plain text cut: the music plays on.
TEST_F(CourtDetailRoad, TheSameEvidenceElsewhereLeavesTheMusicAlone) {
  h.onGame([] { sAppSound::get()->playStream(0, kBgm); });
  ASSERT_TRUE(openRecordOn(kRecordedSound));
  decideDetail();
  ASSERT_TRUE(onDetailPages());
  h.onGame([] {
    EXPECT_FALSE(file()->mIsStreamDetail);
    EXPECT_TRUE(sAppSound::get()->isStreamPlaying(0, kBgm));
    EXPECT_FALSE(sAppSound::get()->isKeepPositions());
  });
  EXPECT_TRUE(calls("playStreamByParam").empty());
  EXPECT_TRUE(calls("stopStreamFade").empty());
}

// A detail word of no known kind (here the word past the last detail, and
// an evidence without details) shows nothing and ends through state 8:
// the controller never opens the pages.
TEST_F(CourtDetailRoad, AnInvalidDetailShowsNothingAndEnds) {
  ASSERT_GT(noDetailEvidence(), 0);
  ASSERT_TRUE(openRecordOn(noDetailEvidence()));
  decideDetail();
  h.frame();
  h.onGame([] {
    EXPECT_EQ(file()->mDetailKind, R::DETAIL_INVALID);
    EXPECT_EQ(file()->getState(), R::STATE_DETAIL_END);
  });
  ASSERT_TRUE(backInRecord(10));
  h.frames(5);
  h.onGame([] {
    EXPECT_EQ(ctrl()->mState, C::STATE_CFILE) << "no pages for nothing";
    EXPECT_FALSE(detailBit());
    EXPECT_FALSE(textLayer()->isShown());
    // Words past the details and off the table.
    for (s32 n : {-1, 1, 4, 99}) {
      file()->mDetailKind = R::DETAIL_TEXTCUT;
      file()->openDetail(n, false);
      EXPECT_EQ(file()->mDetailKind, R::DETAIL_INVALID) << n;
    }
    EXPECT_FALSE(textLayer()->isShown());
    EXPECT_EQ(file()->getDetailNum(0), 0);
    EXPECT_EQ(file()->getDetailNum(5), 0) << "past the held list";
  });
}

// The movie detail: 60 frames a second while it plays, 30 again and the
// sound back once it has ended on its own (one detail: the view ends).
class CourtDetailMovie : public CourtDetailRoad, public ::testing::WithParamInterface<const char*> {
 protected:
  CourtDetailMovie() { mMoviePath = GetParam(); }
};

TEST_P(CourtDetailMovie, PlaysAtSixtyAndComesBackToThirty) {
  ASSERT_TRUE(openRecordOn(kMovie));
  decideDetail();
  ASSERT_TRUE(h.waitUntil([] { return mainFps() == 60.0f; }, 120)) << "the movie's frame rate";
  h.onGame([] {
    EXPECT_TRUE(file()->mIsMovieDetail);
    EXPECT_EQ(file()->mMovieNo, 8);
    EXPECT_EQ(file()->mDetailKind, R::DETAIL_MOVIE);
    EXPECT_TRUE(sAppFlag::isSystemFlag(2));
  });
  ASSERT_TRUE(backInRecordAtThirty(600));
  h.onGame([] {
    EXPECT_FALSE(file()->mIsMovieDetail);
    EXPECT_FALSE(sAppSound::get()->isKeepPositions());
    EXPECT_FALSE(detailBit());
    EXPECT_FALSE(sAppUnit::get()->isBusyMovieAnime());
  });
  EXPECT_EQ(calls("restoreStream").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Movies, CourtDetailMovie, ::testing::Values("sample", "missing", ""),
                         [](const auto& info) {
                           const std::string p = info.param;
                           return p == "sample" ? std::string("Plays") : p.empty() ? std::string("NoRow")
                                                                                   : std::string("NoFile");
                         });

// The movie unit gone before it became ready (the hub holds none): the
// view still gives the frame rate and the sound back and leaves the pages.
class CourtDetailMovieGone : public CourtDetailRoad {
 protected:
  CourtDetailMovieGone() { mMoviePath = "sample"; }
};

TEST_F(CourtDetailMovieGone, TheViewEndsAndRestores) {
  ASSERT_TRUE(openRecordOn(kMovie));
  decideDetail();
  ASSERT_TRUE(h.waitUntil([] { return file()->getState() == R::STATE_MOVIE_START && file()->getStep() == 2; }, 120));
  h.onGame([] { sAppUnit::get()->deleteMovieAnime(); });
  h.frame();
  EXPECT_EQ(h.onGameValue([] { return file()->getState(); }), u32(R::STATE_MOVIE_END));
  ASSERT_TRUE(backInRecordAtThirty(240));
  h.onGame([] {
    EXPECT_FALSE(file()->mIsMovieDetail);
    EXPECT_FALSE(sAppSound::get()->isKeepPositions());
    EXPECT_FALSE(detailBit());
  });
}

}  // namespace
