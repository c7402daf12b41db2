// The bundle's story as the player reads it, held landscape and read back
// from the frames: each line of a page's source is a row of letters in the
// message window, the choice's answers stand below its question, the
// backlog keeps the rows, and a new scene's window shows no speaker of the
// scene before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "game/framework/sAppUnit.h"
#include "game/framework/uBackBtnGUI.h"
#include "game/script/sScenario.h"
#include "game/script/uBackLogGUI.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"
#include "tests/game/court/CourtHarnessSupport.h"
#include "tests/support/ScenarioHarness.h"

namespace {

using kxtest::ScenarioHarness;
using RGB = std::array<int, 3>;

// The message window's plate (tools/story/KxStorySample.cpp) and a backlog
// row's (data/gui/layouts.txt).
constexpr RGB kWindowPlate = {24, 32, 72}, kRowPlate = {34, 46, 96};
// The window's name line above its text box, in the plate's top rows.
constexpr s32 kNameRows = 36;
constexpr s32 kRowHeight = 110;
// The story's font takes 16 rows a line; the backlog draws its text at 0.85
// of that.
constexpr f32 kPitch = 16.0f, kRowPitch = 16.0f * 0.85f;
// The courtroom, scene 2, and its first speaker, the guard's name tag
// (data/story/story.txt).
constexpr u32 kCourtroom = 2;
constexpr s32 kGuardNameTag = 2;

bool near(const u8* p, const RGB& c) {
  return std::abs(p[0] - c[0]) <= 3 && std::abs(p[1] - c[1]) <= 3 && std::abs(p[2] - c[2]) <= 3;
}
// The speaker's warm letters; the page's light ones (white, or a colour a
// text command gives).
bool isName(const u8* p) { return p[0] > 200 && p[1] > 170 && p[2] > 90 && p[2] < 190; }
bool isText(const u8* p) { return p[2] > 180 || (p[0] > 200 && p[1] > 200 && p[2] < 80); }

// A box of the picture: x, y, width, height; empty when width is 0.
struct Box {
  s32 x = 0, y = 0, w = 0, h = 0;
};

class StoryBundleFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = kxtest::bundleSkipReason(); !why.empty()) GTEST_SKIP() << why;
  }

  void view() { mPx = h.readView(&mW, &mH); }
  const u8* at(s32 x, s32 y) const { return &mPx[(size_t(y) * size_t(mW) + size_t(x)) * 4]; }
  // The box that a plate colour covers below `fromY`.
  Box plate(const RGB& colour, s32 fromY = 0) const {
    s32 left = mW, right = -1, top = mH, bottom = -1;
    for (s32 y = fromY; y < mH; ++y)
      for (s32 x = 0; x < mW; ++x)
        if (near(at(x, y), colour)) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = y;
    return right < 0 ? Box{} : Box{left, top, right - left + 1, bottom - top + 1};
  }
  // The lines of letters in a box whose lines are `pitch` rows apart: from
  // the first row with letters, each band of that many rows that holds
  // letters (a line's descenders stay in its own band).
  u32 lines(const Box& b, f32 pitch) const {
    auto letters = [&](s32 y) {
      u32 n = 0;
      for (s32 x = b.x; x < b.x + b.w; ++x) n += isText(at(x, y));
      return n;
    };
    s32 top = b.y;
    while (top < b.y + b.h && letters(top) < 3) ++top;
    u32 out = 0;
    for (u32 k = 0; top + s32(f32(k) * pitch) < b.y + b.h; ++k) {
      u32 n = 0;
      for (s32 y = top + s32(f32(k) * pitch); y < std::min(top + s32(f32(k + 1) * pitch), b.y + b.h); ++y) n += letters(y);
      out += n >= 20;
    }
    return out;
  }
  size_t names(const Box& b) const {
    size_t n = 0;
    for (s32 y = b.y; y < b.y + b.h; ++y)
      for (s32 x = b.x; x < b.x + b.w; ++x) n += isName(at(x, y));
    return n;
  }
  // The window's page text left of the court record button, which lies over
  // the plate's right end: the box below the name line.
  Box windowText() const {
    const Box p = plate(kWindowPlate, mH / 2);
    return p.w ? Box{p.x, p.y + kNameRows, p.w * 3 / 5, p.h - kNameRows} : Box{};
  }

  ScenarioHarness h;
  std::vector<u8> mPx;
  s32 mW = 0, mH = 0;
};

// data/story/sce00.txt: pages of one and of two source lines, the choice's
// question with its answers on the next line; then the backlog of the pages
// read, each row with as many lines as its page.
TEST_F(StoryBundleFrames, EachSourceLineOfAPageIsALineInTheWindowAndTheBacklog) {
  ASSERT_TRUE(kxtest::startBundleStory(h, true));
  const u32 pageLines[] = {1, 2, 2, 1, 1};
  for (u32 page = 0; page < std::size(pageLines); ++page) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(h.waitAtPageEnd(page));
    h.frames(2);
    view();
    const Box text = windowText();
    ASSERT_GT(text.w, 0) << "the window is seen";
    EXPECT_GT(names({text.x, text.y - kNameRows, text.w, kNameRows}), 20u) << "the speaker's name above the text";
    EXPECT_EQ(lines(text, kPitch), pageLines[page]);
    if (page == 3) {
      // The backlog as the bar opens it: pages 0 to 2 are in it, the
      // oldest at the top.
      h.onGame([] { sAppUnit::get()->setStateSubPanelCtrlGUI(16); });
      ASSERT_TRUE(kxtest::waitCtrlState(h, 16, 120));
      ASSERT_LT(h.runUntil([] { return sAppUnit::findSlot<uBackLogGUI>(sAppUnit::SLOT_BackLogGUI)->mState == uBackLogGUI::STATE_OPEN; }, 60), 60u);
      h.frames(2);
      view();
      s32 from = 0;
      for (const u32 expected : {1u, 2u, 2u}) {
        // A row's plate is 110 high, its name line the warm one.
        const Box row = plate(kRowPlate, from);
        ASSERT_GT(row.w, 0);
        const Box one = {row.x, row.y, row.w, std::min(row.h, kRowHeight)};
        EXPECT_GT(names(one), 20u) << "the row's speaker";
        EXPECT_EQ(lines(one, kRowPitch), expected) << "the row at " << row.y;
        from = row.y + kRowHeight + 1;
      }
      h.pressPad(uBackBtnGUI::PAD_BACK);
      ASSERT_TRUE(kxtest::waitCtrlState(h, uSubPanelCtrlGUI::STATE_PLAIN, 120));
      ASSERT_TRUE(h.waitAtPageEnd(page));
    }
    ASSERT_TRUE(h.advancePage());
  }
  // The choice waits for its answer, typed out.
  ASSERT_LT(h.runUntil([&] { return h.getPlayer()->mExtendRoutine == 223; }, 300), 300u);
  h.frames(3);
  view();
  EXPECT_EQ(lines(windowText(), kPitch), 2u) << "the question, and the answers below it";
}

// data/story/sce01.txt into the courtroom of sce02.txt: until the guard's
// speaker command the courtroom's window shows no name, not the lobby's.
TEST_F(StoryBundleFrames, TheCourtroomsWindowShowsNoSpeakerOfTheLobby) {
  ScenarioHarness::Options options;
  options.resourceRoot = KX_BUNDLE_FOLDER;
  options.landscape = true;
  ASSERT_TRUE(h.start(options));
  ASSERT_TRUE(h.startStory(sAppSaveData::START_SCENE, 0, 0, 1, 600));
  for (u32 page = 0; page < 4; ++page) {
    ASSERT_TRUE(h.waitAtPageEnd(page)) << page;
    ASSERT_TRUE(h.advancePage()) << page;
  }
  auto nameTag = [&] {
    return h.onGameValue([] {
      const uMsgWndGUI* w = uScriptPlayer::getMsgWnd();
      return w ? s32(w->mNameTagID) : -1;
    });
  };
  ASSERT_LT(h.runUntil([&] { return sScenario::get()->getScriptPlayer(1)->mScriptIndex == kCourtroom; }, 600), 600u);
  u32 named = 0, first = 0;
  for (u32 i = 0; i < 600 && nameTag() != kGuardNameTag; ++i) {
    h.frame();
    view();
    const Box p = plate(kWindowPlate, mH / 2);
    if (p.w && names({p.x, p.y, p.w / 2, kNameRows}) >= 5 && !named++) first = i;
  }
  EXPECT_EQ(nameTag(), kGuardNameTag) << "the guard speaks";
  EXPECT_EQ(named, 0u) << "frames with a name in the courtroom's window before the guard's, from frame " << first;
}

}  // namespace
