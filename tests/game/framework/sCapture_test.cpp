// Capture: image sizes and names, numbering, the clock stepping one frame per
// image, the exact bytes of BMP and TGA images of a known frame, and sums
// that do not overflow.
#include "engine/framework/sCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/KxFile.h"
#include "engine/core/KxPropertyList.h"
#include "engine/model/sCamera.h"
#include "engine/render/sRender.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "platform/ios/iOSView.h"
#include "tests/engine/framework/MainSystemFixture.h"
#include "tests/support/KxCapturedGame.h"
#include "tests/support/KxChildProcess.h"
#include "tests/support/KxTestFileRoot.h"

namespace {

std::string readFile(const char* path) {
  KxFile f;
  if (!f.open(path, KxFile::READ)) return {};
  std::string bytes(size_t(f.getSize()), '\0');
  if (f.read(bytes.data(), u32(bytes.size())) != bytes.size()) return {};
  return bytes;
}

template <class V>
void put(std::string& out, V v) {
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

class sCaptureTest : public MainSystemTest {
 protected:
  // A screen of width x height pixels (portrait-shaped: width <= height).
  void screen(f64 width, f64 height) {
    delete mpView;
    mpView = new iOSView(width, height, 1.0f);
    mpMain->updateScreenSize();
  }
  void TearDown() override {
    delete mpCapture;
    delete mpView;
    MainSystemTest::TearDown();
  }
  sCapture* capture(u32 format = sCapture::FORMAT_BMP) {
    mpCapture = new sCapture;
    mpCapture->setFilePath("doc://cap/");
    mpCapture->mFormat = format;
    return mpCapture;
  }
  // Runs updates until the sample counter reaches u (the next update sees u).
  void runTo(s32 u) {
    while (mpCapture->isCapturing() && mpCapture->getSampleCounter() < u) mpCapture->update();
  }
  // Hands a frame (rows from the top) over as the main thread does once the
  // frame's list has executed, then runs the update that takes it: the
  // update at counter u takes sample u - 2.
  void sample(const std::vector<u8>& topDown, s32 w, s32 h) {
    const size_t row = size_t(w) * 4;
    std::vector<u8> bottomUp(topDown.size());
    for (s32 y = 0; y < h; ++y)
      std::memcpy(&bottomUp[row * size_t(h - 1 - y)], &topDown[row * size_t(y)], row);
    mpCapture->submitFrame(bottomUp.data(), w, h);
    mpCapture->update();
  }
  // A frame whose pixel (x, y) has red 10x + y, green 20 + y, blue 200 - x, alpha a.
  std::vector<u8> frame(s32 w, s32 h, u8 a = 255) {
    std::vector<u8> px;
    for (s32 y = 0; y < h; ++y)
      for (s32 x = 0; x < w; ++x) px.insert(px.end(), {u8(10 * x + y), u8(20 + y), u8(200 - x), a});
    return px;
  }

  KxTestFileRoot mRoot;
  iOSView* mpView = nullptr;
  sCapture* mpCapture = nullptr;
};

TEST_F(sCaptureTest, ABmpOfAKnownFrameByteForByte) {
  screen(3, 5);  // rows of 9 bytes padded to 12
  sCapture* c = capture();
  EXPECT_STREQ(c->getFilePath(), "doc://cap");
  c->startCapture();
  ASSERT_TRUE(c->isCapturing());
  EXPECT_TRUE(mpMain->isPause());
  EXPECT_TRUE(mpMain->isFrameWait());
  runTo(2);
  sample(frame(3, 5), 3, 5);  // the update at 2 adds it, writes the image and ends the capture
  EXPECT_FALSE(c->isCapturing());
  EXPECT_FALSE(mpMain->isPause());
  EXPECT_FALSE(mpMain->isFrameWait());

  std::string expected;
  put<u16>(expected, 0x4D42);
  put<u32>(expected, 12 * 5 + 54);
  put<u16>(expected, 0);
  put<u16>(expected, 0);
  put<u32>(expected, 54);
  put<u32>(expected, 40);
  put<s32>(expected, 3);
  put<s32>(expected, 5);
  put<u16>(expected, 1);
  put<u16>(expected, 24);
  for (int i = 0; i < 6; ++i) put<u32>(expected, 0);
  for (s32 y = 4; y >= 0; --y) {
    for (s32 x = 0; x < 3; ++x) expected += {char(200 - x), char(20 + y), char(10 * x + y)};
    expected.append(3, '\0');
  }
  EXPECT_EQ(readFile("doc://cap\\capture0000-00000.bmp"), expected);
}

TEST_F(sCaptureTest, NumbersFollowTheExistingCapturesAndOverwriteKeepsOneName) {
  screen(2, 2);
  sCapture* c = capture();
  for (u32 expected : {0u, 1u, 2u}) {
    c->startCapture();
    EXPECT_EQ(c->getFileNumber(), expected);
    runTo(3);
  }
  EXPECT_TRUE(KxFile::isExist("doc://cap\\capture0002-00000.bmp"));
  c->mFileOverWrite = true;
  c->startCapture();
  runTo(3);
  EXPECT_TRUE(KxFile::isExist("doc://cap\\capture.bmp"));
  char name[256];
  c->mCaptureFrame = 3;
  c->makeImageName(name, sizeof name, 2);
  EXPECT_STREQ(name, "doc://cap\\capture-00002.bmp");
}

TEST_F(sCaptureTest, TgaOpaqueAndUnpremultiplied) {
  screen(2, 2);
  const struct { u32 alpha; u8 in[4]; u8 out[4]; } cases[] = {
      {0, {100, 50, 25, 128}, {25, 50, 100, 255}},
      // a = 0.25: w = 0.75; r, g, b divided by w, then all by the largest (1.33).
      {1, {255, 51, 0, 64}, {0, 51, 255, 191}},
  };
  for (const auto& k : cases) {
    sCapture* c = capture(sCapture::FORMAT_TGA);
    c->mAlpha = k.alpha;
    c->mFileOverWrite = true;
    c->startCapture();
    runTo(2);
    std::vector<u8> px;
    for (int i = 0; i < 4; ++i) px.insert(px.end(), k.in, k.in + 4);
    sample(px, 2, 2);
    std::string expected = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put<u16>(expected, 2);
    put<u16>(expected, 2);
    expected += {32, 0};
    for (int i = 0; i < 4; ++i) expected.append(reinterpret_cast<const char*>(k.out), 4);
    EXPECT_EQ(readFile("doc://cap\\capture.tga"), expected) << k.alpha;
    delete mpCapture;
    mpCapture = nullptr;
  }
}

TEST_F(sCaptureTest, TheClockAdvancesOncePerImage) {
  screen(2, 2);
  sCapture* c = capture();
  c->mAntiAliasing = 4;
  c->mCaptureFrame = 2;
  c->startCapture();
  EXPECT_EQ(c->getSamplesPerImage(), 4);
  runTo(0);
  std::vector<bool> paused;
  std::vector<u32> images;
  while (c->isCapturing()) {
    c->update();
    paused.push_back(mpMain->isPause());
    images.push_back(c->getImageIndex());
    EXPECT_GE(c->getOffsetX(), 0.0f);
    EXPECT_LE(c->getOffsetX(), 1.0f);
  }
  // u = 0 .. 9: the game steps at u = 4; images at u = 5 and 9; the pause
  // comes back at u = 8 and the capture ends after u = 9.
  const std::vector<bool> expectPaused = {true, true, true, true, false, true, true, true, false, false};
  const std::vector<u32> expectImages = {0, 0, 0, 0, 0, 1, 1, 1, 1, 2};
  EXPECT_EQ(paused, expectPaused);
  EXPECT_EQ(images, expectImages);
}

// The camera clears to the capture's colour while it runs and gets its own
// colour back at the end; a capture that never started leaves it alone.
TEST_F(sCaptureTest, TheCameraTakesTheCaptureColourOffsetsAndBlurOnlyWhileItRuns) {
  screen(2, 2);
  sCamera camera;
  camera.mBGColor = KxColor(1, 2, 3, 4);
  sCapture* jpeg = capture(sCapture::FORMAT_JPEG);
  jpeg->startCapture();
  EXPECT_EQ(camera.mBGColor, KxColor(1, 2, 3, 4));
  delete mpCapture;
  sCapture* c = capture();
  c->mBGColor = KxColor(200, 100, 50, 0);
  c->mAntiAliasing = 4;
  c->mMotionBlur = 2;
  c->mViewBlurPower = 1.0f;
  c->startCapture();
  EXPECT_EQ(camera.mBGColor, KxColor(200, 100, 50, 255));
  bool blurred = false;
  while (c->isCapturing()) {
    c->update();
    if (!c->isCapturing()) break;
    EXPECT_EQ(camera.getCaptureOffset(0), c->getOffsetX());
    EXPECT_EQ(camera.getCaptureOffset(1), c->getOffsetY());
    EXPECT_EQ(camera.getCaptureBlur(1), c->getWorldBlurWeight());
    blurred |= camera.getCaptureBlur(0) > 0.0f;
  }
  EXPECT_TRUE(blurred);
  EXPECT_EQ(camera.mBGColor, KxColor(1, 2, 3, 4));
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_EQ(camera.getCaptureOffset(i), 0.0f);
    EXPECT_EQ(camera.getCaptureBlur(i), 0.0f);
  }
}

TEST_F(sCaptureTest, OutputSizesByScaling) {
  screen(64, 114);
  const struct { u32 scaling; s32 w, h, samples; } cases[] = {
      {0, 64, 114, 1}, {1, 32, 57, 1}, {2, 16, 28, 1}, {3, 128, 228, 4}, {4, 256, 456, 16}};
  for (const auto& k : cases) {
    sCapture* c = capture();
    c->mScaling = k.scaling;
    c->startCapture();
    EXPECT_TRUE(c->isCapturing()) << k.scaling;
    EXPECT_EQ(c->getOutputWidth(), k.w);
    EXPECT_EQ(c->getOutputHeight(), k.h);
    EXPECT_EQ(c->getSamplesPerImage(), k.samples);
    c->stop();
    delete mpCapture;
    mpCapture = nullptr;
  }
  screen(640, 1136);
  sCapture* c = capture();
  c->mScaling = 6;  // 16 x 16 tiles of this screen do not fit a store
  c->startCapture();
  EXPECT_FALSE(c->isCapturing());
  EXPECT_FALSE(mpMain->isPause());
}

TEST_F(sCaptureTest, TiledScalingPutsEachTileOnItsOwnSubPixelGrid) {
  screen(2, 2);
  sCapture* c = capture();
  c->mScaling = 3;  // 2 x 2 tiles: a 4 x 4 image
  c->startCapture();
  // The frames drawn at counters 0 .. 3 (the tiles' offsets) arrive two updates later.
  runTo(2);
  for (u8 tile = 0; tile < 4; ++tile) sample(std::vector<u8>(2 * 2 * 4, u8(10 * (tile + 1))), 2, 2);
  EXPECT_EQ(c->getImageIndex(), 1u);
  const std::string bmp = readFile("doc://cap\\capture0000-00000.bmp");
  ASSERT_EQ(bmp.size(), 54u + 4 * 12);
  for (s32 row = 0; row < 4; ++row)      // bottom row first
    for (s32 x = 0; x < 4; ++x) {
      const s32 y = 3 - row;
      const u8 expected = u8(10 * ((y % 2) * 2 + x % 2 + 1));
      EXPECT_EQ(u8(bmp[54 + 12 * row + 3 * x]), expected) << x << "," << y;
    }
}

TEST_F(sCaptureTest, ManySamplesOfAQuarterBoxDoNotOverflow) {
  screen(4, 8);  // quarter size: 1 x 2, sixteen pixels a box
  sCapture* c = capture();
  c->mScaling = 2;
  c->mAntiAliasing = 16;
  c->mMotionBlur = 2;  // 32 samples x 16 pixels x 255 does not fit 16 bits
  c->startCapture();
  runTo(2);
  const std::vector<u8> white(4 * 8 * 4, 255);
  for (int i = 0; i < 32; ++i) sample(white, 4, 8);
  EXPECT_EQ(c->getImageIndex(), 1u);
  const std::string bmp = readFile("doc://cap\\capture0000-00000.bmp");
  ASSERT_EQ(bmp.size(), 54u + 2 * 4);
  EXPECT_EQ(bmp.substr(54), std::string("\xff\xff\xff\0\xff\xff\xff\0", 8));
}

TEST_F(sCaptureTest, JpegAndMoviesStopAtOnceAndASampleOfTheWrongSizeIsRefused) {
  screen(2, 2);
  for (u32 format : {u32(sCapture::FORMAT_JPEG), u32(sCapture::FORMAT_AVI), u32(sCapture::FORMAT_WMV)}) {
    sCapture* c = capture(format);
    c->startCapture();
    EXPECT_FALSE(c->isCapturing()) << format;
    delete mpCapture;
    mpCapture = nullptr;
  }
  // A frame of another size than the capture's adds nothing: the image stays black.
  sCapture* c = capture();
  c->startCapture();
  runTo(2);
  sample(std::vector<u8>(4 * 4 * 4, 255), 4, 4);
  EXPECT_EQ(readFile("doc://cap\\capture0000-00000.bmp").substr(54), std::string(16, '\0'));
}

TEST_F(sCaptureTest, TheMainThreadsReadBackIsAddedByTheNextUpdate) {
  screen(2, 2);
  sCapture* c = capture();
  std::vector<u8> bottomUp = {1, 1, 1, 1, 2, 2, 2, 2,   // bottom row
                              3, 3, 3, 3, 4, 4, 4, 4};  // top row
  c->submitFrame(bottomUp.data(), 2, 2);  // not capturing: dropped
  c->startCapture();
  runTo(2);
  std::thread main([&] { c->submitFrame(bottomUp.data(), 2, 2); });
  main.join();
  runTo(3);
  const std::string bmp = readFile("doc://cap\\capture0000-00000.bmp");
  ASSERT_EQ(bmp.size(), 54u + 2 * 8);
  // Bottom row first in the file, as GL read it.
  EXPECT_EQ(bmp.substr(54), std::string("\1\1\1\2\2\2\0\0\3\3\3\4\4\4\0\0", 16));
}

TEST_F(sCaptureTest, AStartupFolderCapturesFromTheFirstUpdateOn) {
  screen(2, 2);
  sCapture::setStartupFolder("doc://run");
  mpCapture = new sCapture;
  sCapture::setStartupFolder(nullptr);
  EXPECT_FALSE(mpCapture->isCapturing());
  for (int i = 0; i < 6; ++i) mpCapture->update();  // images at sample counters 2 and 3
  EXPECT_TRUE(mpCapture->isCapturing());
  EXPECT_TRUE(KxFile::isExist("doc://run\\capture0000-00001.bmp"));
  mpCapture->stop();
  EXPECT_FALSE(mpMain->isPause());
}

TEST_F(sCaptureTest, AStopBeforeTheFirstUpdateCancelsTheStartupCapture) {
  screen(2, 2);
  sCapture::setStartupFolder("doc://quiet");
  mpCapture = new sCapture;
  sCapture::setStartupFolder(nullptr);
  mpCapture->stop();
  for (int i = 0; i < 6; ++i) mpCapture->update();
  EXPECT_FALSE(mpCapture->isCapturing());
  EXPECT_FALSE(KxFile::isExist("doc://quiet\\capture0000-00000.bmp"));
}

TEST_F(sCaptureTest, StartAndFoldersAreNotDrivenByData) {
  sCapture* c = capture();
  KxPropertyList list;
  c->registerProperties(&list);
  EXPECT_TRUE(list.findProperty("Start Capture")->getFlags() & KX_PROP_TOOL_0008);
  EXPECT_TRUE(list.findProperty("mFilePath")->getFlags() & KX_PROP_CONFIG);
  EXPECT_TRUE(list.findProperty("mFileName")->getFlags() & KX_PROP_CONFIG);
  EXPECT_EQ(sCapture::get(), c);
}

// The whole road: the game runs on its own thread, the display ticks execute
// its lists on Mesa and read each one back for the capture. The camera takes
// the capture's offsets at one update and the frame it draws with them comes
// back two updates later; here each frame clears to a colour made from the
// offsets it was drawn with, so an image shows which frames it summed.
KxColor colourOfOffset(f32 x, f32 y) { return KxColor(u8(200 * x), u8(50 + 100 * y), 30, 255); }

void clearWithTheCaptureOffset(u32, const KxObject* system, const char* call) {
  if (system != sRender::get() || std::strcmp(call, "beginFrame") != 0) return;
  if (sCamera* camera = sCamera::get())
    camera->mBGColor = colourOfOffset(camera->getCaptureOffset(0), camera->getCaptureOffset(1));
}

// The first image of a capture at `scaling` from the game's first update on.
std::string firstCapturedImage(u32 scaling) {
  sMobileSkeletonMain::setTraceHook(&clearWithTheCaptureOffset);
  const std::string bmp = kxtest::captureGameImage(0, 0, [scaling] { sCapture::get()->mScaling = scaling; });
  sMobileSkeletonMain::setTraceHook(nullptr);
  return bmp;
}

// Checks every pixel of a 24-bit BMP of width x height against the colour
// that `expected` gives for the pixel at (x, y), rows counted from the top.
template <class Expected>
void expectPixels(const std::string& bmp, s32 width, s32 height, Expected expected) {
  const size_t row = (size_t(width) * 3 + 3) & ~size_t(3);
  ASSERT_EQ(bmp.size(), 54 + row * size_t(height));
  u32 wrong = 0;
  for (s32 y = 0; y < height; ++y)
    for (s32 x = 0; x < width; ++x) {
      const u8* p = reinterpret_cast<const u8*>(&bmp[54 + row * size_t(height - 1 - y) + 3 * size_t(x)]);
      const KxColor c = expected(x, y);
      if (p[0] == c.b && p[1] == c.g && p[2] == c.r) continue;
      if (wrong++ < 4)
        ADD_FAILURE() << "(" << x << ", " << y << "): " << int(p[2]) << " " << int(p[1]) << " " << int(p[0])
                      << " instead of " << int(c.r) << " " << int(c.g) << " " << int(c.b);
    }
  EXPECT_EQ(wrong, 0u);
}

void firstImageHoldsOnlyItsOwnFrame() {
  const std::string bmp = firstCapturedImage(0);
  // One sample an image: the frame drawn after the first update, offset (1, 0).
  expectPixels(bmp, 480, 320, [](s32, s32) { return colourOfOffset(1, 0); });
}

void tilesHoldTheFramesDrawnForThem() {
  const std::string bmp = firstCapturedImage(3);
  // 2 x 2 tiles: tile t was drawn with the offset (1 - (t mod 2) / 2, (t / 2) / 2)
  // and fills the image pixels (x, y) with x mod 2 = t mod 2 and y mod 2 = t / 2.
  expectPixels(bmp, 960, 640, [](s32 x, s32 y) { return colourOfOffset(1.0f - 0.5f * f32(x % 2), 0.5f * f32(y % 2)); });
}

TEST(sCaptureOnTheFrameRoad, TheFirstImageHoldsOnlyItsOwnFrame) { KX_EXPECT_IN_CHILD(firstImageHoldsOnlyItsOwnFrame()); }

TEST(sCaptureOnTheFrameRoad, EachTileHoldsTheFrameDrawnWithItsOffsets) {
  KX_EXPECT_IN_CHILD(tilesHoldTheFramesDrawnForThem());
}

}  // namespace
