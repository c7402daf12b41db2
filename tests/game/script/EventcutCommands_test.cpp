// The event-cut, text-cut and memo commands from a script: cuts opened,
// faded, zoomed and put in front at a depth row's depth, and the memo lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/framework/sAppFlag.h"
#include "game/script/uEventcutGUI.h"
#include "tests/game/script/ScriptCommandFixture.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/KxTexBuilder.h"
#include "tools/builders/PictureLayouts.h"

namespace {

// Builds a 4 by 4 texture file of one colour. Alpha is fixed at 255, so a cut made from it is
// opaque.
std::string solid(u8 r, u8 g, u8 b) {
  KxTexBuilder t;
  t.width = t.height = 4;
  const u8 rgba[4] = {r, g, b, 255};
  t.data = KxTexBuilder::solid(4, 4, 1, rgba);
  return t.build();
}
// Turns a resource path as the tables write it into the file's place under the root: evt\a with
// .tex becomes nativeIOS/evt/a.tex. The path is taken by value, so the loop edits a copy.
std::string nativeFile(std::string path, const char* extension) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return "nativeIOS/" + path + extension;
}

sScenario* sce() { return sScenario::get(); }

class EventcutCommandsTest : public kxtest::ScriptCommandFixture {
 protected:
  Systems systems() const override { return {.fade = true}; }
  struct Case {
    std::string what;
    u32 id;
    std::vector<s32> args;
  };
  // Cases by name; their labels follow "start".
  const std::vector<Case> kCases = {
      {"open", 300, {0}},         {"open a missing cut", 300, {9}},
      {"close", 301, {}},         {"zoom", 440, {40, -20, 10, 6, 0}},
      {"zoom wait", 441, {}},     {"fade in", 442, {1, 2}},
      {"fade out", 443, {2}},     {"fade out at once", 443, {0}},
      {"open in front", 444, {1, 1}}, {"open a missing cut in front", 444, {9, 1}},
      {"fade in, in front", 453, {9, 2, 1}}, {"fade out, in front", 454, {2, 0}},
      {"cross-fade", 304, {1, 2}}, {"memo open", 449, {7}},
      {"memo clear", 450, {}},    {"memo done", 451, {7}},
      {"summary", 452, {4}},      {"summary, second kind", 522, {5}},
      {"memo sub", 455, {6}},
  };
  // The label is the case's position plus one, so "open" is 1 and "close", third in the table, is
  // 3. An unknown name records a failure that does not end the test and gives 0.
  u32 label(const std::string& what) const {
    for (u32 i = 0; i < kCases.size(); ++i)
      if (kCases[i].what == what) return i + 1;
    ADD_FAILURE() << what;
    return 0;
  }
  void writeFiles() override {
    // ASSERT_TRUE returns from this lambda only. A failed write is recorded as fatal, but the
    // writes after it are still tried.
    auto write = [&](const std::string& file, const std::string& bytes) { ASSERT_TRUE(mRoot.write(file, bytes)) << file; };
    write(nativeFile(PictureLayouts::kEventcutPath, ".gui"), PictureLayouts::eventcutLayout().build());
    write(nativeFile(uEventcutGUIImpl::DUMMY_PATH, ".tex"), solid(0, 0, 0));
    write(nativeFile("evt\\a", ".tex"), solid(255, 0, 0));
    write(nativeFile("evt\\b", ".tex"), solid(0, 255, 0));
    // Row 0 is the red cut and row 1 the green one. There is no row 9, which is why the
    // missing-cut cases ask for it.
    ASSERT_TRUE(AppParamTables::writeFile(native, "APP_PARAM_EVENTCUT",
                                          {{{"type", "0"}, {"iospath", "evt\\a"}, {"topview", "-1"}},
                                           {{"type", "0"}, {"iospath", "evt\\b"}, {"topview", "-1"}}}));
    // The depth tests expect z_i, 0.25 for row 0 and 0.75 for row 1. The z values differ from
    // both, so a command reading that column would fail them.
    ASSERT_TRUE(AppParamTables::writeFile(native, "APP_PARAM_EVENTCUT_BG",
                                          {{{"z", "1"}, {"z_i", "0.25"}}, {{"z", "2"}, {"z_i", "0.75"}}}));
    // Cases must be added in table order, because label() works out their numbers from that order.
    writeCaseScript([&](ScriptFixture& s) {
      for (const Case& c : kCases) addCase(s, c.what, c.id, c.args);
    });
  }
  void SetUp() override {
    ScriptCommandFixture::SetUp();
    if (!render || HasFatalFailure()) return;
    if (!units->isExistEventcutGUI()) units->createEventcutGUI();
    step();
    // A borrowed pointer: the fixture neither owns nor frees the cut.
    cut = units->getEventcutGUI().get();
    ASSERT_NE(cut, nullptr);
  }
  s32 run(const std::string& what) { return runCase(label(what)); }
  f32 depth() const { return cut->getLayerUnit(0)->getDepth(); }

  uEventcutGUI* cut = nullptr;
};

TEST_F(EventcutCommandsTest, OpeningAndClosing) {
  // Front is switched on by hand first, so finding it off afterwards shows that opening cleared
  // it.
  cut->setFront(true);
  EXPECT_EQ(run("open"), 0);
  EXPECT_EQ(cut->getShownRow(), 0);
  EXPECT_FALSE(cut->isFront());
  cut->setFront(true);
  run("open a missing cut");
  EXPECT_EQ(cut->getShownRow(), 0);
  EXPECT_TRUE(cut->isFront()) << "a cut that did not open changes nothing";
  run("close");
  EXPECT_EQ(cut->getShownRow(), -1);
  EXPECT_FALSE(cut->isFront());
}

TEST_F(EventcutCommandsTest, TheDepthRowPutsTheCutInFront) {
  run("open in front");
  EXPECT_EQ(cut->getShownRow(), 1);
  EXPECT_TRUE(cut->isFront());
  EXPECT_FLOAT_EQ(depth(), 0.75f);
  run("close");
  // Cut 9 fails to open although depth row 1 exists, so neither the front state nor the depth may
  // move.
  run("open a missing cut in front");
  EXPECT_FALSE(cut->isFront()) << "444 with a cut that does not open leaves the state";
  EXPECT_FLOAT_EQ(depth(), 0.0f);
  run("fade in, in front");
  EXPECT_TRUE(cut->isFront()) << "453 sets it whether or not the cut opened";
  EXPECT_FLOAT_EQ(depth(), 0.75f);
  // A plain open takes the cut out of front, as the first test shows, so the state checked next
  // comes from 454 itself.
  run("open");
  run("fade out, in front");
  EXPECT_TRUE(cut->isFront());
  EXPECT_FLOAT_EQ(depth(), 0.25f);
}

TEST_F(EventcutCommandsTest, ZoomWaitsForItsFramesAndStopsForTheFlag) {
  run("open");
  // Read before the zoom starts, as the full-size rectangle to compare with. At zoom 2 the target
  // is half as wide: a base width of 400 would give 200.
  const KxRect base = cut->getLayerUnit(0)->getTextureRect();
  run("zoom");
  EXPECT_TRUE(cut->isZoomActive());
  const KxRect to = cut->getZoomTo();
  EXPECT_EQ((to.right - to.left) * 2, base.right - base.left) << "a2 = 10 zooms by 2";
  // The wait lasts about the zoom's six frames.
  const s32 waited = runCase(label("zoom wait"));
  // The zoom was started by the case before, so some of its six frames may be gone when the wait
  // begins. The range allows for that.
  EXPECT_GE(waited, 3);
  EXPECT_LE(waited, 7);
  EXPECT_FALSE(cut->isZooming());

  run("close");
  run("open");
  sce()->mSceFlag |= 1u << 6;
  run("zoom");
  EXPECT_FALSE(cut->isZoomActive()) << "bit 6 of the scenario flags keeps the picture still";
  sce()->mSceFlag &= ~(1u << 6);
}

TEST_F(EventcutCommandsTest, FadesAndCrossFade) {
  run("fade in");
  EXPECT_EQ(cut->getShownRow(), 1);
  EXPECT_EQ(cut->getFadeState(), uEventcutGUI::FADE_IN);
  steps(30);
  // Set by hand so that the next command has a flag to clear.
  flags->onFlag(0, uEventcutGUI::CUT_FLAG);
  run("fade out at once");
  EXPECT_FALSE(flags->isFlag(0, uEventcutGUI::CUT_FLAG)) << "time index 0 only clears the cut flag";
  EXPECT_EQ(cut->getShownRow(), 1) << "and the picture stays";
  run("fade out");
  EXPECT_EQ(cut->getFadeState(), uEventcutGUI::FADE_OUT);
  // Gives the fade-out time to run before the next cut is opened.
  steps(30);
  run("open");
  run("cross-fade");
  EXPECT_EQ(cut->getFadeState(), uEventcutGUI::FADE_CROSS);
  // The row already names the incoming cut while the cross-fade is still running.
  EXPECT_EQ(cut->getShownRow(), 1);
}

TEST_F(EventcutCommandsTest, TheMemoLists) {
  // A done memo and a non-zero summary kind are put in first, so that clearing has something to
  // remove.
  sce()->addMemoDone(3);
  sce()->mMemoSummaryKind = 1;
  run("memo clear");
  EXPECT_EQ(sce()->getMemoNum(), 0u);
  EXPECT_EQ(sce()->mMemoSummaryKind, 0);
  run("memo open");
  ASSERT_EQ(sce()->getMemoNum(), 1u) << "450 then 449 shows that one open task";
  EXPECT_EQ(sce()->getMemo(0), 7u);
  run("memo done");
  EXPECT_EQ(sce()->getMemoOpenNum(), 0u);
  EXPECT_TRUE(sce()->mMemoDoneList.contains(7));
  // Both commands write the same two fields, and only the kind tells them apart: 452 leaves 0 and
  // 522 leaves 1.
  struct Row {
    const char* what;
    s32 no;
    u8 kind;
  } rows[] = {{"summary", 4, 0}, {"summary, second kind", 5, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    run(r.what);
    EXPECT_EQ(sce()->mMemoSummaryNo, r.no);
    EXPECT_EQ(sce()->mMemoSummaryKind, r.kind);
  }
  run("memo sub");
  EXPECT_EQ(sce()->mMemoSubNo, 6);
}

}  // namespace
