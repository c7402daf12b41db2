// The wind: its oscillators, its range properties and the wind vector.
#include "engine/effect/cWind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"

namespace {

// Gtest's ASSERT macros need a void function, so a missing name is logged with EXPECT and null
// still goes back to the caller.
KxProperty* listed(KxPropertyList& list, const char* name) {
  KxProperty* p = list.findProperty(name);
  EXPECT_NE(p, nullptr) << name;
  return p;
}

TEST(cWind, ListsItsPropertiesInOrderWithTheDefaults) {
  cWind wind;
  KxPropertyList list;
  wind.registerProperties(&list);
  std::vector<std::string> names;
  for (u32 i = 0; i < list.getCount(); ++i) names.push_back(list.getProperty(i)->getName());
  const std::vector<std::string> expected = {
      "mBaseDir",         "mWindDir",          "mDirPitchCycle",   "mDirPitchCycleAdd", "mDirPitchAmpValue",
      "mDirPitchAmpRate", "mDirPitchParam",    "mDirYawCycle",     "mDirYawCycleAdd",   "mDirYawAmpValue",
      "mDirYawAmpRate",   "mDirYawParam",      "mSpeedCycle",      "mSpeedCycleAdd",    "mSpeedAmpValue",
      "mSpeedAmpRate",    "mSpeedParam"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(listed(list, "mBaseDir")->getVector3(), KxVector3::UNIT_Z);
  // A range is a start and a length, so {-45, 90} spans -45 to 45 degrees and the speed's {30, 10}
  // spans 30 to 40.
  EXPECT_EQ(listed(list, "mDirPitchParam")->getRangeF(), (KxRangeF{-45, 90}));
  EXPECT_EQ(listed(list, "mDirYawParam")->getRangeF(), (KxRangeF{-45, 90}));
  EXPECT_EQ(listed(list, "mSpeedParam")->getRangeF(), (KxRangeF{30, 10}));
  struct Osc {
    const char* prefix;
    f32 amp, rate, cycle, add;
  };
  for (const Osc& o : {Osc{"mDirPitch", 0.5f, 3.96f, 0.0f, 0.01f}, Osc{"mDirYaw", 0.1f, 3.96f, 0.25f, -0.01f},
                       Osc{"mSpeed", 0.9f, 3.96f, 0.5f, 0.02f}}) {
    const std::string p = o.prefix;
    EXPECT_EQ(listed(list, (p + "AmpValue").c_str())->getF32(), o.amp) << p;
    EXPECT_EQ(listed(list, (p + "AmpRate").c_str())->getF32(), o.rate) << p;
    EXPECT_EQ(listed(list, (p + "Cycle").c_str())->getF32(), o.cycle) << p;
    EXPECT_EQ(listed(list, (p + "CycleAdd").c_str())->getF32(), o.add) << p;
  }
  // A fresh wind has no vector, and its direction is that zero vector.
  EXPECT_EQ(wind.getWindDir(), KxVector3::ZERO);
  listed(list, "mWindDir")->setVector3(KxVector3::UNIT_X);  // ignored
  EXPECT_EQ(listed(list, "mWindDir")->getVector3(), KxVector3::ZERO);
}

TEST(cWind, AmplitudeSettersClampAndCyclesAreStoredAsGiven) {
  struct Row {
    const char* suffix;
    f32 value, stored;
  };
  // Amplitudes are held in [0.01, 0.99] and rates in [3.57, 4]. An amplitude of 0 or 1 would make
  // rate x a x (1 - a) give 0 from then on, and a rate above 4 could push it past 1.
  const Row rows[] = {{"AmpValue", 1.5f, 0.99f},  {"AmpValue", 0.0f, 0.01f}, {"AmpValue", 0.5f, 0.5f},
                      {"AmpValue", -3.0f, 0.01f}, {"AmpRate", 2.0f, 3.57f},  {"AmpRate", 5.0f, 4.0f},
                      {"AmpRate", 3.8f, 3.8f},    {"Cycle", 7.5f, 7.5f},     {"CycleAdd", -2.0f, -2.0f}};
  for (const char* prefix : {"mDirPitch", "mDirYaw", "mSpeed"})
    for (const Row& r : rows) {
      // A new wind for each row keeps a value stored by an earlier row from hiding a setter that
      // does nothing.
      cWind wind;
      KxPropertyList list;
      wind.registerProperties(&list);
      KxProperty* p = listed(list, (std::string(prefix) + r.suffix).c_str());
      p->setF32(r.value);
      EXPECT_EQ(p->getF32(), r.stored) << prefix << r.suffix << " = " << r.value;
    }
}

TEST(cWind, RangesReadBackAsMinimumAndExtent) {
  struct Row {
    KxRangeF written, read;
  };
  // A negative length is turned round: {5, -10} runs from 5 down to -5 and reads back as {-5, 10}.
  // A zero length stays as it is.
  const Row rows[] = {{{-30, 60}, {-30, 60}}, {{10, 0}, {10, 0}}, {{20, 5}, {20, 5}}, {{5, -10}, {-5, 10}}};
  for (const char* name : {"mDirPitchParam", "mDirYawParam", "mSpeedParam"})
    for (const Row& r : rows) {
      cWind wind;
      KxPropertyList list;
      wind.registerProperties(&list);
      KxProperty* p = listed(list, name);
      p->setRangeF(r.written);
      EXPECT_EQ(p->getRangeF(), r.read) << name << " (" << r.written.start << ", " << r.written.length << ")";
    }
}

// The oscillator rules written out again: the phase moves by add x step,
// wraps back into [0, 1] with one logistic step per wrap, and the output is
// the amplitude times the table sine at round(phase x 4096).
struct Oscillator {
  f32 amp, rate, cycle, add;
  // The amplitude changes before the output is formed, so the step that wraps already uses the new
  // one. A phase of -0.01 becomes 0.99 and 1.21 becomes 0.21; exactly 1 does not wrap. With rate
  // 3.96 an amplitude of 0.9 goes to 3.96 x 0.9 x 0.1 = 0.3564.
  f32 step(f32 dt) {
    f32 p = cycle + add * dt;
    if (p < 0.0f || p > 1.0f) {
      p = p < 0.0f ? p + std::trunc(-p) + 1.0f : p - std::trunc(p);
      amp = rate * amp * (1.0f - amp);
    }
    cycle = p;
    const long index = std::lround(double(p) * 4096.0);
    // A phase of 1 gives index 4096, which the remainder brings back to entry 0.
    return amp * gKxSinTable[u32(index) % 4096u];
  }
};

// The starting values repeat the defaults checked in the property test; if they differ from the
// wind's, the comparison below fails from the first steps.
struct Reference {
  Oscillator pitch{0.5f, 3.96f, 0.0f, 0.01f};
  Oscillator yaw{0.1f, 3.96f, 0.25f, -0.01f};
  Oscillator speed{0.9f, 3.96f, 0.5f, 0.02f};
  // The local direction turned onto `base` by the rotation formula of a unit
  // quaternion (q v q*), not by a matrix.
  KxVector3 step(f32 dt, const KxVector3& base) {
    const double a = pitch.step(dt), b = yaw.step(dt), c = speed.step(dt);
    // Each output scales half its range about the middle: 45 degrees either side of 0, and 5
    // either side of a speed of 35.
    const double p = 45.0 * a * M_PI / 180.0, y = 45.0 * b * M_PI / 180.0, s = 35.0 + 5.0 * c;
    // The local direction has unit length and is +Z when both angles are 0, so s alone sets the
    // length of the result.
    const double d[3] = {std::sin(y), -std::sin(p) * std::cos(y), std::cos(p) * std::cos(y)};
    // The quaternion turning +Z onto base is (Z x base) / k with w = k / 2. It needs a unit base,
    // and k becomes 0 when base points along -Z, so this reference cannot serve that direction.
    const double k = std::sqrt(2.0 * (1.0 + base.z));
    const double u[3] = {-base.y / k, base.x / k, 0.0}, w = k / 2;
    // t is 2(u x d), and the turned vector is d + w t + u x t.
    const double t[3] = {2 * (u[1] * d[2] - u[2] * d[1]), 2 * (u[2] * d[0] - u[0] * d[2]),
                         2 * (u[0] * d[1] - u[1] * d[0])};
    const double r[3] = {d[0] + w * t[0] + (u[1] * t[2] - u[2] * t[1]), d[1] + w * t[1] + (u[2] * t[0] - u[0] * t[2]),
                         d[2] + w * t[2] + (u[0] * t[1] - u[1] * t[0])};
    return {f32(r[0] * s), f32(r[1] * s), f32(r[2] * s)};
  }
};

TEST(cWind, TwoHundredStepsMatchTheOscillatorRules) {
  const KxVector3 base = KxVector3(0.3f, -0.4f, 0.5f).normalized();
  cWind wind;
  wind.mBaseDir = base;
  Reference ref;
  u32 wraps = 0;
  f32 lastAmp = wind.getSpeedAmpValue();
  for (u32 i = 0; i < 200; ++i) {
    // Mostly whole frames, now and then a long one that wraps by more than a cycle.
    const f32 dt = i % 50 == 49 ? 60.5f : 1.0f;
    // Both calls advance their oscillators, so each must run exactly once a step to stay in phase.
    const KxVector3 got = wind.calcWindVector(dt);
    const KxVector3 want = ref.step(dt, base);
    EXPECT_EQ(got.pad, 0.0f);
    const f32 length = want.length();
    ASSERT_NEAR(got.length() / length, 1.0f, 1e-6f) << "step " << i;
    const KxVector3 gotDir = wind.getWindDir(), wantDir = want * (1.0f / length);
    ASSERT_NEAR(gotDir.x, wantDir.x, 1e-6f) << "step " << i;
    ASSERT_NEAR(gotDir.y, wantDir.y, 1e-6f) << "step " << i;
    ASSERT_NEAR(gotDir.z, wantDir.z, 1e-6f) << "step " << i;
    // Phases and amplitudes must match to the bit, because a small difference would grow through
    // the logistic steps. The vectors only have to be near, as they are reached by different
    // arithmetic.
    ASSERT_EQ(wind.getDirPitchCycle(), ref.pitch.cycle) << "step " << i;
    ASSERT_EQ(wind.getDirYawCycle(), ref.yaw.cycle) << "step " << i;
    ASSERT_EQ(wind.getSpeedAmpValue(), ref.speed.amp) << "step " << i;
    // With the default rates the amplitudes never leave [0, 0.99].
    for (f32 amp : {wind.getDirPitchAmpValue(), wind.getDirYawAmpValue(), wind.getSpeedAmpValue()}) {
      // 3.96 x a x (1 - a) is largest at a = 0.5, where it gives 0.99.
      ASSERT_GE(amp, 0.0f);
      ASSERT_LE(amp, 0.99f);
    }
    if (wind.getSpeedAmpValue() != lastAmp) ++wraps;
    lastAmp = wind.getSpeedAmpValue();
  }
  // A long step moves the speed phase by 60.5 x 0.02 = 1.21 cycles, so the four long steps alone
  // must each wrap. A step that passes two cycles still counts once.
  EXPECT_GE(wraps, 4u);  // the chaotic steps were exercised
}

TEST(cWind, BehindTheZAxisTheWindTurnsAboutY) {
  // Both winds start with the same oscillator state and take the same steps, so only the base
  // direction tells them apart.
  cWind front, back;
  back.mBaseDir = KxVector3(0, 0, -1);
  for (u32 i = 0; i < 50; ++i) {
    const KxVector3 f = front.calcWindVector(1.0f);
    const KxVector3 b = back.calcWindVector(1.0f);
    // A half turn about Y: x and z change sign.
    ASSERT_NEAR(b.x, -f.x, 1e-4f) << "step " << i;
    ASSERT_NEAR(b.y, f.y, 1e-4f) << "step " << i;
    ASSERT_NEAR(b.z, -f.z, 1e-4f) << "step " << i;
    // Pitch and yaw stay within 45 degrees, so the wind cannot swing round to the other side of
    // its base.
    ASSERT_LT(b.z, 0.0f);
  }
  // Just inside the half-turn branch the result stays finite.
  cWind near;
  // The vector is close to unit length, and 1 + z is only 0.001, which makes a division by that
  // sum most delicate.
  near.mBaseDir = KxVector3(0.0f, 0.0447f, -0.999f);
  const KxVector3 v = near.calcWindVector(1.0f);
  EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
  EXPECT_LT(v.z, 0.0f);
}

TEST(cWind, CreatedThroughItsRecord) {
  const KxDTI* record = KxDTI::findByName("cWind");
  // The record is used on the next line, so a failed lookup has to end the test here.
  ASSERT_EQ(record, &cWind::DTI);
  KxObject* object = record->newInstance();
  ASSERT_NE(object, nullptr);
  // The default speed range shows that the instance was really constructed as a wind.
  EXPECT_EQ(static_cast<cWind*>(object)->getSpeedParam(), (KxRangeF{30, 10}));
  delete object;
}

}  // namespace
