// A game movie started by the script in the scenario harness, with the
// bundle's movie 0: the sample movie with its subtitles (timing and texts
// from the bundle's writers) and the TV noise. What the player sees: the
// subtitle window follows the movie frames on the stepped clock, over the
// movie picture; the subtitle switch hides it; a movie seen once can be
// skipped; the screen's modes come back at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/gui/cGUIObjMessage.h"
#include "engine/gui/nGUIMessageElement.h"
#include "engine/gui/rGUIFont.h"
#include "engine/movie/rSubtitles.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/framework/uSkipGUI.h"
#include "game/movie/uMovieAnime.h"
#include "game/movie/uSubtitlesGUI.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"
#include "platform/ios/iOSAppDelegate.h"
#include "tests/support/KxTestFileRoot.h"
#include "tests/support/ScenarioHarness.h"
#include "tools/builders/Mp4Builder.h"
#include "tools/builders/ScriptFixture.h"

namespace {

using kxtest::ScenarioHarness;

constexpr s32 kMovieCommand = 523;  // a0 the movie, a1 the hold switch

// The characters a message object lays out.
std::string textOf(const cGUIObjMessage* object) {
  std::string s;
  for (const nGUI::MessageElement* e = object ? object->getChain() : nullptr; e; e = e->next)
    if (e->getKind() == nGUI::ELEMENT_CHAR && e->payload.glyph.glyph) s += char(e->payload.glyph.glyph->mCode);
  return s;
}

struct Seen {
  s32 frame = -1;
  bool shown = false;
  std::string text;
};

class MovieSubtitlesRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScenarioHarness::isAvailable()) GTEST_SKIP() << "no EGL context";
    ASSERT_TRUE(h.addBundleFiles({"table/APP_PARAM_ID_ANIME.prp", "movie/sample.mp4",
                                  "movie/subtitles/sample_eng.sbt", "msg/subtitles/sample_eng.gmd",
                                  "UI/0_system/06_subtitles/subtitles.gui", "effect/ef004/ef004_000.e2d",
                                  "effect/sample/spark.tex", "effect/sample/spark.ean"}));
    ASSERT_TRUE(h.addBundleFiles(fontFiles()));
    // The game lays its texts out in its own font slots: the bundle's font in
    // the English slot, so that the laid-out characters can be read.
    ASSERT_TRUE(h.writeUserFile("nativeIOS/UI/0_system/00_font/font00_eng.gfd",
                                KxTestFileRoot::readFile(std::string(KX_BUNDLE_FOLDER) + "/nativeIOS/gui/font/kw2font.gfd")));
    ASSERT_TRUE(h.addBundleShaders());
    iOSAppDelegate::setFrameworkAppDelegate(&delegate);
    delegate.setDeviceOrientation(3);  // as the game is played
    ScriptFixture s("sce01");
    s.label("start").text("A").command(u32(kMovieCommand), {0, 0}).text("B").page();
    row = h.addScript(s);
    ASSERT_TRUE(h.start());
    main = h.getMain();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    iOSAppDelegate::setFrameworkAppDelegate(nullptr);
  }
  static std::vector<std::string> fontFiles() {
    std::vector<std::string> files = {"gui/font/kw2font.gfd"};
    for (int i = 0; i < 8; ++i) {
      const std::string page = "gui/font/kw2font_0" + std::to_string(i) + "_BM_NOMIP.tex";
      if (!KxTestFileRoot::readFile(std::string(KX_BUNDLE_FOLDER) + "/nativeIOS/" + page).empty())
        files.push_back(page);
    }
    return files;
  }
  uMovieAnime* anime() const {
    return static_cast<uMovieAnime*>(sAppUnit::get()->findUnit(sAppUnit::LINE_GUI, &uMovieAnime::DTI, 0));
  }
  Seen look() {
    return h.onGameValue([&] {
      Seen s;
      const uMovieAnime* a = anime();
      const uSubtitlesGUI* w = a ? a->getSubtitlesGUI() : nullptr;
      if (!a || !w) return s;
      s.frame = a->mFrame;
      s.shown = w->isShown();
      s.text = textOf(w->getTextObject());
      return s;
    });
  }
  // On the game thread (the harness's predicates run there).
  bool playing() const {
    return anime() && anime()->getMovie() && anime()->getMovie()->getStatus() == uMovie::STATUS_PLAYING;
  }
  // The extent along the line of bright text pixels in the subtitle band
  // (the view's lower fifth; held sideways, a view point (x, y) is the
  // upright buffer's pixel (319 - y, x)); 0 without any.
  s32 textWidthOnScreen() {
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readScreen(&w, &ht);
    if (px.empty()) return -1;
    s32 first = ht, last = -1;
    for (s32 row = 0; row < ht; ++row)
      for (s32 column = 0; column < w - 245; ++column) {
        const u8* c = &px[(size_t(ht - 1 - row) * size_t(w) + size_t(column)) * 4];
        if (c[0] > 220 && c[1] > 220 && c[2] > 220) first = std::min(first, row), last = std::max(last, row);
      }
    return last < first ? 0 : last - first + 1;
  }
  // Whether the movie's colour field covers much of the screen.
  bool pictureOnScreen() {
    s32 w = 0, ht = 0;
    const std::vector<u8> px = h.readScreen(&w, &ht);
    kxtest::Mp4Builder b;
    size_t n = 0;
    for (size_t i = 0; i + 4 <= px.size(); i += 4)
      n += std::abs(px[i] - b.red) < 40 && std::abs(px[i + 1] - b.green) < 40 && std::abs(px[i + 2] - b.blue) < 40;
    return n > px.size() / 4 / 8;
  }
  bool runToFrame(s32 frame) {
    return h.runUntil([&] { return anime() && anime()->mFrame >= frame; }, 200) < 200;
  }

  iOSAppDelegate delegate;
  ScenarioHarness h;
  sMobileSkeletonMain* main = nullptr;
  u32 row = 0;
};

// Entries of the bundle's timing (movies.txt): 4-16, 22-34 and 40 on.
TEST_F(MovieSubtitlesRoad, TheWindowFollowsTheMovieFramesOverThePicture) {
  ASSERT_TRUE(h.play(row));
  ASSERT_TRUE(h.waitUntil([&] { return anime() != nullptr; }, 60));
  ASSERT_TRUE(h.waitUntil([&] { return playing(); }, 60));
  EXPECT_TRUE(h.onGameValue([&] { return anime()->getSubtitles() && anime()->getSubtitleMessages(); }));
  EXPECT_TRUE(h.onGameValue([&] { return anime()->getNoise() != nullptr; })) << "the row asks for the noise";
  const std::string texts[3] = {"A short line.", "The second line of the movie is the longest of the three.",
                                "The last one."};
  std::vector<Seen> seen;
  while (seen.size() < 400) {
    h.frame();
    const Seen s = look();
    // The clock reads 0 again once the movie is at its end.
    if (s.frame < 0 || (!seen.empty() && s.frame < seen.back().frame)) break;
    if (!h.onGameValue([&] { return anime()->isPlaying(); })) break;
    seen.push_back(s);
  }
  ASSERT_GT(seen.size(), 40u) << "two seconds of movie";
  bool shownEach[3] = {};
  for (const Seen& s : seen) {
    const s32 f = s.frame;
    const s32 want = f >= 40 ? 2 : f >= 34 ? -1 : f >= 22 ? 1 : f >= 16 ? -1 : f >= 4 ? 0 : -1;
    EXPECT_EQ(s.shown, want >= 0) << "frame " << f;
    if (want >= 0 && s.shown) {
      EXPECT_EQ(s.text, texts[want]) << "frame " << f;
      shownEach[want] = true;
    }
  }
  EXPECT_TRUE(shownEach[0] && shownEach[1] && shownEach[2]);
}

TEST_F(MovieSubtitlesRoad, ADrawnFrameShowsTheSubtitleOverTheMoviePicture) {
  ASSERT_TRUE(h.play(row));
  ASSERT_TRUE(h.waitUntil([&] { return playing(); }, 120));
  // The screen shows what was recorded two frames before: read it well
  // inside each entry.
  ASSERT_TRUE(runToFrame(11));
  EXPECT_TRUE(pictureOnScreen()) << "the movie picture";
  const s32 shortLine = textWidthOnScreen();
  ASSERT_TRUE(runToFrame(20));
  const s32 hidden = textWidthOnScreen();
  ASSERT_TRUE(runToFrame(29));
  EXPECT_TRUE(pictureOnScreen()) << "the picture under the window";
  const s32 longLine = textWidthOnScreen();

  EXPECT_EQ(hidden, 0) << "no subtitle between entries";
  EXPECT_GT(shortLine, 20);
  EXPECT_GT(longLine, 2 * shortLine) << "message 1 is four times as long as message 0";
}

TEST_F(MovieSubtitlesRoad, SubtitlesSwitchedOffStayHiddenAndTheWalkCatchesUp) {
  h.onGame([] { sScenario::get()->mAnimeSubTitle = false; });
  ASSERT_TRUE(h.play(row));
  ASSERT_TRUE(h.waitUntil([&] { return playing(); }, 120));
  for (s32 f = 0; f < 26; ++f) {
    ASSERT_TRUE(runToFrame(f));
    const Seen s = look();
    EXPECT_FALSE(s.shown) << "frame " << s.frame;
  }
  EXPECT_EQ(h.onGameValue([&] { return anime()->mSubtitleIndex; }), 0) << "the index stays";
  h.onGame([] { sScenario::get()->mAnimeSubTitle = true; });
  h.frame();
  const Seen s = look();
  EXPECT_TRUE(s.shown);
  EXPECT_EQ(s.text, "The second line of the movie is the longest of the three.") << "caught up to the frame";
  EXPECT_EQ(h.onGameValue([&] { return anime()->mSubtitleIndex; }), 2);
}

TEST_F(MovieSubtitlesRoad, ASeenMovieOffersTheSkipAndTheSkipFadesOut) {
  ASSERT_TRUE(h.play(row));
  ASSERT_TRUE(h.waitUntil([&] { return playing(); }, 120));
  auto skip = [] {
    return static_cast<uSkipGUI*>(sAppUnit::get()->findUnit(sAppUnit::LINE_GUI_01, &uSkipGUI::DTI, 0));
  };
  EXPECT_FALSE(h.onGameValue([&] { return skip() && skip()->isActive(); })) << "not seen yet: no skip";
  EXPECT_FALSE(h.onGameValue([] { return sAppFlag::get()->mAnimeFlag.is(0); }));
  // The first play runs to its end: seen, and the text goes on.
  ASSERT_TRUE(h.waitUntil([&] { return anime() == nullptr; }, 200));
  EXPECT_TRUE(h.onGameValue([] { return sAppFlag::get()->mAnimeFlag.is(0); }));
  EXPECT_FALSE(h.onGameValue([] { return sAppFlag::isSystemFlag(2); }));
  EXPECT_LT(h.onGameValue([&] { return main->getFps(); }), 31.0f);

  // Again, as the command starts it.
  h.onGame([] {
    sAppUnit::get()->createMovieAnime(0, false);
    sAppUnit::get()->setMovieAnimeSkippable(true);
  });
  ASSERT_TRUE(h.waitUntil([&] { return playing(); }, 120));
  EXPECT_TRUE(h.onGameValue([&] { return skip() && skip()->isActive(); })) << "seen: the skip is offered";
  h.tap(h.viewPointOf(100, 100));  // shows the button
  h.tap(h.viewPointOf(100, 100));  // decides
  ASSERT_TRUE(h.waitUntil([&] { return !(anime() && anime()->isPlaying()); }, 20));
  EXPECT_TRUE(h.onGameValue([&] { return anime() && anime()->getMovie()->getStatus() == uMovie::STATUS_PLAYING; }))
      << "skipped before its end";
  // The end fades the screen and the sound over 30 frames, then the screen's modes come back.
  const u32 fade = h.runUntil([&] { return anime() == nullptr; }, 60);
  EXPECT_GE(fade, 28u);
  EXPECT_LE(fade, 34u);
  EXPECT_FALSE(h.onGameValue([] { return sAppFlag::isSystemFlag(2); }));
  EXPECT_LT(h.onGameValue([&] { return main->getFps(); }), 31.0f) << "30 frames a second";
}

}  // namespace
