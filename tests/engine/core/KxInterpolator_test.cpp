/*
 * Drives the engine's time-based value sources and a few core objects through short scripts and
 * compares the results with hand-worked numbers. Interpolators and oscillators carry state, so a
 * test starts or restarts one, moves its time and then reads the value; curves depend on their
 * keys and the argument alone. The later tests create objects through their class record and reach
 * the fields through a property list, as code without the concrete type would.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/KxCurve.h"
#include "engine/core/KxDtiSelecter.h"
#include "engine/core/KxOscillator.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxRegistry.h"
#include "engine/core/builtin_object.h"
#include "engine/core/cInterpolator.h"

TEST(KxInterpolator, RectModesAtTheMiddle) {
  struct Case {
    u32 mode;
    KxRect expect;
  };
  // t = 0.5: linear 0.5, in 0.125, out 0.875, in-out 0.5.
  const Case cases[] = {{KX_EASE_LINEAR, {5, 5, 15, 15}},
                        {KX_EASE_IN, {1, 1, 11, 11}},
                        {KX_EASE_OUT, {8, 8, 18, 18}},
                        {KX_EASE_IN_OUT, {5, 5, 15, 15}}};
  // One interpolator serves every mode, so each start() must replace the range, time and mode left
  // by the case before.
  cInterpolator<KxRect> r;
  for (const Case& c : cases) {
    // Duration 2 read at time 1 gives t = 0.5. Ease-in travels 10 * 0.125 = 1.25, stored as 1;
    // ease-out travels 8.75, stored as 8.
    r.start({0, 0, 10, 10}, {10, 10, 20, 20}, 2, c.mode);
    r.setTime(1);
    EXPECT_EQ(r.getValue(), c.expect) << c.mode;
    r.setTime(0);
    EXPECT_EQ(r.getValue(), KxRect(0, 0, 10, 10));
    r.setTime(2);
    EXPECT_EQ(r.getValue(), KxRect(10, 10, 20, 20));
  }
  // Truncation toward zero with negative components.
  r.start({0, 0, 0, 0}, {-10, -3, 3, 10}, 4, KX_EASE_LINEAR);
  // At t = 0.25 the components are -2.5, -0.75, 0.75 and 2.5. Truncation gives -2, 0, 0 and 2,
  // where a floor would give -3 and -1 for the first two.
  r.setTime(1);
  EXPECT_EQ(r.getValue(), KxRect(-2, 0, 0, 2));
}

TEST(KxInterpolator, FloatAndVectorEasing) {
  cInterpolator<f32> f;
  f.start(2, 10, 4, KX_EASE_IN_OUT);
  f.setTime(1);  // t2 = 0.5: 2 + 8 / 2 * 0.125
  EXPECT_FLOAT_EQ(f.getValue(), 2.5f);
  f.setTime(3);  // t2 = 1.5: u = -0.5, 2 + 4 * (2 - 0.125)
  EXPECT_FLOAT_EQ(f.getValue(), 9.5f);
  f.setTime(8);  // past the end holds the end
  EXPECT_FLOAT_EQ(f.getValue(), 10);
  EXPECT_TRUE(f.isEnd());
  f.start(1, 3, 0);  // no duration: the end at once, no division by zero
  EXPECT_FLOAT_EQ(f.getValue(), 3);

  cInterpolator<KxVector3> v;
  v.start({0, 0, 0}, {4, -4, 8}, 1, KX_EASE_OUT);
  v.setTime(0.5f);
  // Ease-out at the middle is 0.875, so each component has covered seven eighths of its way: 4 *
  // 0.875 = 3.5.
  EXPECT_EQ(v.getValue(), KxVector3(3.5f, -3.5f, 7));
  cInterpolator<u32> u;
  u.start(10, 4, 1, KX_EASE_LINEAR);  // downwards without unsigned wrap
  u.setTime(0.5f);
  // 10 + (4 - 10) * 0.5 = 7; the difference has to be taken as a signed or float value, because 4
  // - 10 in u32 is a huge number.
  EXPECT_EQ(u.getValue(), 7u);
  cInterpolator<KxQuaternion> q;
  q.start({0, 0, 0, 1}, {1, 0, 0, 0}, 1);
  // addTime() counts from the zero time that start() set, so this equals setTime(0.25f).
  q.addTime(0.25f);
  // The quaternion is blended component by component and not normalised: its length here is about
  // 0.79.
  EXPECT_EQ(q.getValue(), KxQuaternion(0.25f, 0, 0, 0.75f));

  // The record hands back a base pointer that the caller owns, hence the cast before reading
  // fields and the delete at the end.
  KxObject* made = cInterpolator<KxVector2>::DTI.newInstance();
  ASSERT_NE(made, nullptr);
  auto* v2 = kxCast<cInterpolator<KxVector2>>(made);
  ASSERT_NE(v2, nullptr);
  EXPECT_EQ(v2->mMode, 0u);
  EXPECT_EQ(v2->mEnd, KxVector2::ZERO);
  EXPECT_STREQ(made->getDTI()->getName(), "cInterpolator<KxVector2>");
  delete made;
}

TEST(KxOscillator, SawFromItsRestart) {
  KxOscillator o;
  o.mBase = 1;
  o.mAmplitude = 2;
  o.mPeriod = 1;
  o.mSpeed = 1;
  // setWave() also restarts the oscillator and computes the value, so the other fields must be set
  // before it.
  ASSERT_TRUE(o.setWave(KxOscillator::SAW));
  EXPECT_EQ(o.mValue, 3.0f);
  // The saw falls from base + amplitude = 3 by 1 per quarter period. The fourth step completes the
  // cycle and wraps back to 3 instead of reaching -1.
  for (f32 expect : {2.0f, 1.0f, 0.0f, 3.0f}) {
    o.update(0.25f);
    EXPECT_FLOAT_EQ(o.mValue, expect);
  }
  // An unknown wave is refused and the current one stays in place.
  EXPECT_FALSE(o.setWave(7));
  EXPECT_EQ(o.mWave, u32(KxOscillator::SAW));
}

TEST(KxOscillator, WavesAndTheirEnds) {
  auto make = [](u32 wave, bool oneShot, f32 period = 1, f32 speed = 1) {
    KxOscillator o;
    o.mBase = 10;
    o.mAmplitude = 2;
    o.mPeriod = period;
    o.mSpeed = speed;
    o.mOneShot = oneShot;
    o.setWave(wave);
    return o;
  };
  // One-shot oscillators end at once after a restart and hold base + end offset.
  const struct {
    u32 wave;
    f32 end;
  } ends[] = {{KxOscillator::SAW, 8},
              {KxOscillator::SQUARE, 12},
              {KxOscillator::TRIANGLE, 12},
              {KxOscillator::SINE, 10}};
  for (const auto& e : ends) {
    KxOscillator o = make(e.wave, true);
    EXPECT_TRUE(o.mFinished) << e.wave;
    EXPECT_EQ(o.mValue, e.end) << e.wave;
  }
  // Rounding never keeps the first update from wrapping.
  EXPECT_TRUE(make(KxOscillator::SAW, true, 3, 7).mFinished);

  KxOscillator square = make(KxOscillator::SQUARE, false);
  EXPECT_EQ(square.mValue, 12.0f);
  // The half-cycle boundary belongs to the high half; the next step, to 0.6, is the first one in
  // the low half.
  square.update(0.5f);  // phase 0.5: still +amplitude
  EXPECT_EQ(square.mValue, 12.0f);
  square.update(0.1f);
  EXPECT_EQ(square.mValue, 8.0f);

  // The triangle starts at its peak 12, passes 10 at phase 0.25, turns at 0.5, passes 10 again at
  // 0.75 and is at 11 at 0.875.
  KxOscillator tri = make(KxOscillator::TRIANGLE, false);
  tri.update(0.25f);
  EXPECT_FLOAT_EQ(tri.mValue, 10);
  tri.update(0.5f);
  EXPECT_FLOAT_EQ(tri.mValue, 10);
  tri.update(0.125f);
  EXPECT_FLOAT_EQ(tri.mValue, 11);

  KxOscillator sine = make(KxOscillator::SINE, false);
  sine.update(0.25f);
  EXPECT_FLOAT_EQ(sine.mValue, 12);

  // Noise has no fixed sequence to compare with, so only its bound is checked: the offset, without
  // the base, stays within the amplitude.
  KxOscillator noise = make(KxOscillator::NOISE, false);
  for (int i = 0; i < 50; ++i) {
    noise.update(0.3f);
    EXPECT_GE(noise.mOffset, -2.0f);
    EXPECT_LE(noise.mOffset, 2.0f);
  }
  KxOscillator still = make(KxOscillator::SAW, false, 0, 1);  // no period: no division by zero
  still.update(1);
  EXPECT_FALSE(std::isnan(still.mValue));
  KxOscillator longStep = make(KxOscillator::SAW, false);
  longStep.update(2.25f);  // more than a cycle lands inside the next one
  // 2.25 cycles leave phase 0.25, a quarter of the way down from 12 to 8.
  EXPECT_FLOAT_EQ(longStep.mValue, 11);
}

TEST(KxCurve, EaseCurve) {
  // With both inner control values at 0, only the t * t * t term of the curve remains.
  const KxEaseCurve cubic{0, 0};
  for (f32 t : {0.0f, 0.3f, 0.5f, 1.0f}) EXPECT_FLOAT_EQ(cubic.get(t), t * t * t);
  const KxEaseCurve c{0.2f, 0.9f};
  EXPECT_FLOAT_EQ(c.get(0), 0);
  EXPECT_FLOAT_EQ(c.get(1), 1);
  // The Bezier in its textbook form.
  const f32 t = 0.4f, u = 1 - t;
  EXPECT_NEAR(c.get(t), 3 * u * u * t * 0.2f + 3 * u * t * t * 0.9f + t * t * t, 1e-6);
}

TEST(KxCurve, HermiteCurve) {
  KxHermiteCurve h;
  // The first key with x = 1 ends the curve, so the zeros in ys behind it must never show up in a
  // result.
  const f32 xs[8] = {0.1f, 0.3f, 0.6f, 1, 1, 1, 1, 1};
  const f32 ys[8] = {0.2f, 0.5f, 0.4f, 0.9f, 0, 0, 0, 0};
  std::copy(xs, xs + 8, h.x);
  std::copy(ys, ys + 8, h.y);
  EXPECT_EQ(h.get(0.05f), 0.2f);   // below the first key
  EXPECT_EQ(h.get(1.5f), 0.9f);    // the first key at 1
  EXPECT_NEAR(h.get(0.3f), 0.5f, 1e-5);  // through the keys
  EXPECT_NEAR(h.get(0.6f), 0.4f, 1e-5);
  // A Hermite segment can overshoot its keys, so the result has to be held within 0 to 1, also for
  // arguments past 1.
  for (f32 x = 0; x <= 1.2f; x += 0.01f) {
    const f32 y = h.get(x);
    EXPECT_GE(y, 0.0f);
    EXPECT_LE(y, 1.0f);
  }
  // The last key short of 1: no key behind the last segment is read.
  KxHermiteCurve open;
  // The keys lie on y = x from 0 to 0.7, so 0.65 maps to itself, while 0.9 is already behind the
  // last key.
  for (int i = 0; i < 8; ++i) open.x[i] = 0.1f * f32(i), open.y[i] = 0.1f * f32(i);
  EXPECT_NEAR(open.get(0.65f), 0.65f, 1e-5);
  EXPECT_LE(open.get(0.9f), 1.0f);
  const KxHermiteCurve zero;  // all keys at 0: no division by zero
  EXPECT_FALSE(std::isnan(zero.get(0.5f)));
}

TEST(KxCurve, CubicThroughFourPoints) {
  // The four values are the curve at t = 0, 1, 2 and 3. They are the cubes of t, which leaves 1
  // for c[3], the highest power.
  const KxCubicCurve c(0, 1, 8, 27);
  EXPECT_NEAR(c.c[0], 0, 1e-5);
  EXPECT_NEAR(c.c[1], 0, 1e-5);
  EXPECT_NEAR(c.c[2], 0, 1e-5);
  EXPECT_NEAR(c.c[3], 1, 1e-5);
  const KxCubicCurve3 v({0, 1, 2}, {1, 1, 2}, {2, 1, 2}, {3, 1, 2});
  for (int t = 0; t < 4; ++t) {
    const KxVector3 p = v.get(f32(t));
    EXPECT_NEAR(p.x, t, 1e-5);
    EXPECT_NEAR(p.y, 1, 1e-5);
    EXPECT_NEAR(p.z, 2, 1e-5);
    EXPECT_EQ(v.c[t].pad, 0.0f);
  }
  // With unit vectors as points, the result holds the weight of each point; at t = 2 only the
  // third one counts.
  const KxCubicCurve4 w({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1});
  EXPECT_NEAR(w.get(2).z, 1, 1e-5);
  EXPECT_NEAR(w.get(2).x, 0, 1e-5);
}

// ---- class selector, built-in value objects and the settings registry ----

TEST(KxDtiSelecter, SelectsByNameOrId) {
  KxObject* made = KxDtiSelecter::DTI.newInstance();
  ASSERT_NE(made, nullptr);
  KxPropertyList list;
  made->registerProperties(&list);
  KxProperty* name = list.findProperty("EditDtiName");
  KxProperty* drop = list.findProperty("DtiDropDownList");
  KxProperty* id = list.findProperty("EditDtiID");
  // With no class selected the name reads "-" and the id reads 0.
  EXPECT_STREQ(name->getString(), "-");
  EXPECT_EQ(drop->getU32(), 0u);
  // The three properties are views of one selection, so setting the name must also change both
  // ids.
  name->setString(KxString("KxPropertyList"));
  EXPECT_EQ(drop->getU32(), KxPropertyList::DTI.getId());
  EXPECT_EQ(id->getU32(), KxPropertyList::DTI.getId());
  // Looks for an id that no class has; selecting it clears the selection.
  u32 unused = 1;
  while (KxDTI::findById(unused)) ++unused;
  drop->setU32(unused);
  EXPECT_STREQ(name->getString(), "-");
  id->setU32(KxDtiSelecter::DTI.getId());
  EXPECT_STREQ(name->getString(), "KxDtiSelecter");
  name->setString(KxString());  // searches the empty name: nothing
  EXPECT_EQ(static_cast<KxDtiSelecter*>(made)->getSelected(), nullptr);

  // Only the name is stored in object files; reading it back selects the class.
  KxDtiSelecter copy;
  KxPropertyList copyList;
  copy.registerProperties(&copyList);
  name->setString(KxString("KxArray"));
  for (KxProperty* p = list.getFirst(); p; p = p->getNewer())
    if (!(p->getFlags() & KX_PROP_NO_SAVE)) KxProperty::copyValue(copyList.findProperty(p->getName()), p);
  EXPECT_STREQ(copy.getDtiName(), "KxArray");
  delete made;
}

TEST(KxBuiltinObject, OneValueProperty) {
  struct Case {
    const KxDTI* record;
    const char* name;
    u16 type;
  };
  const Case cases[] = {{&builtin_object<u8>::DTI, "builtin_object<u8>", KX_PROP_U8},
                        {&builtin_object<u16>::DTI, "builtin_object<u16>", KX_PROP_U16},
                        {&builtin_object<u32>::DTI, "builtin_object<u32>", KX_PROP_U32},
                        {&builtin_object<f32>::DTI, "builtin_object<f32>", KX_PROP_F32}};
  for (const Case& c : cases) {
    EXPECT_EQ(KxDTI::findByName(c.name), c.record);
    EXPECT_EQ(c.record->getParent(), &KxObject::DTI);
    KxObject* o = c.record->newInstance();
    ASSERT_NE(o, nullptr);
    KxPropertyList list;
    o->registerProperties(&list);
    // Must hold before getFirst() is used below.
    ASSERT_EQ(list.getCount(), 1u);
    EXPECT_STREQ(list.getFirst()->getName(), "mValue");
    EXPECT_EQ(list.getFirst()->getType(), c.type);
    EXPECT_EQ(list.getFirst()->getFlags(), 0);
    EXPECT_EQ(list.getFirst()->getInteger(), 0);
    // The integer accessors work for every value type here, f32 included.
    list.getFirst()->setInteger(7);
    EXPECT_EQ(list.getFirst()->getInteger(), 7);
    delete o;
  }
}

TEST(KxRegistry, KeepsTheFileNameAndStoresNothing) {
  KxRegistry& r = KxRegistry::get();
  // mkdtemp() writes the final name over the X characters, so this has to be a writable array.
  char dir[] = "/tmp/kxregistryXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/iosconfig.ini";
  r.setFileName(path.c_str());
  EXPECT_STREQ(r.getFileName(), path.c_str());
  EXPECT_FALSE(r.isLoaded());
  r.writeItem("Sound", "Volume", "80");
  EXPECT_EQ(std::fopen(path.c_str(), "r"), nullptr);
  // The temporary string is gone after this statement, so the registry must keep its own copy,
  // which is cut to 1023 characters.
  r.setFileName(std::string(2000, 'n').c_str());
  EXPECT_EQ(std::string(r.getFileName()).size(), 1023u);
  r.setFileName("iosconfig.ini");
  EXPECT_STREQ(r.getFileName(), "iosconfig.ini");
  EXPECT_EQ(KxDTI::findByName("KxRegistry"), &KxRegistry::DTI);
  // rmdir() removes only an empty directory, which this one is because writeItem() created no
  // file.
  rmdir(dir);
}
