// Spirit vision from the script on the bundle as shipped, on the stepped
// clock: command 528 loads "archive\spirit_<lang>" and starts kind 0, 530 and
// 529 watch its movie with its senses to the end, a second watch offers the
// skip and the decided skip ends it, an investigation leaves for the court
// record and comes back, kind 5 shows its background and ends, 531 ends the
// mode; a frame read back shows the movie in its window while system flag 1
// is on.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "engine/effect/rEffect2D.h"
#include "engine/movie/uMovie.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/framework/uSkipGUI.h"
#include "game/menu/sAppSaveData.h"
#include "game/special/uMovieSpiritualism.h"
#include "game/special/uSpiritBGGUI.h"
#include "game/special/uSpiritSensesGUI.h"
#include "game/special/uSpiritVision.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;

uSpiritVision* vision() { return sAppUnit::findSlot<uSpiritVision>(sAppUnit::SLOT_SpiritVision); }
uSubPanelCtrlGUI* ctrl() { return sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI); }
bool showing() { return sAppFlag::isSystemFlag(uSpiritVision::SHOW_SYS_FLAG); }

// The movie's yellow field (its lower half) where the screen shows it:
// left, top, right, bottom in pixels from the top left; right < left for none.
std::array<s32, 4> yellowField(const std::vector<u8>& px, s32 w, s32 h) {
  std::array<s32, 4> box = {w, h, -1, -1};
  for (s32 y = 0; y < h; ++y)
    for (s32 x = 0; x < w; ++x) {
      const u8* p = &px[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
      if (std::abs(p[0] - 200) < 40 && std::abs(p[1] - 200) < 40 && std::abs(p[2] - 40) < 40)
        box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
    }
  return box;
}

TEST(uSpiritVisionRoad, WatchSkipCourtRecordAndTheKindWithoutATable) {
  if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
  ScenarioHarness h;
  // The timelines come from the archive; the effect they play is the bundle's own.
  ASSERT_TRUE(h.addBundleFiles({"archive/spirit_eng.arc", "movie/sp_0000.mp4", "effect/sample/sparkle.efl",
                                "effect/sample/spark.tex", "effect/sample/spark.ean",
                                "effect/ef000/ef000_000.e2d"}));
  ASSERT_TRUE(h.addBundleShaders());
  ScriptFixture s("sce00");
  s.text("A").command(528, {0}).command(530, {0}).command(529, {0}).command(529, {0}).command(529, {1});
  s.command(531).command(528, {5}).command(529, {0}).command(531).text("B").page();
  ASSERT_EQ(h.addScript(s), 0u);
  ASSERT_TRUE(h.start());
  ASSERT_TRUE(h.play(0));

  // The first watch: the archive's places and texts, the movie in its window.
  ASSERT_TRUE(h.waitUntil([] { return vision() && vision()->isMainRoutine(); }, 600)) << "the start sequence";
  EXPECT_TRUE(h.onGameValue([] { return sAppResource::get()->isLoadedArchive("archive\\spirit_jpn"); }));
  EXPECT_TRUE(h.onGameValue([] {
    return vision()->getHitData() && vision()->getKindMessage() && vision()->getCommonMessage();
  })) << "from the archive";
  EXPECT_TRUE(h.onGameValue([] { return vision()->getEffect() && vision()->getEffect()->isLoaded(); }))
      << "the highlight effect held";
  // Viewport 0 shows the camera system's second camera during the play.
  EXPECT_TRUE(h.onGameValue([] {
    const sAppCamera* cameras = sAppCamera::get();
    const uFreeCamera* second = cameras->getSecondCamera();
    return second && cameras->getViewport(0)->getCamera() == second &&
           second->getDrawView() == 1u && second->mCameraPos == KxVector3(0, 0, 1000);
  }));
  EXPECT_EQ(h.onGameValue([] { return vision()->getTimeline(0)->getFrameNum(); }), 90u) << "the background timeline";
  EXPECT_EQ(h.onGameValue([] { return vision()->getTimeline(1)->getFrameNum(); }), 30u) << "the stop timeline";
  // The third pass hands the senses GUI the movie's frame.
  EXPECT_TRUE(h.onGameValue([] {
    return vision()->getSensesGUI()->getFrame() == f32(vision()->getMovie()->getFrame());
  }));
  EXPECT_TRUE(h.onGameValue([] { return showing() && vision()->mWatchOnly && !vision()->isSkippable(); }));
  EXPECT_FALSE(h.onGameValue([] { return sAppUnit::findSlot<uSkipGUI>(sAppUnit::SLOT_SkipGUI)->isActive(); }))
      << "no skip for a movie not yet seen";
  EXPECT_TRUE(h.onGameValue([] { return vision()->getSensesGUI() && vision()->getSensesGUI()->isShown(); }));
  h.frames(25);  // the screen opens over 20 frames
  ASSERT_TRUE(h.onGameValue([] { return vision()->isMainRoutine() && showing(); }));
  s32 sw = 0, sh = 0;
  h.onGame([&] { h.getMain()->getScreenSize(&sw, &sh); });
  const std::vector<f32> rect = h.onGameValue([] {
    const uMovie* m = vision()->getMovie()->getMovie();
    return std::vector<f32>(m->mDrawRect, m->mDrawRect + 4);
  });
  const KxRect view = h.onGameValue([] { return sAppCamera::get()->getGameRect(); });
  s32 w = 0, ht = 0;
  const std::vector<u8> px = h.readScreen(&w, &ht);
  ASSERT_EQ(size_t(w) * size_t(ht) * 4, px.size());
  const std::array<s32, 4> field = yellowField(px, w, ht);
  ASSERT_GE(field[2], field[0]) << "no picture on the screen";
  const f32 vw = f32(view.right - view.left), vh = f32(view.bottom - view.top);
  EXPECT_NEAR(f32(field[0]), f32(view.left) + rect[0] / f32(sw) * vw, 2.0f);
  EXPECT_NEAR(f32(field[2] + 1), f32(view.left) + (rect[0] + rect[2]) / f32(sw) * vw, 2.0f);
  EXPECT_NEAR(f32(field[3] + 1), f32(view.top) + (rect[1] + rect[3]) / f32(sh) * vh, 2.0f);

  // Its end through the watch ending: the seen bit, then the background's hold.
  ASSERT_TRUE(h.waitUntil([] { return vision()->isWatchEnd(); }, 400));
  EXPECT_TRUE(h.onGameValue([] { return (sAppSaveData::get()->getSpiritSeenBits() & 1u) != 0; }));
  const u32 ending = h.runUntil([] { return vision()->isStartRoutine(); }, 400);
  EXPECT_GE(ending, 90u + 16u) << "the hold and the cover";
  EXPECT_LT(ending, 200u);

  // The second watch offers the skip; the decided skip ends it.
  ASSERT_TRUE(h.waitUntil([] { return vision()->isMainRoutine(); }, 600));
  EXPECT_TRUE(h.onGameValue([] { return vision()->isSkippable(); }));
  h.frames(2);
  EXPECT_TRUE(h.onGameValue([] { return sAppUnit::findSlot<uSkipGUI>(sAppUnit::SLOT_SkipGUI)->isActive(); }))
      << "the skip button shows";
  h.onGame([] { sAppUnit::findSlot<uSkipGUI>(sAppUnit::SLOT_SkipGUI)->mDecided = true; });
  ASSERT_TRUE(h.runUntil([] { return vision()->mSkipped; }, 5) < 5);
  h.onGame([] { sAppUnit::findSlot<uSkipGUI>(sAppUnit::SLOT_SkipGUI)->mDecided = false; });

  // The investigation: no input before frame 70, then the court record and back.
  ASSERT_TRUE(h.waitUntil([] { return vision()->isMainRoutine() && !vision()->mWatchOnly; }, 600));
  EXPECT_TRUE(h.onGameValue([] { return vision()->isStartWait(); }));
  ASSERT_TRUE(h.waitUntil([] { return !vision()->isStartWait(); }, 120));
  EXPECT_GE(h.onGameValue([] { return vision()->getMovie()->getFrame(); }), 70u);
  // The court record and back: the movie plays again only when it played before.
  auto courtRecord = [&](bool pausedBefore) {
    SCOPED_TRACE(pausedBefore ? "paused before" : "playing before");
    h.onGame([] { ctrl()->mEventFlag[1] |= uSubPanelCtrlGUI::EVENT1_SPIRIT_CFILE; });
    ASSERT_TRUE(h.runUntil([] { return vision()->isDetour(); }, 3) < 3);
    EXPECT_TRUE(h.onGameValue([] { return vision()->mPause && vision()->isBusy(); })) << "paused for the detour";
    h.onGame([] { ctrl()->mEventFlag[1] |= uSubPanelCtrlGUI::EVENT1_SPIRIT_CFILE_DONE; });
    ASSERT_TRUE(h.waitUntil([] { return ctrl()->getState() == uSubPanelCtrlGUI::STATE_CFILE; }, 120));
    h.frames(5);
    EXPECT_FALSE(h.onGameValue([] { return vision()->isBusy(); }));
    h.onGame([] { sAppUnit::get()->setStateSubPanelCtrlGUI(uSpiritVision::PANEL_PLAY); });
    ASSERT_TRUE(h.waitUntil([] { return vision()->isMainRoutine(); }, 200)) << "back in the play";
    EXPECT_EQ(h.onGameValue([] { return vision()->mPause; }), pausedBefore);
    EXPECT_EQ(h.onGameValue([] { return vision()->getMovie()->isPaused(); }), pausedBefore);
  };
  ASSERT_TRUE(h.onGameValue([] { return vision()->pressPlayButton() && vision()->mPause; })) << "the player pauses";
  courtRecord(true);
  ASSERT_TRUE(h.onGameValue([] { return vision()->pressPlayButton() && !vision()->mPause; }));
  ASSERT_TRUE(h.waitUntil([] { return vision()->getMovie()->isReallyPlaying(); }, 60));
  courtRecord(false);
  h.onGame([] { vision()->finishPlay(); });  // as the pointing ends it

  // Kind 5: no movie, its background, the watch ending; 531 ends the mode.
  ASSERT_TRUE(h.waitUntil([] { return vision() && vision()->mKind == 5 && vision()->isExecute(); }, 300));
  EXPECT_FALSE(h.onGameValue([] { return vision()->getHitData() || vision()->getKindMessage(); }));
  bool background = false, movie = false;
  const u32 kind5 = h.runUntil([&] {
    if (!vision()) return true;
    background |= vision()->getBGGUI() && vision()->getBGGUI()->isShown() && vision()->getTimeline(0)->isShown() &&
                  !vision()->getTimeline(0)->isPause();
    movie |= vision()->getMovie() && vision()->getMovie()->isExecute();
    return bool(vision()->mEnded);
  }, 400);
  EXPECT_TRUE(background);
  EXPECT_FALSE(movie) << "no movie asked for";
  EXPECT_GE(kind5, 90u);
  EXPECT_LT(kind5, 200u) << "about 90 frames";
  EXPECT_TRUE(h.onGameValue([] {
    const sAppCamera* cameras = sAppCamera::get();
    return cameras->getViewport(0)->getCamera() == cameras->getDefaultCamera();
  })) << "the default camera given back";
  ASSERT_TRUE(h.waitUntil([] { return !vision(); }, 30)) << "531";
  EXPECT_FALSE(h.onGameValue([] { return showing(); }));
}

// Files are data: a kind whose places are missing from the bundle prints
// the failed load at the play's start and plays on with nothing to hit.
std::mutex gPrintedLock;
std::string gPrinted;

TEST(uSpiritVisionRoad, MissingPlacesArePrintedAndThePlayGoesOnWithoutAHit) {
  if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
  ScenarioHarness h;
  // The movie but no archive: no places, no texts.
  ASSERT_TRUE(h.addBundleFiles({"movie/sp_0000.mp4"}));
  ASSERT_TRUE(h.addBundleShaders());
  ScriptFixture s("sce00");
  s.text("A").page();
  ASSERT_EQ(h.addScript(s), 0u);
  ASSERT_TRUE(h.start());
  ASSERT_TRUE(h.play(0));
  {
    std::lock_guard<std::mutex> hold(gPrintedLock);
    gPrinted.clear();
  }
  nativeSetDebugOutput([](int, const char* text) {
    std::lock_guard<std::mutex> hold(gPrintedLock);
    gPrinted += text;
  });
  h.onGame([] { uSpiritVision::startSpiritVision(0); });
  ASSERT_TRUE(h.waitUntil([] { return vision() != nullptr; }, 30));
  h.onGame([] { vision()->setPlayMode(uSpiritVision::PLAY_WATCH); });
  // The watch runs its movie to the watch ending, never over a place.
  bool main = false, hit = false;
  u32 frame = 0;
  const u32 n = h.runUntil(
      [&] {
        main |= vision()->isMainRoutine();
        hit |= vision()->mHitId != -1;
        if (const uMovieSpiritualism* m = vision()->getMovie()) frame = std::max(frame, m->getFrame());
        return vision()->isWatchEnd();
      },
      900);
  nativeSetDebugOutput(nullptr);
  EXPECT_LT(n, 900u) << "the watch ending";
  EXPECT_TRUE(main);
  EXPECT_GT(frame, 100u) << "the movie played";
  EXPECT_FALSE(hit) << "no place is ever hit";
  EXPECT_EQ(h.onGameValue([] { return vision()->getHitData(); }), nullptr);
  std::lock_guard<std::mutex> hold(gPrintedLock);
  EXPECT_NE(gPrinted.find("uSpiritVision::subInReady() Can't load MovieHit resource.\npath=movie\\hit\\sp_00_00"),
            std::string::npos)
      << gPrinted;
}

}  // namespace
