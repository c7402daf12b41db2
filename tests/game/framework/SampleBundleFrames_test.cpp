// The game on the sample bundle, on the whole frame road: the game thread
// records, the display ticks execute on Mesa, and what the camera clears to
// reaches the screen through the bundle's shader package (the opaque layers
// resolved into the scene's target, the camera's combined filter pass onto
// the last layers' target, the system copy onto the view).
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KxMemoryRoot.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/framework/iOSAppProcedure.h"
#include "engine/framework/sCapture.h"
#include "engine/framework/sUnit.h"
#include "engine/render/nDrawScene.h"
#include "engine/render/sRender.h"
#include "engine/render/sShader.h"
#include "game/framework/aGrid.h"
#include "game/framework/cGameAppProcedure.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppGUI.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/framework/uParallaxGUITest.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSAppDelegate.h"
#include "platform/ios/iOSGLView.h"
#include "tests/support/KxCapturedGame.h"
#include "tests/support/KxChildProcess.h"

namespace {

// The game launched on the bundle as the program launches it; termination
// ends it whatever the test found, so the game thread never outlives it.
struct GameOnBundle {
  GameOnBundle() : procedure(&sMobileSkeletonMain::DTI, "KW2") {
    nativeSetResourceRoot(KX_BUNDLE_FOLDER);
    native::setAppProcedure(&procedure);
    initMemory();
    delegate = iOSCreateDelegate("SkeletonAppDelegate");
    launched = delegate && delegate->didFinishLaunching();
  }
  ~GameOnBundle() {
    if (launched) delegate->applicationWillTerminate();
    delete delegate;
  }
  cGameAppProcedure procedure;
  iOSAppDelegate* delegate = nullptr;
  bool launched = false;
};

bool near(const u8* p, u8 r, u8 g, u8 b) {
  auto close = [](u8 x, u8 y) { return (x > y ? x - y : y - x) <= 2; };
  return close(p[0], r) && close(p[1], g) && close(p[2], b) && p[3] == 255;
}

// A captured BMP's size and row stride (rows padded to four bytes), with the
// checks that its header and every row are there.
void bmpSize(const std::vector<u8>& bmp, s32* w, s32* h, size_t* row) {
  ASSERT_GE(bmp.size(), 54u);
  std::memcpy(w, &bmp[18], 4);
  std::memcpy(h, &bmp[22], 4);
  *row = (size_t(*w) * 3 + 3) / 4 * 4;
  ASSERT_GT(*w, 0);
  ASSERT_GT(*h, 0);
  ASSERT_GE(bmp.size(), 54 + *row * size_t(*h));
}

void gridGreyOnScreen() {
  bool ready = false, ownTarget = false, read = true, grey = false;
  u8 seen[4] = {};
  {
    GameOnBundle game;
    ASSERT_TRUE(game.launched);
    ready = sShader::get() && sShader::get()->isReady();
    // Before the first tick the game thread waits: the request is the first frame's.
    sAppArea::get()->request(&aGrid::DTI);
    iOSGLView* view = &game.delegate->getView()->getGLView();
    const s32 w = view->getWidth(), h = view->getHeight();
    std::vector<u8> screen(size_t(w) * size_t(h) * 4);
    // A slow game thread (sanitizers, a loaded machine) needs more ticks for its first frames.
    for (u32 i = 0; i < 600 && !grey && read; ++i) {
      game.delegate->updateFrame();
      read = view->readPixels(screen.data(), w, h);
      // The stencil buffer the game asks for rebuilds the scene with a target
      // of the last layers' own: only the system copy shows them.
      const nDraw::Scene* scene = sRender::get()->getPrimaryScene();
      ownTarget = scene && scene->getStencil() && scene->getFrameBuffer(10);
      grey = ownTarget;
      for (const auto& [x, y] : {std::pair{0, 0}, std::pair{w - 1, h - 1}, std::pair{w / 2, h / 3}}) {
        const u8* p = &screen[(size_t(y) * size_t(w) + size_t(x)) * 4];
        std::copy(p, p + 4, seen);
        grey = grey && near(seen, 0x40, 0x40, 0x40);
      }
    }
  }
  EXPECT_TRUE(ready) << "no shader package in " KX_BUNDLE_FOLDER;
  EXPECT_TRUE(read) << "the screen cannot be read";
  EXPECT_TRUE(ownTarget) << "the last layers draw into the view: no system copy";
  EXPECT_TRUE(grey) << "the screen shows " << int(seen[0]) << " " << int(seen[1]) << " " << int(seen[2]) << " "
                    << int(seen[3]) << ", not the grid's 0xff404040";
}

TEST(SampleBundleFrames, TheGridsClearColourReachesTheScreen) { KX_EXPECT_IN_CHILD(gridGreyOnScreen()); }

// A capture paints its own background; its images show it, the picture
// having come the whole road to the view.
void captureBackgroundInImages() {
  const std::string image = kxtest::captureGameImage(
      2, 8, [] { sCapture::get()->mBGColor = KxColor(200, 40, 10, 0); }, KX_BUNDLE_FOLDER);
  const std::vector<u8> bmp(image.begin(), image.end());
  ASSERT_GE(bmp.size(), 54u + 3u);
  // Blue, green, red: the capture's background all over.
  for (size_t at : {size_t(54), 54 + (bmp.size() - 54) / 6 * 3, bmp.size() - 3})
    EXPECT_TRUE(bmp[at] == 10 && bmp[at + 1] == 40 && bmp[at + 2] == 200)
        << at << ": " << int(bmp[at]) << " " << int(bmp[at + 1]) << " " << int(bmp[at + 2]);
}

TEST(SampleBundleFrames, ACapturesBackgroundColourIsInItsImages) { KX_EXPECT_IN_CHILD(captureBackgroundInImages()); }

// The GUI debug area with the parallax test unit over the bundle's layout:
// its two panels on the grid's grey, as the capture reads the view back.
void parallaxPanelsInImages() {
  const std::string image = kxtest::captureGameImage(
      6, 12,
      [] {
        sAppArea::get()->request(&aGridGUI::DTI);
        sUnit::get()->addUnit(12, new uParallaxGUITest, 0);
      },
      KX_BUNDLE_FOLDER);
  const std::vector<u8> bmp(image.begin(), image.end());
  s32 w = 0, h = 0;
  size_t row = 0;
  bmpSize(bmp, &w, &h, &row);
  if (::testing::Test::HasFatalFailure()) return;
  // The expected picture: the layout's panels, 160 x 200 at (20, 20) and
  // (220, 20) in layout pixels (the view's, the layout not being fitted to a
  // virtual screen), on the grid's clear colour.
  auto expected = [](s32 x, s32 y) -> std::array<u8, 3> {
    const bool panel = y >= 20 && y < 220 && ((x >= 20 && x < 180) || (x >= 220 && x < 380));
    return panel ? std::array<u8, 3>{200, 60, 40} : std::array<u8, 3>{0x40, 0x40, 0x40};
  };
  u32 wrong = 0;
  std::string first;
  for (s32 y = 0; y < h; ++y)
    for (s32 x = 0; x < w; ++x) {
      const u8* p = &bmp[54 + size_t(h - 1 - y) * row + size_t(x) * 3];  // rows bottom up, blue first
      const std::array<u8, 3> e = expected(x, y);
      const bool same = std::abs(p[2] - e[0]) <= 2 && std::abs(p[1] - e[1]) <= 2 && std::abs(p[0] - e[2]) <= 2;
      if (!same && wrong++ == 0)
        first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(p[2]) + " " +
                std::to_string(p[1]) + " " + std::to_string(p[0]);
    }
  EXPECT_EQ(wrong, 0u) << "first at " << first;
}

TEST(SampleBundleFrames, TheParallaxTestUnitsPanelsAreInItsImages) { KX_EXPECT_IN_CHILD(parallaxPanelsInImages()); }

// The GUI debug area with a unit over the bundle's message test layout: a
// line of the sample messages in the bundle's font over its red shadow, two
// texels (at the font's size) to the right, as the capture reads it back.
void messageInImages() {
  const std::string image = kxtest::captureGameImage(
      6, 12,
      [] {
        sAppArea::get()->request(&aGridGUI::DTI);
        sUnit::get()->addUnit(12, new uAppGUI("UI\\test\\ui_message"), 0);
      },
      KX_BUNDLE_FOLDER);
  const std::vector<u8> bmp(image.begin(), image.end());
  s32 w = 0, h = 0;
  size_t row = 0;
  bmpSize(bmp, &w, &h, &row);
  if (::testing::Test::HasFatalFailure()) return;
  auto at = [&](s32 x, s32 y) { return &bmp[54 + size_t(h - 1 - y) * row + size_t(x) * 3]; };  // blue first
  auto white = [&](s32 x, s32 y) {
    const u8* p = at(x, y);
    return p[0] > 220 && p[1] > 220 && p[2] > 220;
  };
  auto shadow = [&](s32 x, s32 y) {
    const u8* p = at(x, y);
    return p[2] > 150 && p[1] < 60 && p[0] < 60;
  };
  u32 ink = 0, shade = 0, outside = 0, beside = 0;
  for (s32 y = 0; y < h; ++y)
    for (s32 x = 0; x < w; ++x) {
      // The box, with a margin for glyphs that stand above the first line's top.
      const bool inBox = x >= 12 && x < 388 && y >= 32 && y < 108;
      if (white(x, y)) ink += 1, outside += !inBox;
      if (shadow(x, y)) {
        ++shade;
        outside += !inBox;
        // A shadow texel right of the ink: the stroke's own texel lies the
        // offset (2 texels, drawn 3.6 pixels wide) to its left.
        for (s32 d = 1; d <= 4 && x - d >= 0; ++d)
          if (white(x - d, y)) {
            ++beside;
            break;
          }
      }
    }
  EXPECT_GT(ink, 40u) << "the text";
  EXPECT_GT(shade, 20u) << "its shadow";
  EXPECT_GT(beside, shade * 9 / 10) << "the shadow lies right of the strokes";
  EXPECT_EQ(outside, 0u) << "text drawn outside its box";
}

TEST(SampleBundleFrames, TheMessageTestLayoutsShadowedTextIsInItsImages) { KX_EXPECT_IN_CHILD(messageInImages()); }

}  // namespace
