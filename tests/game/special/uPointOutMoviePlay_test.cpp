// The point-out movie played as a player plays it, on the bundle's archive,
// movies and bar: a script sets the mode up, registers its answers and runs
// plays; the cursor is moved by touches and the point-out confirmed on the
// bar.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/court/cSubPanelButton.h"
#include "game/court/uObjectionGUI.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "engine/model/sCamera.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"
#include "game/special/rMovieHitData.h"
#include "game/special/uMoviePointOut.h"
#include "game/special/uPointOutMovie.h"
#include "game/special/uPointOutMovieCursorGUI.h"
#include "game/special/uPointOutMovieGUI.h"
#include "platform/ios/NativeMovie.h"
#include "tests/game/court/CourtHarnessSupport.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;

uPointOutMovie* pom() { return sAppUnit::findSlot<uPointOutMovie>(sAppUnit::SLOT_PointOutMovie); }
uMoviePointOut* player() { return pom()->getPlayer(); }
uObjectionGUI* shout() { return sAppUnit::findSlot<uObjectionGUI>(sAppUnit::SLOT_ObjectionGUI); }

enum : u32 { LABEL_START, LABEL_RIGHT, LABEL_NONE, LABEL_WRONG };

class uPointOutMoviePlay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    // A page to stand on first, then the mode with two answers and a play;
    // a right point-out plays again, and no region ends on its own label.
    ScriptFixture s("sce00");
    s.label("start").text("One").command(23).page();
    s.command(562, {0}).command(565, {1}).command(565, {3}).command(563, {0});
    s.command(567, {s32(LABEL_RIGHT)}).command(568, {-1, s32(LABEL_NONE)}).text("W").command(23).page();
    s.label("right").text("R").command(563, {1});
    s.command(567, {s32(LABEL_RIGHT)}).command(568, {-1, s32(LABEL_NONE)}).text("M").command(23).page();
    s.label("none").text("N").command(564).text("E").command(23).page();
    ASSERT_EQ(h.addScript(s), 0u);
    ASSERT_TRUE(h.addBundleFiles(kxtest::courtFiles(
        {kxtest::courtBarFiles(),
         {"archive/pointoutmovie_eng.arc", "movie/pom_ch0.mp4", "movie/pom_ch1.mp4",
          "UI/0_system/02_common/invest_cursor.gui", "UI/0_system/02_common/caption.gui",
          "effect/ef004/ef004_000.e2d"}})));
    ASSERT_TRUE(kxtest::startCourtStory(h));
    ASSERT_TRUE(h.onGameValue([] { return kxtest::courtBar()->getResource() != nullptr; }));
    ASSERT_TRUE(h.advancePage());
    ASSERT_TRUE(h.waitUntil([] { return pom() && pom()->isPlayWait(); }, 600)) << "the first play's wait";
    ASSERT_TRUE(kxtest::waitCtrlState(h, 52, 60));
  }
  template <class F>
  auto game(F f) {
    return h.onGameValue(f);
  }
  // The view point whose touch lands on point (x, y) of the 400 x 240
  // picture space, which spans the game viewport; touches come in the game's
  // pixels, the points viewPointOf takes.
  std::array<f32, 2> pictureView(f32 x, f32 y) {
    const auto size = viewport();
    return h.viewPointOf(x * size[0] / uPointOutMovie::PICTURE_W, y * size[1] / uPointOutMovie::PICTURE_H);
  }
  std::array<f32, 2> viewport() {
    return game([] {
      const sMobileSkeletonMain* main = kxCast<sMobileSkeletonMain>(sMain::get());
      return std::array<f32, 2>{main->getViewportWidth(), main->getViewportHeight()};
    });
  }
  // The cursor in the picture space, as the judgement takes it.
  std::array<s32, 2> cursorPicture() {
    return game([] {
      const sMobileSkeletonMain* main = kxCast<sMobileSkeletonMain>(sMain::get());
      const KxVector4 c = pom()->getCursor()->getPosition();
      return std::array<s32, 2>{s32(c.x * uPointOutMovie::PICTURE_W / main->getViewportWidth()),
                                s32(c.y * uPointOutMovie::PICTURE_H / main->getViewportHeight())};
    });
  }
  // A press on the bar's point-out button and its acceptance.
  void pointOut() {
    ASSERT_LT(h.runUntil(
                  [] {
                    const s32 p = kxtest::courtBar()->getButton(1)->mProc;
                    return p == cSubPanelButton::PROC_SHOW || p == cSubPanelButton::PROC_READY;
                  },
                  60),
              60u)
        << "the button takes decisions";
    kxtest::tapBarButton(h, 1);
    ASSERT_TRUE(h.waitUntil([] { return pom()->mFinished; }, 300)) << "the point-out ends the play";
  }
  // A press on one of the screen's controls (-1 the channel control, else
  // the entry). Its layout position is in the GUI viewport's space, offset
  // by that viewport's region; the touch comes in the game's pixels.
  void pressControl(s32 entry, u32 hold = 2) {
    const auto at = controlAt(entry);
    h.touchBegan(at[0], at[1]);
    h.frames(hold);
    h.touchEnded(at[0], at[1]);
  }
  std::array<f32, 2> controlAt(s32 entry) {
    const std::array<f32, 2> layout = game([entry] {
      const uPointOutMovieGUI* gui = pom()->getGUI();
      const cGUIInstAnimation* inst =
          entry < 0 ? gui->getChannelControl().mpInstance : gui->getEntry(u32(entry)).mpInstance;
      const sCamera::Viewport* view = sCamera::get()->getViewport(2);
      const f32 left = view ? f32(view->mRegion.left) : 0.0f, top = view ? f32(view->mRegion.top) : 0.0f;
      return std::array<f32, 2>{inst->getPositionX() + left, inst->getPositionY() + top};
    });
    return h.viewPointOf(layout[0], layout[1]);
  }
  bool played(const std::string& op, s32 a0, s32 a1, size_t fromPage) {
    for (size_t i = fromPage; i < h.pages().size(); ++i)
      if (h.pages()[i].played(op, a0, a1)) return true;
    return false;
  }
  ScenarioHarness h;
};

// A tap glides the cursor onto region 1 of channel 0 (an answer): the shout,
// the music stopped, 567 jumps. The next play's cursor dragged past the
// picture's corner stays on its edge, where no region is: -1, 568 jumps.
TEST_F(uPointOutMoviePlay, ARightPointOutThenOneOnNoRegion) {
  const u32 shouts = game([] { return shout() ? shout()->mRequestCount : 0u; });
  const s32 frame = game([] { return s32(player()->mFrame); });
  EXPECT_EQ(game([frame] { return pom()->getHitData(0)->findHit(u32(frame), KxPoint{110, 70}); }), 1) << "the bundle's region";
  const size_t page = h.pages().size() - 1;

  h.tap(pictureView(110.0f, 70.0f));
  ASSERT_TRUE(h.waitUntil([] { return pom()->isPlayWait(); }, 60)) << "the glide ends";
  const std::array<s32, 2> at = cursorPicture();
  EXPECT_NEAR(at[0], 110, 2);
  EXPECT_NEAR(at[1], 70, 2);
  pointOut();
  EXPECT_EQ(game([] { return pom()->mHitID; }), 1);
  EXPECT_EQ(game([] { return shout() ? shout()->mRequestCount : 0u; }), shouts + 1);
  EXPECT_EQ(game([] { return shout()->mKind; }), uPointOutMovie::SHOUT_KIND);
  EXPECT_TRUE(played("playSe", 32, 2, page)) << "the shout's sound for the first player character";
  EXPECT_TRUE(played("stopStream", 0, -1, page)) << "a right id stops the music";
  ASSERT_TRUE(h.runUntil([&] { return h.getPlayer()->mLabelNo == LABEL_RIGHT; }, 30) < 30u) << "567 jumps";

  // The second play, its cursor dragged up and left beyond the picture.
  ASSERT_TRUE(h.waitUntil([] { return pom()->isPlayWait(); }, 600));
  EXPECT_FALSE(game([] { return pom()->mShowGauge; }));
  const size_t second = h.pages().size() - 1;
  const std::array<f32, 2> from = pictureView(200.0f, 120.0f);
  h.touchBegan(from);
  h.frames(2);
  for (f32 d = 20.0f; d <= 400.0f; d += 20.0f) {
    h.touchMoved({from[0] - d, from[1] - d});
    h.frame();
  }
  h.touchEnded({from[0] - 400.0f, from[1] - 400.0f});
  ASSERT_TRUE(h.waitUntil([] { return pom()->isPlayWait(); }, 120)) << "the drag's glide dies out";
  const std::array<f32, 4> rect = game([] {
    const f32* r = pom()->getGUI()->mPictureRect;
    return std::array<f32, 4>{r[0], r[1], r[2], r[3]};
  });
  // The picture's corner in pixels, edge by edge, and that in the picture space.
  const auto size = viewport();
  const f32 left = f32(s32(f32(s32(rect[0])) * size[0] / uPointOutMovieCursorGUI::LAYOUT_WIDTH));
  const f32 top = f32(s32(f32(s32(rect[1])) * size[1] / uPointOutMovieCursorGUI::LAYOUT_HEIGHT));
  const std::array<s32, 2> corner = cursorPicture();
  EXPECT_EQ(corner[0], s32(left * uPointOutMovie::PICTURE_W / size[0])) << "left edge";
  EXPECT_EQ(corner[1], s32(top * uPointOutMovie::PICTURE_H / size[1])) << "top edge";
  pointOut();
  EXPECT_EQ(game([] { return pom()->mHitID; }), -1);
  EXPECT_FALSE(played("stopStream", 0, -1, second));
  ASSERT_TRUE(h.runUntil([&] { return h.getPlayer()->mLabelNo == LABEL_NONE; }, 30) < 30u) << "568 with -1 jumps";
  ASSERT_TRUE(h.runUntil([] { return pom() == nullptr; }, 30) < 30u) << "564 ends the mode";
}

// A save taken in the second play, after a right point-out, and its
// restore: the unit comes back with its kind, answers, last result and
// channel, and no routine runs until the script executes a play.
TEST_F(uPointOutMoviePlay, ASaveInAPlayRestoresTheModeIdle) {
  h.tap(pictureView(110.0f, 70.0f));
  ASSERT_TRUE(h.waitUntil([] { return pom()->isPlayWait(); }, 60));
  pointOut();
  ASSERT_TRUE(h.runUntil([&] { return h.getPlayer()->mLabelNo == LABEL_RIGHT; }, 30) < 30u);
  ASSERT_TRUE(h.waitUntil([] { return pom()->isPlayWait(); }, 600)) << "the second play";

  struct Seen {
    s32 kind, hit, answer[uPointOutMovie::ANSWER_NUM];
    u32 channel;
  };
  auto seen = [] {
    const uPointOutMovie* m = pom();
    Seen s{m->mSpiritKind, m->mHitID, {}, m->mChannel};
    for (u32 i = 0; i < uPointOutMovie::ANSWER_NUM; ++i) s.answer[i] = m->mAnswer[i];
    return s;
  };
  const Seen before = game(seen);
  EXPECT_EQ(before.hit, 1);
  std::vector<u8> record(sScenario::RECORD_SIZE);
  ASSERT_TRUE(game([&] {
    sScenario::get()->save(record.data());
    uPointOutMovie::endPointOutMovie();
    return sScenario::get()->store(record.data());
  }));
  ASSERT_TRUE(h.runUntil([] { return !sScenario::get()->restoreUnit(); }, 30) < 30u);
  ASSERT_TRUE(game([] { return pom() != nullptr; })) << "the mode comes back";
  const Seen after = game(seen);
  EXPECT_EQ(after.kind, before.kind);
  EXPECT_EQ(after.hit, before.hit);
  for (u32 i = 0; i < uPointOutMovie::ANSWER_NUM; ++i) EXPECT_EQ(after.answer[i], before.answer[i]) << i;
  EXPECT_EQ(after.channel, before.channel);
  EXPECT_FALSE(game([] { return pom()->isExecute(); })) << "no routine runs";
  EXPECT_FALSE(game([] { return pom()->isPlayWait(); }));
}

// A press on the screen's channel control switches to the other channel at
// the same movie position. The control's layout position is in the GUI
// viewport's space; the touch comes in the game's pixels.
TEST_F(uPointOutMoviePlay, AChannelSwitchKeepsThePosition) {
  ASSERT_EQ(game([] { return pom()->getMovieNum(); }), 2u) << "the first kind has two channels";
  // Some way into the movie, so a restart from its start would show.
  h.frames(60);
  const u32 channel = game([] { return pom()->mChannel; });
  const s32 frame = game([] { return s32(player()->mFrame); });
  ASSERT_GT(frame, 20);
  pressControl(-1);
  ASSERT_TRUE(h.waitUntil([channel] { return pom()->mChannel != channel && pom()->isPlayWait(); }, 300))
      << "the press switches the channel";
  EXPECT_NEAR(game([] { return s32(player()->mFrame); }), frame, 10) << "the position is kept";
}

// Fast forward with less than its 2 s step left stops the movie; it starts
// again from its beginning 30 frames later and the play waits once more.
TEST_F(uPointOutMoviePlay, FastForwardNearTheEndRestartsThirtyFramesLater) {
  ASSERT_TRUE(h.waitUntil(
      [] { return !player()->canSkipForward(uPointOutMovie::SKIP_MS) && !player()->isMovieEnd(); }, 3000))
      << "within 2 s of the end";
  pressControl(2);
  ASSERT_TRUE(h.waitUntil([] { return !pom()->isPlayWait() && pom()->mTimer > 0.0f; }, 10)) << "the restart wait";
  const u32 waited = h.runUntil([] { return pom()->isPlayWait(); }, 300);
  EXPECT_GE(waited, u32(uPointOutMovie::RESTART_FRAMES));
  EXPECT_LT(waited, 300u);
  EXPECT_LT(game([] { return s32(player()->mFrame); }), 30) << "from the beginning";
}

// The play control pauses and resumes the movie; the rewind control steps
// it back while it is held and the play goes on from there.
TEST_F(uPointOutMoviePlay, PlayPausesAndResumesAndRewindStepsBack) {
  h.frames(90);
  pressControl(1);
  ASSERT_TRUE(h.waitUntil([] { return pom()->mPause && player()->isPaused() && pom()->isPlayWait(); }, 30)) << "paused";
  h.frames(30);  // the control's press plays out before it takes another
  pressControl(1);
  ASSERT_TRUE(h.waitUntil([] { return pom() && player() && !pom()->mPause && !player()->isPaused() && pom()->isPlayWait(); }, 30))
      << "resumed";
  const s32 before = game([] { return s32(player()->mFrame); });
  ASSERT_GT(before, 60);
  // Held for a second: two-second steps back, each seek waited for.
  pressControl(0, 30);
  ASSERT_TRUE(h.waitUntil([] { return pom()->isPlayWait() && !player()->isSeeking(); }, 120)) << "back to the play";
  EXPECT_LT(game([] { return s32(player()->mFrame); }), before) << "stepped back";
  EXPECT_FALSE(game([] { return pom()->mPause; })) << "a rewind while playing plays on";
}

// A fast-forward seek that never finishes is ended by the player's time-out;
// the unit then resumes the movie once and the play goes on from there.
TEST_F(uPointOutMoviePlay, AFastForwardSeekThatTimesOutResumesThePlay) {
  h.frames(30);
  native::movie::holdSeek(true);
  const auto forward = controlAt(2);
  h.touchBegan(forward[0], forward[1]);  // held: step after step forward
  ASSERT_TRUE(h.waitUntil([] { return !pom()->isPlayWait() && player()->isPaused() && player()->isSeeking(); }, 30))
      << "the step forward is in flight, the movie paused";
  // The player's time-out, two seconds of the game's clock, ends the stuck
  // seek; the unit takes the report and resumes the movie.
  const u32 frames = h.runUntil([] { return !player()->isPaused(); }, 200);
  EXPECT_GT(frames, 30u) << "not before the time-out";
  EXPECT_LE(frames, 61u);
  h.touchEnded(forward[0], forward[1]);
  native::movie::holdSeek(false);
  ASSERT_TRUE(h.waitUntil([] { return pom()->isPlayWait(); }, 120)) << "back to the play";
  EXPECT_FALSE(game([] { return player()->isSeekTimeout(); })) << "the report was taken";
  EXPECT_FALSE(game([] { return pom()->mPause || player()->isPaused(); }));
  const s32 before = game([] { return s32(player()->mFrame); });
  h.frames(30);
  EXPECT_GT(game([] { return s32(player()->mFrame); }), before) << "the movie plays again";
}

}  // namespace
