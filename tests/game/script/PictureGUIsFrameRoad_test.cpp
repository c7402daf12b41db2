// The picture GUIs on the whole frame road, drawn on Mesa and read back: an
// event cut from a table row with a builder texture opens in layer 0, zooms
// in by 2 and cross-fades to a second cut; a demo picture of the top view
// opens with its zoom and pages through two sequences; a thumbnail slides in
// and out. Each is saved, restored and shows the same state.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/NativeTime.h"
#include "engine/render/rTexture.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uTopViewGUI.h"
#include "game/script/uEventcutGUI.h"
#include "game/script/uThumbnailGUI.h"
#include "tests/engine/gui/GUIRoadTestSupport.h"
#include "tools/builders/AppParamTables.h"
#include "tools/builders/KxTexBuilder.h"
#include "tools/builders/PictureLayouts.h"

namespace {

using namespace kxtest;

// Width and height serve both as the size of the fixture's render target and as the region of the
// viewport, so the two must stay equal.
constexpr s32 kWidth = 320, kHeight = 480;
const KxColor kBackground(kGUIRoadBackground[0], kGUIRoadBackground[1], kGUIRoadBackground[2], 255);
const KxColor kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255);

// Turns a resource path into its file name below the test root: evt\red with .tex becomes
// nativeIOS/evt/red.tex. The path comes in by value, so swapping the backslashes leaves the
// caller's string alone.
std::string nativeFile(std::string path, const char* extension) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return "nativeIOS/" + path + extension;
}

// Encodes a 4 x 4 opaque texture of one colour. Because each texel is alike, a pixel check does
// not depend on which part of the picture a zoom shows.
std::string solid(u8 r, u8 g, u8 b) {
  KxTexBuilder t;
  t.width = t.height = 4;
  const u8 rgba[4] = {r, g, b, 255};
  t.data = KxTexBuilder::solid(4, 4, 1, rgba);
  return t.build();
}

class PictureFrameRoadTest : public GUIRoadFixtureOf<sAppUnit, sCamera> {
 protected:
  PictureFrameRoadTest() : GUIRoadFixtureOf(kWidth, kHeight) {}
  static constexpr u64 kTicksPerSecond = 1000000000u;
  // The clock becomes manual before the base fixture sets up, so whatever reads the time there
  // already sees stepped time.
  void SetUp() override {
    // A stepped clock: every frame is one 30 Hz frame.
    nativeSetManualClock(true, kTicksPerSecond);
    nativeStepClock(kTicksPerSecond);
    GUIRoadFixtureOf::SetUp();
    // A fatal failure in the base SetUp returns from that function alone. Without this test the
    // lines below would go on to use a camera that may not be there.
    if (HasFatalFailure() || IsSkipped()) return;
    camera->setViewportEnable(0, false);
    camera->setViewportEnable(2, true);
    camera->getViewport(2)->mRegion = KxRect(0, 0, kWidth, kHeight);
    flags = new sAppFlag;
    // The assert leaves just the lambda, so later writes still run after a failed one. The failure
    // still counts as fatal for SetUp, and gtest then skips the test body.
    auto write = [&](const std::string& file, const std::string& bytes) { ASSERT_TRUE(root.write(file, bytes)) << file; };
    // With a picture of 200 x 120, the pixel (100, 60) read by the tests lies in its middle and
    // (260, 300) lies outside it.
    write(nativeFile(PictureLayouts::kEventcutPath, ".gui"), PictureLayouts::eventcutLayout(200, 120).build());
    write(nativeFile(PictureLayouts::kThumbnailPath, ".gui"), PictureLayouts::thumbnailLayout(4).build());
    write(nativeFile("UI\\demo\\page", ".gui"), PictureLayouts::demoLayout({1000, 1001}, 10).build());
    write(nativeFile(uEventcutGUIImpl::DUMMY_PATH, ".tex"), solid(0, 0, 0));
    write(nativeFile("evt\\red", ".tex"), solid(255, 0, 0));
    write(nativeFile("evt\\green", ".tex"), solid(0, 255, 0));
    write(nativeFile("UI\\8_evi\\tex\\evi003_s", ".tex"), solid(0, 0, 255));
    const std::string native = root.path() + "/nativeIOS";
    // Row 0 is the red cut and row 1 the green one. A topview of -1 keeps both in the event cut's
    // own layers.
    ASSERT_TRUE(AppParamTables::writeFile(native, "APP_PARAM_EVENTCUT",
                                          {{{"type", "0"}, {"iospath", "evt\\red"}, {"topview", "-1"}},
                                           {{"type", "0"}, {"iospath", "evt\\green"}, {"topview", "-1"}}}));
    ASSERT_TRUE(AppParamTables::writeFile(native, "APP_PARAM_DEMO", {{{"resPath", "UI\\demo\\page"}}}));
  }
  // The units go while the flags still exist. The pointer is nulled because the base TearDown runs
  // afterwards and must not meet a deleted object. Real time comes back last, so the next test
  // does not inherit a stopped clock.
  void TearDown() override {
    delete units;
    units = nullptr;
    delete flags;
    GUIRoadFixtureOf::TearDown();
    nativeSetManualClock(false);
  }
  // Hides the base method to step the clock by 33333333 ticks before each single frame. Calling
  // the base version directly would run frames in which no time passes.
  void runFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
      nativeStepClock(kTicksPerSecond / 30);
      GUIRoadFixtureOf::runFrames(1);
    }
  }
  ::testing::AssertionResult near(s32 x, s32 y, KxColor want, int tolerance = 6) {
    // Fetches the image anew for each check, so the pixel belongs to the latest frame and not to
    // an earlier read.
    readBack();
    return pixelIs(x, y, want, tolerance);
  }
  // The block is exactly SAVE_SIZE bytes and belongs to the caller, so it outlives the unit and
  // can be loaded into a new one.
  template <class T>
  std::vector<u8> saved(const T* unit) {
    std::vector<u8> block(T::SAVE_SIZE);
    cSaveBlock out(block.data(), u32(block.size()));
    unit->saveState(out);
    return block;
  }

  sAppFlag* flags = nullptr;
};

TEST_F(PictureFrameRoadTest, AnEventCutOpensZoomsCrossFadesAndComesBack) {
  units->createEventcutGUI();
  runFrames(1);
  uEventcutGUI* cut = units->getEventcutGUI().get();
  ASSERT_NE(cut, nullptr);
  uEventcutGUIImpl* l0 = cut->getLayerUnit(0);
  cut->openCut(0, 0, false, false);
  runFrames(2);
  EXPECT_TRUE(units->isDrawUnit(l0));
  EXPECT_STREQ(l0->getPictureTexture(0)->getPath(), "evt\\red");
  EXPECT_TRUE(near(100, 60, kRed));
  EXPECT_TRUE(near(260, 300, kBackground));

  // Zoom 2 without a shift shows the middle half of 1024 x 564: 512 x 282 texels, from 256 to 768
  // across and 141 to 423 down. Six frames leave a margin over the four asked for.
  cut->setZoom(0, 0, 0, 2, 4);
  runFrames(6);
  EXPECT_FALSE(cut->isZooming());
  EXPECT_EQ(l0->getTextureRect(), KxRect(256, 141, 768, 423));
  EXPECT_TRUE(near(100, 60, kRed)) << "a one-colour picture stays red zoomed in";

  // Layer 2 takes the old picture over the new one and fades it out.
  cut->crossFade(1, 30);
  // Read before another frame runs: the cross-fade has its state and layer 2 its picture as soon
  // as the call returns.
  EXPECT_EQ(cut->getFadeState(), uEventcutGUI::FADE_CROSS);
  EXPECT_TRUE(units->isDrawUnit(cut->getLayerUnit(2)));
  EXPECT_STREQ(cut->getLayerUnit(2)->getPictureTexture(0)->getPath(), "evt\\red");
  runFrames(40);
  EXPECT_EQ(cut->getFadeState(), uEventcutGUI::FADE_IDLE);
  EXPECT_FALSE(units->isDrawUnit(cut->getLayerUnit(2)));
  EXPECT_STREQ(l0->getPictureTexture(0)->getPath(), "evt\\green");
  EXPECT_TRUE(near(100, 60, kGreen));

  // The zoom has ended but still holds its rectangle, so the block must carry a finished zoom as
  // well as the row.
  const std::vector<u8> block = saved(cut);
  units->deleteEventcutGUI();
  runFrames(2);
  // Seeing the background here proves that the green read later comes from loadState and not from
  // a leftover picture.
  EXPECT_TRUE(near(100, 60, kBackground));
  units->createEventcutGUI();
  runFrames(1);
  cut = units->getEventcutGUI().get();
  ASSERT_TRUE(cut->loadState(cSaveBlockView(block.data(), u32(block.size()))));
  runFrames(2);
  // The layer is fetched again because the earlier pointer belonged to the deleted unit.
  l0 = cut->getLayerUnit(0);
  EXPECT_EQ(cut->getShownRow(), 1);
  EXPECT_TRUE(cut->isZoomActive());
  EXPECT_EQ(l0->getTextureRect(), KxRect(256, 141, 768, 423));
  EXPECT_STREQ(l0->getPictureTexture(0)->getPath(), "evt\\green");
  EXPECT_TRUE(units->isDrawUnit(l0));
  EXPECT_TRUE(near(100, 60, kGreen));
}

TEST_F(PictureFrameRoadTest, ADemoPictureZoomsInPagesThroughTwoSequencesAndComesBack) {
  units->createTopViewGUI();
  runFrames(1);
  uTopViewGUI* top = units->getTopViewGUI().get();
  top->open(0, 0, 0, true, false);
  uTopViewGUIImpl* part = top->getPart(0);
  ASSERT_TRUE(part->isOpen());
  // Opening with the zoom starts at a scale of 0.2, and the eight frames below bring it to exactly
  // 1.
  EXPECT_EQ(part->getZoom(), 0.2f);
  runFrames(8);
  EXPECT_EQ(part->getZoom(), 1.0f);
  EXPECT_FALSE(top->isSequencePending(0));
  // The change is queued, not immediate: it stays pending until frames run. Index 1 means the
  // second entry of the layout's list, hence sequence 1001.
  top->setSequence(1, 0);
  EXPECT_TRUE(top->isSequencePending(0));
  runFrames(2);
  EXPECT_FALSE(top->isSequencePending(0));
  EXPECT_EQ(part->getAnimationInstance()->getSequenceId(), 1001);

  const std::vector<u8> block = saved(top);
  units->deleteTopViewGUI();
  runFrames(2);
  units->createTopViewGUI();
  runFrames(1);
  top = units->getTopViewGUI().get();
  ASSERT_TRUE(top->loadState(cSaveBlockView(block.data(), u32(block.size()))));
  runFrames(1);
  EXPECT_EQ(top->getSequenceIndex(0), 1);
  EXPECT_EQ(top->getPart(0)->getAnimationInstance()->getSequenceId(), 1001);
}

TEST_F(PictureFrameRoadTest, AThumbnailSlidesInAndOutAndComesBackShown) {
  units->createThumbnailGUI();
  runFrames(1);
  uThumbnailGUI* thumb = units->getThumbnailGUI().get();
  // Item 3 of kind 0 finds its picture in the blue evi003_s texture written by SetUp.
  thumb->open(0, 3, 0, false);
  runFrames(6);
  EXPECT_EQ(thumb->getState(), uThumbnailGUI::STATE_SHOWN);
  EXPECT_TRUE(near(16, 16, KxColor(0, 0, 255, 255)));
  const std::vector<u8> block = saved(thumb);
  thumb->close(false);
  runFrames(6);
  EXPECT_EQ(thumb->getState(), uThumbnailGUI::STATE_HIDDEN);
  EXPECT_TRUE(near(16, 16, kBackground));
  // This load goes into the same unit after it has hidden itself, so the slot must be filled again
  // from the block.
  ASSERT_TRUE(thumb->loadState(cSaveBlockView(block.data(), u32(block.size()))));
  runFrames(2);
  EXPECT_EQ(thumb->getState(), uThumbnailGUI::STATE_SHOWN);
  EXPECT_TRUE(near(16, 16, KxColor(0, 0, 255, 255)));
}

}  // namespace
