// The key-frame track evaluators on bytes the track writer makes exactly as
// an effect file holds them, the bounded and broken forms included.
#include "engine/effect/nEffectTrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/KxCurve.h"
#include "tools/builders/KeyTrackWriter.h"

using namespace nEffectTrack;
using kxtest::KeyTrackWriter;

namespace {

using Bytes = std::vector<u8>;

f32 evalFloat(const Bytes& t, u32 frame, f32 draw = 0) { return evalKeyTrackFloat(t.data(), u32(t.size()), frame, draw); }
u32 evalInt(const Bytes& t, u32 frame, u32 draw = 0) { return evalKeyTrackInt(t.data(), u32(t.size()), frame, draw); }
u32 evalColor(const Bytes& t, u32 frame, u32 draw = 0) { return evalKeyTrackColor(t.data(), u32(t.size()), frame, draw); }

Bytes floats(std::initializer_list<std::pair<u32, f32>> keys, u32 mode = MODE_LINEAR, bool loop = false) {
  KeyTrackWriter w(KeyTrackWriter::FLOAT);
  w.mode(mode).loop(loop);
  for (const auto& [frame, value] : keys) w.floatKey(frame, value);
  return w.build();
}

}  // namespace

TEST(EffectKeySearch, FindsTheKeyAndTheBlendAsTheLoopAndTheEndsSay) {
  struct Case {
    const char* what;
    std::vector<u32> frames;
    bool loop;
    u32 frame;
    u32 index, status;
    f32 t;
    u32 fixedT;
  };
  const Case cases[] = {
      {"one key", {7}, false, 100, 0, STATUS_FIRST, 0, 0},
      {"one key, looping", {7}, true, 3, 0, STATUS_FIRST, 0, 0},
      {"before the first", {10, 20}, false, 4, 0, STATUS_FIRST, 0, 0},
      {"on the first", {10, 20}, false, 10, 0, STATUS_FIRST, 0, 0},
      {"past the last", {10, 20}, false, 99, 1, STATUS_LAST, 0, 0},
      {"on a middle key", {0, 10, 20}, false, 10, 1, STATUS_ON_KEY, 0, 0},
      {"between", {0, 10, 30}, false, 15, 1, STATUS_BETWEEN, 0.25f, 64},
      {"loop past the end reads frame 5", {0, 10, 20}, true, 25, 0, STATUS_BETWEEN, 0.5f, 128},
      {"loop on the last is key 0", {0, 10, 20}, true, 20, 0, STATUS_FIRST, 0, 0},
      {"loop before the first", {10, 20, 30}, true, 5, 1, STATUS_BETWEEN, 0.5f, 128},
      {"loop a whole period on", {0, 10, 20}, true, 40, 0, STATUS_BETWEEN, 0, 0},
      {"loop of no length is key 0", {5, 5}, true, 9, 0, STATUS_FIRST, 0, 0},
      {"keys out of order", {0, 30, 10, 40}, false, 35, 2, STATUS_BETWEEN, 25.0f / 30.0f, 213},
      // 256 times the frame into the span needs more than 32 bits past 2^24.
      {"span of 2^24", {0, 0x1000000}, false, 0xffffff, 0, STATUS_BETWEEN, 0.99999994f, 255},
      {"span of 2^30", {0, 0x40000000}, false, 0x30000000, 0, STATUS_BETWEEN, 0.75f, 192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyTrackWriter w(KeyTrackWriter::FLOAT);
    for (u32 f : c.frames) w.floatKey(f, 0);
    const Bytes keys = w.keys();
    const KeySearch s = findKeyFrame(u32(c.frames.size()), keys.data(), KEY_FLOAT, c.loop, c.frame);
    EXPECT_EQ(s.index, c.index);
    EXPECT_EQ(s.status, c.status);
    EXPECT_FLOAT_EQ(s.t, c.t);
    const KeySearchFixed x = findKeyFrameFixed(u32(c.frames.size()), keys.data(), KEY_FLOAT, c.loop, c.frame);
    EXPECT_EQ(x.index, c.index);
    EXPECT_EQ(x.status, c.status);
    EXPECT_EQ(x.t, c.fixedT);
  }
}

TEST(EffectKeyTrack, IntegersDrawFromTheirRangeAndTruncate) {
  KeyTrackWriter w(KeyTrackWriter::INT);
  w.intKey(0, 2, 4).intKey(10, 20);
  const Bytes t = w.build();
  // The key word 0x00040002: 2 + (r mod 5).
  for (u32 r = 0; r < 10; ++r) EXPECT_EQ(evalInt(t, 0, r), 2 + r % 5) << r;
  // Past the last key of a track that does not loop: the last key, its own draw.
  EXPECT_EQ(evalInt(t, 50, 3), 20u);
  // Between: (1 - t) * 5 + t * 20 at t = 0.3 is 9.5, truncated.
  EXPECT_EQ(evalInt(t, 3, 3), 9u);

  // A blend below 0 gives 0, not a wrapped value.
  KeyTrackWriter cubic(KeyTrackWriter::INT);
  cubic.mode(MODE_CUBIC).intKey(0, 0).intKey(10, 0).intKey(20, 60000);
  const Bytes c = cubic.build();
  EXPECT_EQ(evalInt(c, 5), 0u);
  EXPECT_EQ(evalInt(c, 15), 30000u);
}

TEST(EffectKeyTrack, FloatModesBlendStepOrGiveTheFixedDefault) {
  const std::initializer_list<std::pair<u32, f32>> keys = {{0, 1}, {10, 3}, {20, 7}, {30, 4}, {40, 0}};
  // Mode 5: 0 between keys, the key itself on a key frame.
  const Bytes fixed = floats(keys, 5);
  EXPECT_EQ(evalFloat(fixed, 15), 0.0f);
  EXPECT_EQ(evalFloat(fixed, 20), 7.0f);
  EXPECT_EQ(evalFloat(fixed, 45), 0.0f) << "past the last: the last key";
  EXPECT_EQ(evalFloat(floats(keys, MODE_STEP), 19), 3.0f);
  EXPECT_FLOAT_EQ(evalFloat(floats(keys, MODE_LINEAR), 15), 5.0f);
  // The draw scales each key's range.
  KeyTrackWriter ranged(KeyTrackWriter::FLOAT);
  ranged.floatKey(0, 1, 2).floatKey(10, 1, 4);
  EXPECT_FLOAT_EQ(evalFloat(ranged.build(), 5, 0.5f), 2.5f);

  // Cubic: the Hermite segment with forward-difference tangents, linear on
  // the last segment of a track that does not loop.
  const Bytes cubic = floats(keys, MODE_CUBIC);
  const f32 t = 0.2f, a = 3, b = 7, s = b - a, e = 4 - b;
  const f32 hermite = a + s * t + (3 * b - 3 * a - 2 * s - e) * t * t + (2 * a - 2 * b + s + e) * t * t * t;
  EXPECT_FLOAT_EQ(evalFloat(cubic, 12), hermite);
  EXPECT_FLOAT_EQ(evalFloat(cubic, 35), 2.0f);
}

TEST(EffectKeyTrack, TheFourKeyCubicIsTheRuntimesCubicThroughFourPoints) {
  const f32 v[6] = {1, 3, 7, 4, 0, 2};
  KeyTrackWriter w(KeyTrackWriter::VECTOR3);
  w.mode(MODE_FOUR_KEY);
  for (u32 i = 0; i < 6; ++i) w.vectorKey(i * 10, {v[i], -v[i], 2 * v[i]});
  const Bytes t = w.build();
  auto point = [&](u32 i) { return KxVector3(v[i], -v[i], 2 * v[i]); };
  struct Case {
    u32 frame;
    u32 p0;  // the window's first key
    f32 x;   // where on it
  };
  // The first segment starts the window at key 0, the last ends it at key 5,
  // the others centre it on their key.
  const Case cases[] = {{4, 0, 0.4f}, {27, 1, 1.7f}, {46, 2, 2.6f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    const KxCubicCurve3 curve(point(c.p0), point(c.p0 + 1), point(c.p0 + 2), point(c.p0 + 3));
    const KxVector3 want = curve.get(c.x);
    const KxVector3 got = evalKeyTrackVector(t.data(), u32(t.size()), c.frame, 0, 0, 0);
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
    EXPECT_EQ(got.pad, 0.0f);
  }
}

// Too few keys for four: the track blends as the cubic does.
TEST(EffectKeyTrack, AFourKeyTrackOfTooFewKeysFallsBackToTheCubic) {
  struct Case {
    const char* what;
    std::initializer_list<std::pair<u32, f32>> keys;
    bool loop;
    u32 frame;
  };
  const Case cases[] = {
      {"three keys", {{0, 1}, {10, 5}, {20, 2}}, false, 4},
      {"two keys", {{0, 1}, {10, 5}}, false, 4},
      {"two keys looping", {{0, 1}, {10, 1}}, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FLOAT_EQ(evalFloat(floats(c.keys, MODE_FOUR_KEY, c.loop), c.frame),
                    evalFloat(floats(c.keys, MODE_CUBIC, c.loop), c.frame));
  }
  // Three looping keys are enough: the window wraps through the period.
  const Bytes loop3 = floats({{0, 0}, {10, 6}, {20, 0}}, MODE_FOUR_KEY, true);
  const KxCubicCurve curve(6, 0, 6, 0);  // keys 1, 0, 1, 2(=0) around key 0
  EXPECT_NEAR(evalFloat(loop3, 5), curve.get(1.5f), 1e-5f);
}

TEST(EffectKeyTrack, ColoursBlendInSteps256AndClampTheirCurves) {
  const u32 black = 0xff000000u, white = 0xffffffffu;
  KeyTrackWriter w(KeyTrackWriter::COLOR);
  w.colorKey(0, black, white).colorKey(10, 0xff804020u, 0xff804020u);
  const Bytes t = w.build();
  EXPECT_EQ(evalColor(t, 0, 0), black);
  EXPECT_EQ(evalColor(t, 0, 256), white) << "a draw of 256 is the second colour exactly";
  EXPECT_EQ(evalColor(t, 0, 128), 0xff7f7f7fu);
  // Linear in 1/256: t = 5/10 is 128; 0 + (128 * 0x80) >> 8 = 0x40.
  EXPECT_EQ(evalColor(t, 5, 0), 0xff402010u);
  // The single-colour bit ignores each key's second colour.
  KeyTrackWriter single(KeyTrackWriter::COLOR);
  single.singleColor().colorKey(0, black, white);
  EXPECT_EQ(evalColor(single.build(), 0, 256), black);

  // A cubic that overshoots stops at 255 (and at 0), never wraps: rising
  // 0 -> 255 before falling back, the Hermite passes 269 near the key.
  struct Overshoot {
    u32 r0, r1, want;
  };
  for (const Overshoot& o : {Overshoot{0x00, 0xff, 0xff}, Overshoot{0xff, 0x00, 0x00}}) {
    KeyTrackWriter cubic(KeyTrackWriter::COLOR);
    cubic.mode(MODE_CUBIC).colorKey(0, 0xff000000u | o.r0, 0xff000000u | o.r0);
    cubic.colorKey(10, 0xff000000u | o.r1, 0xff000000u | o.r1).colorKey(20, 0xff000000u | o.r0, 0xff000000u | o.r0);
    EXPECT_EQ(evalColor(cubic.build(), 8) & 0xff, o.want) << o.r0;
  }
  // Fixed modes between keys: opaque white.
  KeyTrackWriter fixed(KeyTrackWriter::COLOR);
  fixed.mode(6).colorKey(0, black, black).colorKey(10, black, black);
  EXPECT_EQ(evalColor(fixed.build(), 5), white);
  EXPECT_EQ(evalColor(fixed.build(), 10), black);
}

TEST(EffectKeyTrack, AnglesAreTurnsIn4096thsAsRadians) {
  const s32 base[3] = {1024, -2048, 0};
  const u32 range[3] = {0, 0, 0xffffffffu};
  KeyTrackWriter w(KeyTrackWriter::ANGLE);
  w.angleKey(0, base, range);
  const Bytes t = w.build();
  const KxVector3 a = evalKeyTrackAngle(t.data(), u32(t.size()), 0, 5, 5, 100);
  EXPECT_FLOAT_EQ(a.x, 1024 * 0.0015339808f);
  EXPECT_FLOAT_EQ(a.y, -2048 * 0.0015339808f);
  // A range whose range + 1 wraps to 0 adds the draw itself.
  EXPECT_FLOAT_EQ(a.z, 100 * 0.0015339808f);
}

// Every kind reads a track that does not fit in its block, or has no keys,
// as its fixed default, and never a byte past the block.
TEST(EffectKeyTrack, TracksPastTheirBlockOrWithoutKeysReadAsTheDefault) {
  struct Case {
    const char* what;
    u32 stated;  // 0: the keys' count
    u32 cut;
    bool keys;
  };
  const Case cases[] = {
      {"one byte short", 0, 1, true}, {"a count past the keys", 3, 0, true}, {"no keys", 0, 0, false},
      {"a header cut", 0, 8 + 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The block ends with the track, so asan sees any read past it.
    auto shape = [&](KeyTrackWriter& w) {
      if (c.stated) w.statedCount(c.stated);
      return w.cut(c.cut).build();
    };
    KeyTrackWriter i(KeyTrackWriter::INT), f(KeyTrackWriter::FLOAT), col(KeyTrackWriter::COLOR),
        v2(KeyTrackWriter::VECTOR2), v3(KeyTrackWriter::VECTOR3), an(KeyTrackWriter::ANGLE);
    if (c.keys) {
      const s32 base[3] = {9, 9, 9};
      const u32 range[3] = {0, 0, 0};
      i.intKey(0, 9), f.floatKey(0, 9), col.colorKey(0, 9, 9), v2.vector2Key(0, {9, 9}), v3.vectorKey(0, {9, 9, 9});
      an.angleKey(0, base, range);
    }
    const Bytes bi = shape(i), bf = shape(f), bc = shape(col), b2 = shape(v2), b3 = shape(v3), ba = shape(an);
    EXPECT_EQ(evalKeyTrackInt(bi.data(), u32(bi.size()), 0, 0), 0u);
    EXPECT_EQ(evalKeyTrackFloat(bf.data(), u32(bf.size()), 0, 0), 0.0f);
    EXPECT_EQ(evalKeyTrackColor(bc.data(), u32(bc.size()), 0, 0), 0xffffffffu);
    const KxVector2 r2 = evalKeyTrackVector2(b2.data(), u32(b2.size()), 0, 0, 0);
    EXPECT_EQ(r2.x, 0.0f);
    EXPECT_EQ(r2.y, 0.0f);
    EXPECT_EQ(evalKeyTrackVector(b3.data(), u32(b3.size()), 0, 0, 0, 0), KxVector3::ZERO);
    EXPECT_EQ(evalKeyTrackAngle(ba.data(), u32(ba.size()), 0, 0, 0, 0), KxVector3::ZERO);
  }
  EXPECT_EQ(evalKeyTrackFloat(nullptr, 0, 0, 0), 0.0f);
  // The keys-only evaluator is bounded the same way.
  KeyTrackWriter v(KeyTrackWriter::VECTOR3);
  v.vectorKey(0, {1, 2, 3}).vectorKey(10, {3, 2, 1});
  const Bytes keys = v.keys();
  u32 status = 9;
  EXPECT_EQ(evalKeyFrameVector(2, keys.data(), u32(keys.size()) - 1, false, 0, 5, 0, 0, 0, &status), KxVector3::ZERO);
  EXPECT_EQ(evalKeyFrameVector(2, keys.data(), u32(keys.size()), false, 0, 5, 0, 0, 0, &status), KxVector3(2, 2, 2));
  EXPECT_EQ(status, u32(STATUS_BETWEEN));
}

TEST(EffectUnitCurve, RunsThroughItsPointsAndStaysFiniteOnEqualTimes) {
  UnitCurve open{{0.0f, 0.25f, 0.75f}, 0, {0.0f, 0.5f, 0.5f, 1.0f}};
  EXPECT_EQ(evalUnitCurve(open, -1), 0.0f);
  EXPECT_FLOAT_EQ(evalUnitCurve(open, 0.25f), 0.5f);
  EXPECT_FLOAT_EQ(evalUnitCurve(open, 0.75f), 0.5f);
  EXPECT_EQ(evalUnitCurve(open, 1), 1.0f);
  UnitCurve closed = open;
  closed.closed = 1;
  closed.value[0] = 0.2f;
  EXPECT_EQ(evalUnitCurve(closed, 1), 0.2f) << "a closed curve ends where it starts";
  // Between its points a segment may swing past 0-1: the answer is clamped.
  UnitCurve steep{{0.0f, 0.1f, 0.9f}, 0, {0.0f, 1.0f, 0.0f, 1.0f}};
  for (f32 x = 0; x <= 1.0f; x += 0.05f) {
    const f32 y = evalUnitCurve(steep, x);
    EXPECT_GE(y, 0.0f);
    EXPECT_LE(y, 1.0f);
  }
  // Equal times: a segment of no length is at its end, a tangent over no
  // length is 0; nothing is NaN.
  const UnitCurve equalTimes[] = {
      {{0.0f, 0.0f, 0.5f}, 0, {0.1f, 0.4f, 0.6f, 0.9f}},
      {{0.0f, 0.5f, 0.5f}, 1, {0.1f, 0.4f, 0.6f, 0.9f}},
      {{0.0f, 1.0f, 1.0f}, 0, {0.1f, 0.4f, 0.6f, 0.9f}},
      {{0.3f, 0.3f, 0.6f}, 0, {0.1f, 0.4f, 0.6f, 0.9f}},
  };
  for (const UnitCurve& c : equalTimes)
    for (f32 x = 0.05f; x < 1.0f; x += 0.1f) EXPECT_FALSE(std::isnan(evalUnitCurve(c, x))) << x;
  EXPECT_EQ(evalUnitCurve(equalTimes[3], 0.2f), 0.4f) << "the first segment has no length: its end";
  EXPECT_FALSE(std::isnan(evalUnitCurve(open, NAN)));
}

TEST(EffectTrackHelpers, LayerCodesAndSaturatingConversions) {
  const std::pair<u32, u32> layers[] = {{0, 5}, {1, 10}, {2, 7}, {3, 4}, {4, 5}, {255, 5}};
  for (const auto& [code, layer] : layers) EXPECT_EQ(toPrimLayer(code), layer) << code;
  EXPECT_EQ(kxSaturate<u32>(NAN), 0u);
  EXPECT_EQ(kxSaturate<u32>(-3.5f), 0u);
  EXPECT_EQ(kxSaturate<u32>(7.9f), 7u);
  EXPECT_EQ(kxSaturate<u32>(1e20f), 0xffffffffu);
  EXPECT_EQ(kxSaturate<s32>(-7.9f), -7);
  EXPECT_EQ(kxSaturate<s32>(-1e20f), s32(0x80000000u));
  EXPECT_EQ(kxSaturate<u8>(300.0f), 255);
  EXPECT_EQ(kxSaturate<s16>(INFINITY), 32767);
}
