#include "engine/sound/cPanner.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr f32 kDeg = 0.017453294f;
constexpr f32 kHalf = 0.70710677f;

// A position 100 away in the direction `degrees` (from +z towards +x).
KxVector3 at(f32 degrees) { return KxVector3(100.0f * std::sin(degrees * kDeg), 0.0f, 100.0f * std::cos(degrees * kDeg)); }

TEST(cPanner, LayoutsPanBetweenTheEnclosingPair) {
  struct Row {
    u32 channels;
    f32 degrees;
    f32 gains[8];
  } rows[] = {
      {2, 0.0f, {kHalf, kHalf}},          // straight ahead: constant power
      {2, 60.0f, {1.0f, 0.0f}},           // beyond the left speaker
      {2, -60.0f, {0.0f, 1.0f}},
      {2, 120.0f, {1.0f, 0.0f}},          // behind: mirrored to 60
      {2, 30.0f, {1.0f, 0.0f}},           // on the left speaker
      {4, 180.0f, {0, 0, kHalf, kHalf}},  // between the surrounds
      {4, 110.0f, {0, 0, 1.0f, 0}},
      {4, -70.0f, {0, 0.0f, 0, 0}},       // filled below
      {6, 0.0f, {0, 0, 1.0f, 0, 0, 0}},   // the centre speaker, never the LFE
      {6, 180.0f, {0, 0, 0, 0, kHalf, kHalf}},
      {8, 180.0f, {0, 0, 0, 0, 0, 0, kHalf, kHalf}},
      {8, 150.0f, {0, 0, 0, 0, 0, 0, 1.0f, 0}},
      {3, 0.0f, {}},                      // no layout: zeros
      {5, 45.0f, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.channels << " channels at " << r.degrees);
    sSound::cPanner panner;
    f32 gains[9];  // one past the largest layout
    for (f32& g : gains) g = -1.0f;
    f32 angle = 0.0f;
    ASSERT_TRUE(panner.pan(0, at(r.degrees), r.channels, &angle, gains));
    EXPECT_NEAR(std::remainder(angle - r.degrees * kDeg, KX_2PI), 0.0f, 1e-5f);
    if (r.channels == 4 && r.degrees == -70.0f) {
      // Between front right and surround right: only those two, at constant power.
      EXPECT_EQ(gains[0], 0.0f);
      EXPECT_EQ(gains[2], 0.0f);
      EXPECT_NEAR(gains[1] * gains[1] + gains[3] * gains[3], 1.0f, 1e-5f);
      EXPECT_GT(gains[1], 0.0f);
      EXPECT_GT(gains[3], 0.0f);
      continue;
    }
    for (u32 c = 0; c < r.channels; ++c) EXPECT_NEAR(gains[c], r.gains[c], 1e-5f) << "channel " << c;
    EXPECT_EQ(gains[r.channels], -1.0f) << "past the channel count";
  }
}

TEST(cPanner, ThePanLawSetsHowThePairSums) {
  sSound::cPanner panner;
  f32 g[2];
  ASSERT_TRUE(panner.panAngle(2, g, 10.0f * kDeg));
  EXPECT_NEAR(g[0] * g[0] + g[1] * g[1], 1.0f, 1e-5f);
  panner.setPanLaw(-6.0f);
  for (f32 degrees : {0.0f, 10.0f, -25.0f}) {
    ASSERT_TRUE(panner.panAngle(2, g, degrees * kDeg));
    EXPECT_NEAR(g[0] + g[1], 1.0f, 1e-5f) << degrees;
  }
}

TEST(cPanner, ListenersRotationAndTheSoundOnTheListener) {
  sSound::cPanner panner;
  KxMatrix m = KxMatrix::IDENTITY;
  m.m[3][0] = 5.0f;
  m.m[3][2] = 5.0f;
  EXPECT_FALSE(panner.setListener(4, m));
  ASSERT_TRUE(panner.setListener(1, m));
  f32 angle = 1.0f, g[2];
  // Exactly on the listener: straight ahead.
  ASSERT_TRUE(panner.pan(1, KxVector3(5.0f, 0.0f, 5.0f), 2, &angle, g));
  EXPECT_EQ(angle, 0.0f);
  EXPECT_NEAR(g[0], kHalf, 1e-5f);
  EXPECT_NEAR(g[1], kHalf, 1e-5f);
  // A quarter turn puts a sound ahead of the listener to its left.
  ASSERT_TRUE(panner.pan(1, KxVector3(5.0f, 0.0f, 50.0f), 2, &angle, g, KX_HALF_PI));
  EXPECT_NEAR(angle, KX_HALF_PI, 1e-5f);
  EXPECT_EQ(g[0], 1.0f);
  // Refusals.
  EXPECT_FALSE(panner.pan(4, KxVector3(), 2, &angle, g));
  EXPECT_FALSE(panner.pan(0, KxVector3(), 2, &angle, nullptr));
  EXPECT_FALSE(panner.panAngle(2, nullptr, 0.0f));
}

TEST(cPanner, AWiderFrontAngleMovesThePairs) {
  sSound::cPanner panner;
  f32 g[2];
  ASSERT_TRUE(panner.panAngle(2, g, 40.0f * kDeg));
  EXPECT_EQ(g[0], 1.0f);  // beyond a 30 degree speaker
  panner.setFrontLeftAngle(45.0f * kDeg);
  panner.setFrontRightAngle(-45.0f * kDeg);
  ASSERT_TRUE(panner.panAngle(2, g, 40.0f * kDeg));
  EXPECT_LT(g[0], 1.0f);
  EXPECT_GT(g[1], 0.0f);
  EXPECT_FLOAT_EQ(panner.getFrontLeftAngle(), 45.0f * kDeg);
}

}  // namespace
