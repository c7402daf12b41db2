// The bundle's 2D sample effect in the GUI debug area on the program's own
// road: the game launched on the bundle, the unit stepping and drawing in
// the frame's passes, the primitive system batching its sprites and its
// ribbon through the bundle's shader package, and the display ticks
// executing the frames on Mesa for the capture to read back.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/sResource.h"
#include "engine/effect/rEffect2D.h"
#include "engine/effect/uEffect2D.h"
#include "engine/framework/sUnit.h"
#include "game/framework/aGrid.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppUnit.h"
#include "tests/support/KxCapturedGame.h"
#include "tests/support/KxChildProcess.h"

namespace {

// Where the effect is put, and what the sample draws from there: sparks of
// 16 x 16 pixels at the position (their pivot is their top left), and a
// ribbon 64 pixels long, 40 pixels below, 4 pixels to each side of its line.
constexpr s32 X = 100, Y = 60;
constexpr s32 kSpark = 16, kRibbonY = Y + 40, kRibbonLength = 64, kRibbonWidth = 4;

void sampleInGridImages() {
  const std::string image = kxtest::captureGameImage(
      8, 12,
      [] {
        sAppArea::get()->request(&aGridGUI::DTI);
        auto* file = static_cast<rEffect2D*>(
            sResource::get()->requestResource(&rEffect2D::DTI, "effect\\sample\\sparkle2d", sResource::REQUEST_NOW));
        ASSERT_NE(file, nullptr);
        uEffect2D* u = sAppEffect::get()->createEffect2D();
        ASSERT_NE(u, nullptr);
        ASSERT_TRUE(sUnit::get()->addUnit(13, u, 1ull << sAppUnit::GROUP_STATIC));
        u->setSizeAdjustType(0);
        u->setScreenPos(f32(X), f32(Y));
        u->setEffect2D(file, ~0u, ~0u);
        file->release();  // the unit holds it
      },
      KX_BUNDLE_FOLDER);
  kxtest::CapturedBmp bmp;
  bmp.bytes.assign(image.begin(), image.end());
  ASSERT_GE(bmp.bytes.size(), 54u);
  std::memcpy(&bmp.w, &bmp.bytes[18], 4);
  std::memcpy(&bmp.h, &bmp.bytes[22], 4);
  bmp.row = (size_t(bmp.w) * 3 + 3) / 4 * 4;
  ASSERT_GE(bmp.bytes.size(), 54 + bmp.row * size_t(bmp.h));
  ASSERT_GT(bmp.w, X + kRibbonLength);
  ASSERT_GT(bmp.h, kRibbonY + kRibbonWidth);

  // White inside what the sample draws, the grid's grey outside; the pixels
  // on the edges are left out.
  enum Kind { GREY, WHITE, EDGE };
  auto kind = [](s32 x, s32 y) {
    auto box = [&](s32 l, s32 t, s32 r, s32 b) {
      if (x >= l + 1 && x < r - 1 && y >= t + 1 && y < b - 1) return WHITE;
      if (x >= l - 1 && x <= r && y >= t - 1 && y <= b) return EDGE;
      return GREY;
    };
    const Kind spark = box(X, Y, X + kSpark, Y + kSpark);
    const Kind ribbon = box(X, kRibbonY - kRibbonWidth, X + kRibbonLength, kRibbonY + kRibbonWidth);
    if (spark == WHITE || ribbon == WHITE) return WHITE;
    if (spark == EDGE || ribbon == EDGE) return EDGE;
    return GREY;
  };
  u32 wrong = 0, white = 0;
  std::string first;
  for (s32 y = 0; y < bmp.h; ++y)
    for (s32 x = 0; x < bmp.w; ++x) {
      const Kind k = kind(x, y);
      if (k == EDGE) continue;
      const std::array<u8, 3> p = bmp.at(x, y);
      const u8 want = k == WHITE ? 255 : 0x40;
      const bool same = std::abs(p[0] - want) <= 2 && std::abs(p[1] - want) <= 2 && std::abs(p[2] - want) <= 2;
      white += k == WHITE && same;
      if (!same && wrong++ == 0)
        first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(p[0]) + " " +
                std::to_string(p[1]) + " " + std::to_string(p[2]);
    }
  EXPECT_GT(white, 0u);
  EXPECT_EQ(wrong, 0u) << "first at " << first;
}

TEST(Effect2DFrames, TheSamplesSparksAndRibbonAreInTheGridsImages) { KX_EXPECT_IN_CHILD(sampleInGridImages()); }

}  // namespace
