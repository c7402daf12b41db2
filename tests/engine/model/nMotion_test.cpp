#include "engine/model/nMotion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "engine/core/KxStream.h"
#include "engine/model/rMotionList.h"
#include "tools/builders/LmtBuilder.h"

namespace {

using kxtest::LmtBuilder;
using kxtest::LmtKey;
using kxtest::LmtMotion;
using kxtest::LmtTrack;

using Quad = std::array<f64, 4>;

bool isRotationFormat(u8 f) { return f == 6 || f == 7 || f == 9 || f >= 11; }
bool isPerFrame(u8 f) { return f == 8 || f == 9; }

// The key values a format is tested with: vectors for the linear formats,
// unit quaternions (turning past the half way, so that a pair has a
// negative dot product) for the others.
std::vector<LmtKey> keysFor(u8 format, u32 count, const std::vector<u32>& lengths) {
  std::vector<LmtKey> keys;
  for (u32 i = 0; i < count; ++i) {
    LmtKey k;
    k.length = i < lengths.size() ? lengths[i] : 0;
    if (!isRotationFormat(format)) {
      k.value = {1.0f + f32(i), -2.0f * f32(i) + 0.25f, 0.5f * f32(i * i) - 3.0f, 0.0f};
    } else {
      const f64 a = 0.9 * f64(i) + 0.3, h = a / 2;
      f64 axis[3] = {0.48, 0.6, 0.64};
      if (format >= 11 && format <= 13) axis[0] = axis[1] = axis[2] = 0, axis[format - 11] = 1;
      const f64 s = std::sin(h);
      k.value = {f32(axis[0] * s), f32(axis[1] * s), f32(axis[2] * s), f32(std::cos(h))};
      // A sign flip between keys: the same rotation, the long way round.
      if (i == 2)
        for (f32& c : k.value) c = -c;
    }
    keys.push_back(k);
  }
  return keys;
}

// The independent answer at a frame, in double precision, from the values
// the builder was given.
Quad expected(u8 format, const std::vector<LmtKey>& keys, f64 frame) {
  u32 i = 0;
  f64 start = 0, t = 0;
  bool alone = false;
  if (isPerFrame(format)) {
    const f64 f = std::max(0.0, frame);
    i = std::min<u32>(u32(f), u32(keys.size() - 1));
    start = i;
    t = f - start;
    alone = i == keys.size() - 1 || frame < 0;
  } else {
    while (keys[i].length && start + keys[i].length <= frame) start += keys[i].length, ++i;
    alone = keys[i].length == 0 || frame < 0;
    if (!alone) t = (frame - start) / keys[i].length;
  }
  Quad a, b{};
  for (u32 c = 0; c < 4; ++c) a[c] = keys[i].value[c];
  if (!alone)
    for (u32 c = 0; c < 4; ++c) b[c] = keys[i + 1].value[c];
  if (!isRotationFormat(format)) {
    Quad r;
    for (u32 c = 0; c < 4; ++c) r[c] = alone ? a[c] : (1 - t) * a[c] + t * b[c];
    r[3] = 0;
    return r;
  }
  if (alone) b = a, t = 0;
  if (a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3] < 0)
    for (f64& c : b) c = -c;
  Quad r;
  f64 n = 0;
  for (u32 c = 0; c < 4; ++c) r[c] = (1 - t) * a[c] + t * b[c], n += r[c] * r[c];
  for (f64& c : r) c /= std::sqrt(n);
  return r;
}

// One quantisation step of the format over the keys' range, plus the
// normalising estimate's error for rotations.
f64 tolerance(u8 format, const std::array<f32, 8>& bounds) {
  f64 d = 0;
  switch (format) {
    case 4: d = 65520; break;
    case 5: d = 240; break;
    case 7: d = 112; break;
    case 11: case 12: case 13: d = 16368; break;
    case 14: d = 2032; break;
    case 15: d = 496; break;
    default: break;
  }
  f64 step = format == 6 ? 1.0 / 4096 : 1e-5;
  if (d)
    for (u32 c = 0; c < 4; ++c) step = std::max(step, f64(bounds[c]) / d);
  return step * 2 + (isRotationFormat(format) ? 2e-5 : 1e-5);
}

class MotionKeys : public ::testing::TestWithParam<int> {};

TEST_P(MotionKeys, DecodeForwardBackwardAndAfterAJumpBackToTheStart) {
  const u8 format = u8(GetParam());
  const std::vector<u32> lengths = {4, 6, 2, 3};
  const u32 count = isPerFrame(format) ? 16 : 5;
  LmtTrack track;
  track.format = format;
  track.keys = keysFor(format, count, lengths);
  LmtMotion motion;
  motion.frameCount = isPerFrame(format) ? count : 16;
  motion.tracks = {track};
  LmtBuilder b;
  b.motions = {motion};
  std::vector<u8> bytes = b.build();
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  rMotionList list;
  ASSERT_TRUE(list.load(&in));
  const rMotionList::Motion* m = list.getMotion(0);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->trackNum, 1u);
  EXPECT_EQ(m->tracks[0].keyNum, count);
  const f64 tol = tolerance(format, kxtest::lmtBoundsFor(format, track.keys));

  nMotion::TrackCursor cursor;
  nMotion::initTrack(&cursor, &m->tracks[0]);
  auto check = [&](f64 frame, const char* road) {
    const KxVector4 v = nMotion::evalTrack(&cursor, f32(frame));
    const Quad e = expected(format, track.keys, frame);
    const f64 got[4] = {v.x, v.y, v.z, v.w};
    // A quaternion and its negation are the same rotation.
    f64 sign = 1;
    if (isRotationFormat(format) && got[0] * e[0] + got[1] * e[1] + got[2] * e[2] + got[3] * e[3] < 0) sign = -1;
    for (u32 c = 0; c < 4; ++c) EXPECT_NEAR(sign * got[c], e[c], tol) << road << " frame " << frame << " c" << c;
  };
  for (f64 f = 0; f <= 20; f += 0.25) check(f, "forward");
  for (f64 f = 20; f >= 0; f -= 0.25) check(f, "backward");
  for (f64 f = 0; f <= 14; f += 1.5) check(f, "forward again");
  check(0.0, "jump back");
  EXPECT_EQ(cursor.key, m->tracks[0].keys);  // restarted at the first key
  EXPECT_EQ(cursor.start, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(EveryKeyedFormat, MotionKeys, ::testing::Values(3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15));

TEST(MotionKeys, FormatsWithoutKeysAndNoTrack) {
  nMotion::Track t;
  nMotion::TrackCursor c;
  nMotion::initTrack(&c, nullptr);
  EXPECT_EQ(nMotion::evalTrack(&c, 3.0f), KxVector4(0, 0, 0, 1));
  for (u8 f : {0, 10}) {
    t.format = f;
    nMotion::initTrack(&c, &t);
    EXPECT_EQ(nMotion::evalTrack(&c, 3.0f), KxVector4(0, 0, 0, 0)) << int(f);
  }
  for (u8 f : {1, 2}) {
    t.format = f;
    t.constant = {1, 2, 3, 4};
    nMotion::initTrack(&c, &t);
    EXPECT_EQ(nMotion::evalTrack(&c, 7.0f), KxVector4(1, 2, 3, 4)) << int(f);
  }
}

// The split bit fields: stored values 315, 86, 218, 151 with length 3 are
// the bytes 9D 2B 6E 4A 37 in format 15; 925, 366, 595, 1563 with length 5
// are 9D 2B 6E 4A 37 5C in format 14.
TEST(MotionKeys, SplitBitFieldsOfFormats14And15) {
  struct Case {
    u8 format;
    u32 d;
    std::array<u32, 4> stored;
    u32 length;
    std::vector<u8> bytes;
  } cases[] = {
      {15, 496, {315, 86, 218, 151}, 3, {0x9D, 0x2B, 0x6E, 0x4A, 0x37}},
      {14, 2032, {925, 366, 595, 1563}, 5, {0x9D, 0x2B, 0x6E, 0x4A, 0x37, 0x5C}},
  };
  const std::array<f32, 8> unit{1, 1, 1, 1, 0, 0, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.format));
    LmtKey k, last;
    for (u32 i = 0; i < 4; ++i) k.value[i] = (f32(c.stored[i]) - 8.0f) / f32(c.d);
    k.length = c.length;
    last.value = k.value;
    const std::vector<u8> run = kxtest::encodeTrackKeys(c.format, {k, last}, unit);
    ASSERT_EQ(run.size(), c.bytes.size() * 2);
    EXPECT_EQ(std::vector<u8>(run.begin(), run.begin() + c.bytes.size()), c.bytes);

    nMotion::Track t;
    t.format = c.format;
    t.keys = run.data();
    t.keyNum = nMotion::measureTrack(c.format, run.data(), run.size(), 0);
    EXPECT_EQ(t.keyNum, 2u);
    EXPECT_EQ(nMotion::getKeyLength(c.format, run.data()), c.length);
    nMotion::TrackCursor cursor;
    nMotion::initTrack(&cursor, &t);
    const KxVector4 v = nMotion::evalTrack(&cursor, 0.0f);
    f64 q[4], n = 0;
    for (u32 i = 0; i < 4; ++i) q[i] = (f64(c.stored[i]) - 8) / c.d, n += q[i] * q[i];
    n = std::sqrt(n);
    EXPECT_NEAR(v.x, q[0] / n, 2e-5);
    EXPECT_NEAR(v.y, q[1] / n, 2e-5);
    EXPECT_NEAR(v.z, q[2] / n, 2e-5);
    EXPECT_NEAR(v.w, q[3] / n, 2e-5);
  }
}

// Relative error of the estimate against doubles.
f64 rsqrtError(f32 x) { return std::fabs(f64(nMotion::rsqrtEstimate(x)) * std::sqrt(f64(x)) - 1); }

TEST(ReciprocalSquareRoot, ErrorOverTheRange) {
  // The error peaks at the ends of the table's intervals: the first and last
  // float of every interval, in both exponent parities, over several octaves.
  f64 worst = 0;
  for (s32 e : {-126, -125, -64, -63, -2, -1, 0, 1, 2, 3, 60, 61, 126, 127})
    for (u32 m = 0; m < 128; ++m) {
      const u32 first = u32(e + 127) << 23 | m << 16;
      worst = std::max({worst, rsqrtError(std::bit_cast<f32>(first)), rsqrtError(std::bit_cast<f32>(first + 0xffff))});
    }
  EXPECT_LT(worst, 6e-6);
  EXPECT_GT(worst, 1e-6);  // one Newton step, not an exact root
  // A coarse sweep over every positive normal float.
  for (u32 bits = 0x00800000u; bits < 0x7f800000u; bits += 4099) ASSERT_LT(rsqrtError(std::bit_cast<f32>(bits)), 6e-6) << bits;
  // Powers of 4 have exact roots; the estimate stays within the same bound.
  for (s32 k = -63; k <= 63; ++k) EXPECT_LT(rsqrtError(std::ldexp(1.0f, 2 * k)), 6e-6) << k;
  // Denormals are scaled into range first rather than read as tiny normals.
  for (f32 x : {0x1p-149f, 1e-40f, 0x1.fffffcp-127f}) EXPECT_LT(rsqrtError(x), 6e-6) << x;
}

TEST(ReciprocalSquareRoot, FixedBitsAndEdgeInputs) {
  // Worked apart from the engine: the interval's 2 / (sqrt(a) + sqrt(b)) as a
  // float, scaled by the power of 2, then y * (1.5 - 0.5x * y * y) in floats.
  const struct {
    f32 x;
    u32 bits;
  } fixed[] = {{1.0f, 0x3f7fffa0u}, {2.0f, 0x3f3504afu},  {4.0f, 0x3effffa0u},  {0.25f, 0x3fffffa0u},
               {1.7f, 0x3f4457d0u}, {100.0f, 0x3dccccafu}, {3.4e38f, 0x1f800d97u}};
  for (const auto& c : fixed) EXPECT_EQ(std::bit_cast<u32>(nMotion::rsqrtEstimate(c.x)), c.bits) << c.x;

  // Zero answers a large finite factor, so a zero quaternion stays zero.
  for (f32 zero : {0.0f, -0.0f}) {
    const f32 r = nMotion::rsqrtEstimate(zero);
    EXPECT_TRUE(std::isfinite(r));
    EXPECT_GT(r, 1e19f);
    EXPECT_EQ(0.0f * r, 0.0f);
  }
  EXPECT_EQ(nMotion::rsqrtEstimate(std::numeric_limits<f32>::infinity()), 0.0f);
  for (f32 x : {-1.0f, -1e-40f, -std::numeric_limits<f32>::infinity(), std::numeric_limits<f32>::quiet_NaN()})
    EXPECT_TRUE(std::isnan(nMotion::rsqrtEstimate(x))) << x;
}

// Float curves: key frames of 4, 2 and a last key; format 2 answers its base.
TEST(FloatCurves, EachFormatForwardBackwardAndItsBase) {
  const std::vector<kxtest::CurveKey> keys = {{2.0f, 4}, {6.0f, 2}, {-1.0f, 0}};
  const f32 base = -2.0f, scale = 10.0f;
  for (u8 format : {3, 4, 5}) {
    SCOPED_TRACE(int(format));
    const std::vector<u8> run = kxtest::encodeCurveKeys(format, keys, base, scale);
    nMotion::Curve curve;
    curve.format = format;
    curve.base = base;
    curve.scale = scale;
    curve.keys = run.data();
    curve.keyNum = nMotion::measureCurve(format, run.data(), run.size());
    ASSERT_EQ(curve.keyNum, 3u);
    const f32 tol = format == 5 ? scale / 240 : 1e-3f;
    nMotion::CurveCursor c;
    nMotion::initCurve(&c, &curve);
    auto at = [](f32 f) { return f < 4 ? 2 + (6 - 2) * f / 4 : f < 6 ? 6 + (-1 - 6) * (f - 4) / 2 : -1.0f; };
    for (f32 f = 0; f <= 9; f += 0.5f) EXPECT_NEAR(nMotion::evalCurve(&c, f), at(f), tol) << f;
    for (f32 f = 9; f >= 0; f -= 0.5f) EXPECT_NEAR(nMotion::evalCurve(&c, f), at(f), tol) << f;
  }
  nMotion::Curve flat;
  flat.format = nMotion::CURVE_BASE;
  flat.base = 7.5f;
  nMotion::CurveCursor c;
  nMotion::initCurve(&c, &flat);
  for (f32 f : {0.0f, 3.0f, 1000.0f}) EXPECT_EQ(nMotion::evalCurve(&c, f), 7.5f);
  // Formats 0 and 1 are 0; no curve is 0.
  for (u8 f : {0, 1}) {
    nMotion::Curve z;
    z.format = f;
    nMotion::initCurve(&c, &z);
    EXPECT_EQ(nMotion::evalCurve(&c, 5.0f), 0.0f);
  }
  nMotion::initCurve(&c, nullptr);
  EXPECT_EQ(nMotion::evalCurve(&c, 1.0f), 0.0f);
  EXPECT_EQ(nMotion::getFrame_KEY(nMotion::CPARAM_FLOATKEY{1.0f, 9}), 9u);
  EXPECT_EQ(nMotion::getFrame_KEY(nMotion::CPARAM_FLOATKEY_16{1, 7}), 7u);
  EXPECT_EQ(nMotion::getFrame_KEY(nMotion::CPARAM_FLOATKEY_8{1, 5}), 5u);
  // A run without its last key leaves its bytes.
  const std::vector<u8> open = kxtest::encodeCurveKeys(3, {{1.0f, 4}, {2.0f, 4}}, 0, 1);
  EXPECT_EQ(nMotion::measureCurve(3, open.data(), open.size()), 0u);
}

}  // namespace
