// Key-frame tracks and initial values: the search, every interpolation kind
// in single precision, the writes by property type through the setters and
// fields of a registered class, and the check that binds a record.
#include "engine/gui/nGUITrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/KxPropertyList.h"

namespace {

// A GUI-like class with a property of every type a record can write.
class TrackTarget : public KxObject {
  KX_DECLARE_DTI(TrackTarget)
 public:
  // The getters are null because evaluation only writes. Matrix and FloatArray are listed so that
  // the binding test has properties to refuse.
  void registerProperties(KxPropertyList* list) override {
    list->addAccessor<KX_PROP_F32>("Float", this, nullptr, &TrackTarget::setFloat);
    list->addAccessor<KX_PROP_U8>("U8", this, nullptr, &TrackTarget::setU8);
    list->addAccessor<KX_PROP_U32>("U32", this, nullptr, &TrackTarget::setU32);
    list->addAccessor<KX_PROP_S32>("S32", this, nullptr, &TrackTarget::setS32);
    list->addAccessor<KX_PROP_BOOL>("Bool", this, nullptr, &TrackTarget::setBool);
    list->addAccessor<KX_PROP_STRING>("String", this, nullptr, &TrackTarget::setString);
    list->addAccessor<KX_PROP_COLOR>("Color", this, nullptr, &TrackTarget::setColor);
    list->addAccessor<KX_PROP_POINT>("Point", this, nullptr, &TrackTarget::setPoint);
    list->addAccessor<KX_PROP_SIZE>("Size", this, nullptr, &TrackTarget::setSize);
    list->addAccessor<KX_PROP_RECT>("Rect", this, nullptr, &TrackTarget::setRect);
    list->addAccessor<KX_PROP_POINTF>("PointF", this, nullptr, &TrackTarget::setPointF);
    list->addAccessor<KX_PROP_SIZEF>("SizeF", this, nullptr, &TrackTarget::setSizeF);
    list->addAccessor<KX_PROP_RECTF>("RectF", this, nullptr, &TrackTarget::setRectF);
    list->addAccessor<KX_PROP_VECTOR3>("Vector3", this, nullptr, &TrackTarget::setVector3);
    list->addAccessor<KX_PROP_VECTOR4>("Vector4", this, nullptr, &TrackTarget::setVector4);
    list->addAccessor<KX_PROP_QUATERNION>("Quaternion", this, nullptr, &TrackTarget::setQuaternion);
    list->addAccessor<KX_PROP_MATRIX44>("Matrix", this, nullptr, &TrackTarget::setMatrix);
    list->addEvent("Event", this, &TrackTarget::onEvent);
    // The argument is wider than 16 bits on purpose, so that the cut to 0x2345 can be seen.
    list->addEvent32("Event32", this, &TrackTarget::onEvent32, 0x12345);
    // A plain field is registered by its address inside this instance. A write to another object
    // therefore needs the field's place in the class, not this address.
    list->addField<KX_PROP_F32>("FloatField", this, &mFloatField);
    list->addField<KX_PROP_S32>("IntField", this, &mIntField);
    list->addArray<KX_PROP_F32>("FloatArray", this, mFloatArray, 2);
  }

  // Each setter counts its call in mWrites, which tells a write of an equal value from no write at
  // all.
  void setFloat(f32 v) { mFloat = v, ++mWrites; }
  void setU8(u8 v) { mU8 = v, ++mWrites; }
  void setU32(u32 v) { mU32 = v, ++mWrites; }
  void setS32(s32 v) { mS32 = v, ++mWrites; }
  void setBool(bool v) { mBool = v, ++mWrites; }
  void setString(const KxString& v) { mString = v.c_str(), ++mWrites; }
  void setColor(const KxColor& v) { mColor = v, ++mWrites; }
  void setPoint(const KxPoint& v) { mPoint = v, ++mWrites; }
  void setSize(const KxSize& v) { mSize = v, ++mWrites; }
  void setRect(const KxRect& v) { mRect = v, ++mWrites; }
  void setPointF(const KxPointF& v) { mPointF = v, ++mWrites; }
  void setSizeF(const KxSizeF& v) { mSizeF = v, ++mWrites; }
  void setRectF(const KxRectF& v) { mRectF = v, ++mWrites; }
  void setVector3(const KxVector3& v) { mVector3 = v, ++mWrites; }
  void setVector4(const KxVector4& v) { mVector4 = v, ++mWrites; }
  void setQuaternion(const KxQuaternion& v) { mQuaternion = v, ++mWrites; }
  void setMatrix(const KxMatrix&) { ++mWrites; }
  // -1 stands for a call without an argument. No u32 widened to s64 can give it, so the two event
  // forms cannot be confused.
  void onEvent() { ++mEvents, mEventArgument = -1; }
  void onEvent32(u32 argument) { ++mEvents, mEventArgument = s64(argument); }

  u32 mWrites = 0, mEvents = 0;
  s64 mEventArgument = 0;
  f32 mFloat = 0;
  u8 mU8 = 0;
  u32 mU32 = 0;
  s32 mS32 = 0;
  bool mBool = false;
  std::string mString;
  KxColor mColor;
  KxPoint mPoint;
  KxSize mSize;
  KxRect mRect;
  KxPointF mPointF;
  KxSizeF mSizeF;
  KxRectF mRectF;
  KxVector3 mVector3;
  KxVector4 mVector4;
  KxQuaternion mQuaternion;
  f32 mFloatField = 0;
  s32 mIntField = 0;
  f32 mFloatArray[2] = {};
};

KX_DEFINE_DTI(TrackTarget, KxObject, 0);

struct Key {
  u32 frame;
  u8 kind;
};

// The class's property table made as the GUI system makes it (a temporary
// instance lists its properties), and records bound through the binder.
class TrackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The instance and its list are gone when SetUp ends, so what the table keeps for later writes
    // must not depend on either.
    TrackTarget temporary;
    KxPropertyList list;
    temporary.registerProperties(&list);
    for (const KxProperty* p = list.getFirst(); p; p = p->getNewer()) {
      nGUI::PropertyInfo info;
      ASSERT_TRUE(info.set(*p)) << p->getName();
      mTable.push_back(info);
    }
  }

  // Returns null for an unknown name, which bindProperty accepts and treats as nothing to bind.
  const nGUI::PropertyInfo* info(const char* name) const {
    for (const nGUI::PropertyInfo& i : mTable)
      if (std::strcmp(i.mpName, name) == 0) return &i;
    return nullptr;
  }

  // A slot playing a track of `type` whose values are the bytes of `values`.
  template <class V>
  nGUI::TrackSlot* track(u8 type, const char* property, const std::vector<Key>& keys, const std::vector<V>& values,
                         const KxHermiteCurve* curve = nullptr) {
    // Keys, values, track and slot are kept in the fixture because the records point at one
    // another with raw pointers. The caller gets a slot aimed at mTarget and may aim it elsewhere.
    std::vector<nGUI::TrackKey>& k = mKeys.emplace_back();
    // A key packs its frame into the low 24 bits and its kind into the top 8: frame 10 with kind 3
    // is 0x0300000A. All keys of a track get the same curve pointer, which is not owned.
    for (const Key& key : keys) k.push_back(nGUI::TrackKey{key.frame | u32(key.kind) << 24, 0, curve});
    // The pool starts one byte in, as a layout's pools keep no alignment.
    std::vector<u8>& pool = mPools.emplace_back(1 + values.size() * sizeof(V));
    if (!values.empty()) std::memcpy(pool.data() + 1, values.data(), values.size() * sizeof(V));
    nGUI::Track& t = mTracks.emplace_back();
    // Clearing the record makes its property pointer null, so a refused binding leaves the track
    // visibly unbound.
    std::memset(&t, 0, sizeof t);
    t.mType = type;
    // The count is a single byte, so a track made here can have at most 255 keys.
    t.mKeyCount = u8(keys.size());
    t.mpKeys = k.data();
    t.mpValues = values.empty() ? nullptr : pool.data() + 1;
    // Holds the result for the newest track alone; a test has to read it before making another.
    mBound = nGUI::bindProperty(&t, info(property));
    nGUI::TrackSlot& slot = mSlots.emplace_back();
    slot.mpTrack = &t;
    slot.mpTarget = &mTarget;
    return &slot;
  }

  // Evaluates a playing slot from frame `from` to `to`.
  void play(nGUI::TrackSlot* slot, f32 from, f32 to) { nGUI::evaluateTrack(slot, false, to, from); }
  // Forces a write at one frame, with -1 passed as the previous frame. evaluateTrack takes the new
  // frame before the old one, the reverse of play's arguments.
  void jump(nGUI::TrackSlot* slot, f32 to) { nGUI::evaluateTrack(slot, true, to, -1.0f); }

  std::vector<nGUI::PropertyInfo> mTable;
  // Deques, because appending to one does not move the elements already in it. Slots from earlier
  // calls keep valid pointers when a test makes several tracks.
  std::deque<std::vector<nGUI::TrackKey>> mKeys;
  std::deque<std::vector<u8>> mPools;
  std::deque<nGUI::Track> mTracks;
  std::deque<nGUI::TrackSlot> mSlots;
  TrackTarget mTarget;
  bool mBound = false;
};

// Reference formulas in single precision, written out as the keys define them.
f32 lerp(f32 a, f32 b, f32 w) { return a * (1.0f - w) + b * w; }
// Equals 1 - cos(t * pi / 2), so t = 0.5 gives about 0.293. It is written as a shifted sine
// because the results are compared exactly and another form could round differently.
f32 easeIn(f32 t) { return 1.0f + std::sin(t * 1.5707964f + 4.712389f); }
f32 easeOut(f32 t) { return std::sin(t * 1.5707964f); }

}  // namespace

TEST_F(TrackTest, FloatKindsOverTheirSegments) {
  struct Case {
    const char* what;
    u8 kind;
    f32 frame;
    f32 expected;
  };
  // Keys at 10, 20, 30 with values 1, 3, 9; the first key's kind varies.
  const f32 t15 = 0.5f, t5 = -0.5f;
  // The blend weight is (frame - 10) / 10 and is not clamped below: at frame 5 it is -0.5, so
  // linear gives 1 * 1.5 - 3 * 0.5 = 0. The offset kinds add the frames since the key: 15.5 gives
  // 1 + 5.5, and 4 gives 1 - 6 = -5.
  const Case cases[] = {
      {"step", nGUI::KEY_STEP, 15.0f, 1.0f},
      {"step before the first key", nGUI::KEY_STEP, 5.0f, 1.0f},
      {"offset", nGUI::KEY_OFFSET, 15.5f, 1.0f + 5.5f},
      {"offset before the first key", nGUI::KEY_OFFSET, 4.0f, 1.0f - 6.0f},
      {"offset kind 4", nGUI::KEY_OFFSET2, 12.0f, 3.0f},
      {"linear", nGUI::KEY_LINEAR, 15.0f, lerp(1.0f, 3.0f, t15)},
      {"linear extrapolates before the first key", nGUI::KEY_LINEAR, 5.0f, lerp(1.0f, 3.0f, t5)},
      {"ease in", nGUI::KEY_EASE_IN, 15.0f, lerp(1.0f, 3.0f, easeIn(t15))},
      {"ease out", nGUI::KEY_EASE_OUT, 12.5f, lerp(1.0f, 3.0f, easeOut(0.25f))},
      {"unknown kind is a step", 200, 15.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the first key's kind varies, as the key that opens a segment decides how it is blended.
    nGUI::TrackSlot* slot = track<f32>(nGUI::VALUE_FLOAT, "Float", {{10, c.kind}, {20, 3}, {30, 3}}, {1, 3, 9});
    ASSERT_TRUE(mBound);
    jump(slot, c.frame);
    // The comparison is exact, so the order of the float operations counts as well as the formula.
    EXPECT_EQ(mTarget.mFloat, c.expected);
  }
  // Past the last key the blending kinds give its value; frame offsets count on.
  for (u8 kind : {nGUI::KEY_LINEAR, nGUI::KEY_SPLINE, nGUI::KEY_EASE_IN, nGUI::KEY_EASE_OUT, nGUI::KEY_CURVE}) {
    nGUI::TrackSlot* slot = track<f32>(nGUI::VALUE_FLOAT, "Float", {{10, kind}, {20, kind}}, {1, 3});
    // No key follows frame 20, so there is nothing to blend toward; 45 must give 3 and not carry
    // the slope on.
    jump(slot, 45.0f);
    EXPECT_EQ(mTarget.mFloat, 3.0f) << int(kind);
  }
  nGUI::TrackSlot* offset = track<f32>(nGUI::VALUE_FLOAT, "Float", {{10, 3}, {20, nGUI::KEY_OFFSET}}, {1, 3});
  // The last key, at 20 with value 3, is the one found, and 25 frames have passed since: 3 + 25 =
  // 28.
  jump(offset, 45.0f);
  EXPECT_EQ(mTarget.mFloat, 28.0f);
}

TEST_F(TrackTest, SplineUsesCatmullRomTangentsClampedAtTheEnds) {
  const std::vector<f32> v = {0, 4, 2, 8};
  // Each tangent is half the difference between the neighbours on either side. At frame 15 the
  // four values are 0, 4, 2, 8, so the tangents are 1 and 2, and t = 0.5 gives 4 + 0.5 - 2.5 +
  // 0.875 = 2.875.
  auto spline = [](f32 before, f32 p0, f32 p1, f32 after, f32 t) {
    const f32 t0 = (p1 - before) * 0.5f, t1 = (after - p0) * 0.5f;
    return p0 + t * t0 + t * t * (3.0f * p1 - 3.0f * p0 - 2.0f * t0 - t1) +
           t * t * t * (2.0f * p0 - 2.0f * p1 + t0 + t1);
  };
  struct Case {
    f32 frame, expected;
  };
  // At either end one neighbour is missing and the end value is used twice: 0, 0, 4, 2 for the
  // first segment and 4, 2, 8, 8 for the last. Reading a real neighbour there would go outside the
  // pool.
  const Case cases[] = {
      {2.5f, spline(0, 0, 4, 2, 0.25f)},   // first segment: v(0) stands before it
      {15.0f, spline(0, 4, 2, 8, 0.5f)},   // inner segment
      {27.5f, spline(4, 2, 8, 8, 0.75f)},  // last segment: v(n-1) stands after it
  };
  nGUI::TrackSlot* slot =
      track<f32>(nGUI::VALUE_FLOAT, "Float", {{0, 5}, {10, 5}, {20, 5}, {30, 5}}, v);
  for (const Case& c : cases) {
    jump(slot, c.frame);
    EXPECT_EQ(mTarget.mFloat, c.expected) << c.frame;
  }
  // At a key the spline passes through it.
  jump(slot, 10.0f);
  EXPECT_EQ(mTarget.mFloat, 4.0f);
}

TEST_F(TrackTest, CurveKindWeighsByTheKeysHermiteCurve) {
  KxHermiteCurve curve;
  // Three different points, with the last one repeated to fill the eight places.
  const f32 x[8] = {0, 0.5f, 1, 1, 1, 1, 1, 1}, y[8] = {0, 0.8f, 1, 1, 1, 1, 1, 1};
  std::memcpy(curve.x, x, sizeof x);
  std::memcpy(curve.y, y, sizeof y);
  nGUI::TrackSlot* slot = track<f32>(nGUI::VALUE_FLOAT, "Float", {{0, 8}, {10, 8}}, {2, 12}, &curve);
  jump(slot, 5.0f);
  // The expected value asks the same curve for its weight, so this checks how the weight is used
  // and not the curve's own arithmetic.
  EXPECT_EQ(mTarget.mFloat, lerp(2.0f, 12.0f, curve.get(0.5f)));
  // A kind-8 key without a curve keeps its value.
  nGUI::TrackSlot* bare = track<f32>(nGUI::VALUE_FLOAT, "Float", {{0, 8}, {10, 8}}, {2, 12});
  jump(bare, 5.0f);
  EXPECT_EQ(mTarget.mFloat, 2.0f);
}

TEST_F(TrackTest, TwoKeysOnOneFrameBeforeThemGiveTheFirstValueNotNaN) {
  for (u8 kind : {nGUI::KEY_LINEAR, nGUI::KEY_SPLINE, nGUI::KEY_EASE_IN, nGUI::KEY_EASE_OUT}) {
    // Frame 4 falls in the segment between the two keys at 10, which has no length. Dividing -6 by
    // 0 gives minus infinity, and blending 1 and 5 with such a weight gives NaN, so this case has
    // to be caught before the blend.
    nGUI::TrackSlot* f = track<f32>(nGUI::VALUE_FLOAT, "Float", {{10, kind}, {10, kind}, {20, kind}}, {1, 5, 9});
    jump(f, 4.0f);
    EXPECT_EQ(mTarget.mFloat, 1.0f) << int(kind);
    nGUI::TrackSlot* i = track<s32>(nGUI::VALUE_INT, "S32", {{10, kind}, {10, kind}}, {7, 100});
    jump(i, 4.0f);
    // For an integer a NaN would not be visible as such: it would be stored as 0, so the expected
    // 7 also rules that out.
    EXPECT_EQ(mTarget.mS32, 7) << int(kind);
  }
}

TEST_F(TrackTest, SearchFollowsPlaybackAndRestartsWhenPlayedBackwards) {
  nGUI::TrackSlot* slot = track<f32>(nGUI::VALUE_FLOAT, "Float", {{0, 0}, {10, 0}, {20, 0}, {30, 0}}, {1, 2, 3, 4});
  struct Step {
    f32 frame;
    u32 index;
    f32 value;
  };
  // A key owns the frames from its own up to the next: 9.9 is still key 0 and 10 is key 1. From 99
  // back to 12 the cached index 3 is too high, so the search has to start over. Frames before the
  // first key use key 0.
  const Step steps[] = {{0, 0, 1}, {9.9f, 0, 1}, {10, 1, 2}, {25, 2, 3}, {99, 3, 4}, {12, 1, 2}, {-4, 0, 1}};
  f32 previous = 0;
  for (const Step& s : steps) {
    play(slot, previous, s.frame);
    previous = s.frame;
    EXPECT_EQ(slot->mKeyIndex, s.index) << s.frame;
    EXPECT_EQ(mTarget.mFloat, s.value) << s.frame;
  }
  // A cached index beyond the keys (a slot refilled with a shorter track) starts over.
  slot->mKeyIndex = 200;
  play(slot, 11, 12);
  EXPECT_EQ(slot->mKeyIndex, 1u);
}

TEST_F(TrackTest, TriggerKeysFireWhenTheirFrameIsPassed) {
  nGUI::TrackSlot* slot = track<f32>(nGUI::VALUE_FLOAT, "Float", {{0, 0}, {10, nGUI::KEY_TRIGGER}, {50, 0}}, {0, 7, 9});
  struct Step {
    bool force;
    f32 from, to;
    bool fires;
  };
  // A trigger fires when its frame 10 lies after the old frame and not after the new one: 9.5 to
  // 10.2 does, 10.2 to 10.8 is already past it. A forced set fires at 12 and also exactly at 10.
  // Going back over the frame fires nothing.
  const Step steps[] = {
      {false, 9.5f, 10.2f, true}, {false, 10.2f, 10.8f, false}, {true, -1.0f, 12.0f, true},
      {true, -1.0f, 10.0f, true}, {false, 12.0f, 9.0f, false},  {false, 10.5f, 9.9f, false},
  };
  for (const Step& s : steps) {
    // Reset at each step, or the 7 of an earlier firing would pass for a new one. The step key at
    // 0 may write its own value 0, so the test looks for 7 alone.
    mTarget.mFloat = -1.0f;
    nGUI::evaluateTrack(slot, s.force, s.to, s.from);
    EXPECT_EQ(mTarget.mFloat == 7.0f, s.fires) << s.from << " -> " << s.to;
  }
}

TEST_F(TrackTest, SingleKeyTracksAreWrittenOnlyOnADirectSetUnlessTheyAreEvents) {
  nGUI::TrackSlot* f = track<f32>(nGUI::VALUE_FLOAT, "Float", {{0, 0}}, {5});
  // One value cannot change during playback, so the setter is not called; a forced set still has
  // to deliver it.
  play(f, 0, 1);
  EXPECT_EQ(mTarget.mWrites, 0u);
  jump(f, 1);
  EXPECT_EQ(mTarget.mFloat, 5.0f);

  // Type 15: with kind 2 once when passed, with other kinds on every evaluation after the key.
  nGUI::TrackSlot* trigger = track<u32>(nGUI::VALUE_EVENT, "Event32", {{5, nGUI::KEY_TRIGGER}}, {});
  play(trigger, 4, 6);
  play(trigger, 6, 7);
  // Only the play from 4 to 6 crosses the key at 5; the second one starts behind it.
  EXPECT_EQ(mTarget.mEvents, 1u);
  EXPECT_EQ(mTarget.mEventArgument, 0x2345);  // the registered argument cut to 16 bits
  nGUI::TrackSlot* every = track<u32>(nGUI::VALUE_EVENT, "Event", {{5, nGUI::KEY_STEP}}, {});
  mTarget.mEvents = 0;
  play(every, 6, 7);
  play(every, 7, 8);
  // A step key on an event track fires at both evaluations, though neither crosses frame 5.
  EXPECT_EQ(mTarget.mEvents, 2u);
  EXPECT_EQ(mTarget.mEventArgument, -1);  // called without an argument

  // No keys: nothing at all.
  nGUI::TrackSlot* none = track<f32>(nGUI::VALUE_FLOAT, "Float", {}, std::vector<f32>{});
  mTarget.mWrites = 0;
  // Without keys there are no values either, and the track's value pointer is null, so evaluation
  // has to stop before it reads a key.
  jump(none, 3);
  EXPECT_EQ(mTarget.mWrites, 0u);
}

TEST_F(TrackTest, EventKeysPassTheirIntegerToEvent32) {
  // Here the argument comes from the key's own value and replaces the one registered with the
  // property. It is passed in full: 0xABCDEF01 keeps its upper half, unlike the registered
  // argument of a type 15 track.
  nGUI::TrackSlot* slot = track<u32>(nGUI::VALUE_EVENT_KEY, "Event32", {{0, 0}, {10, 0}}, {0xABCDEF01u, 42});
  jump(slot, 12);
  EXPECT_EQ(mTarget.mEventArgument, 42);
  jump(slot, 3);
  EXPECT_EQ(mTarget.mEventArgument, 0xABCDEF01);
  nGUI::TrackSlot* plain = track<u32>(nGUI::VALUE_EVENT_KEY, "Event", {{0, 0}, {10, 0}}, {1, 2});
  // A plain event has no place for an argument, so it is called without one and the key's 2 is
  // dropped.
  jump(plain, 12);
  EXPECT_EQ(mTarget.mEventArgument, -1);
}

TEST_F(TrackTest, IntegerTracksTruncateAndWriteByPropertyType) {
  struct Case {
    const char* what;
    const char* property;
    u8 kind;
    s32 v0, v1;
    f32 frame;  // keys at 10 and 20
    s32 expected;
  };
  // Blends are computed in floats and cut toward zero: 9.9 gives 9 and -9.9 gives -9. Offsets use
  // the whole frame, so 15.75 counts as 15 and gives 100 + 5; a frame below 0 counts as 0 and
  // gives 100 - 10 = 90. 0x7FFFFFFF becomes 2147483648 as a float, one too many for an s32, so the
  // conversion must saturate.
  const Case cases[] = {
      {"linear truncates", "S32", nGUI::KEY_LINEAR, 0, 10, 19.9f, 9},
      {"toward zero", "S32", nGUI::KEY_LINEAR, 0, -10, 19.9f, -9},
      {"spline is linear", "S32", nGUI::KEY_SPLINE, 0, 10, 15.0f, 5},
      {"ease in", "S32", nGUI::KEY_EASE_IN, 0, 1000, 15.0f, s32(lerp(0, 1000, easeIn(0.5f)))},
      {"ease out", "S32", nGUI::KEY_EASE_OUT, 0, 1000, 15.0f, s32(lerp(0, 1000, easeOut(0.5f)))},
      {"offset counts whole frames", "S32", nGUI::KEY_OFFSET, 100, 0, 15.75f, 105},
      {"offset before the key uses frame 0", "S32", nGUI::KEY_OFFSET2, 100, 0, -3.0f, 90},
      {"offset wraps in 32 bits", "S32", nGUI::KEY_OFFSET, 0x7FFFFFFF, 0, 12.0f, s32(0x80000001u)},
      {"u8 keeps the low 8 bits", "U8", nGUI::KEY_STEP, 0x1FF, 0, 12.0f, 0xFF},
      {"u32 unchanged", "U32", nGUI::KEY_STEP, -2, 0, 12.0f, -2},
      {"huge values saturate", "S32", nGUI::KEY_LINEAR, 0x7FFFFFFF, 0x7FFFFFFF, 15.0f, 0x7FFFFFFF},
      {"a NaN frame saturates to 0", "S32", nGUI::KEY_LINEAR, 10, 20, std::numeric_limits<f32>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nGUI::TrackSlot* slot = track<s32>(nGUI::VALUE_INT, c.property, {{10, c.kind}, {20, c.kind}}, {c.v0, c.v1});
    ASSERT_TRUE(mBound);
    // The target is shared by all cases, so old results are cleared to keep one from passing for
    // the next.
    mTarget.mS32 = mTarget.mU8 = mTarget.mU32 = 0;
    jump(slot, c.frame);
    const s32 got = std::strcmp(c.property, "U8") == 0    ? mTarget.mU8
                    : std::strcmp(c.property, "U32") == 0 ? s32(mTarget.mU32)
                                                          : mTarget.mS32;
    EXPECT_EQ(got, c.expected);
  }
  // Curves and unknown kinds write nothing to integers.
  for (u8 kind : {u8(8), u8(9), u8(255)}) {
    nGUI::TrackSlot* slot = track<s32>(nGUI::VALUE_INT, "S32", {{10, kind}, {20, kind}}, {1, 2});
    mTarget.mWrites = 0;
    // Integers differ from floats here: a float track takes an unknown kind as a step, an integer
    // track leaves the property alone.
    jump(slot, 15);
    EXPECT_EQ(mTarget.mWrites, 0u) << int(kind);
  }
}

TEST_F(TrackTest, VectorTracksConvertToThePropertyType) {
  // Colours: saturated, then the low 8 bits of each channel.
  struct ColourCase {
    f32 value;
    u8 expected;
  };
  // Each channel is saturated as an unsigned number before its low byte is taken. So -3 gives 0
  // and not 253, the low byte of a signed -3, while 256 wraps to 0 and 300.5 gives 300 - 256 = 44.
  const ColourCase colours[] = {{255.9f, 255}, {256.0f, 0}, {-3.0f, 0}, {1e10f, 255},
                                {std::numeric_limits<f32>::quiet_NaN(), 0}, {300.5f, 44}};
  for (const ColourCase& c : colours) {
    // The value goes into the first and last channels, and the step kind passes it on without
    // blending.
    nGUI::TrackSlot* slot = track<KxVector4>(nGUI::VALUE_VECTOR, "Color", {{0, 0}, {10, 0}},
                                             {KxVector4(c.value, 1, 2, c.value), KxVector4()});
    jump(slot, 1);
    EXPECT_EQ(mTarget.mColor, KxColor(c.expected, 1, 2, c.expected)) << c.value;
  }
  // A colour interpolating toward 255.9 stores 255 at the end of the segment.
  nGUI::TrackSlot* fade = track<KxVector4>(nGUI::VALUE_VECTOR, "Color", {{0, 3}, {10, 3}},
                                           {KxVector4(0, 0, 0, 0), KxVector4(255.9f, 255.9f, 100, 20)});
  // Halfway through, 127.95 is cut to 127; rounding would give 128.
  jump(fade, 5);
  EXPECT_EQ(mTarget.mColor, KxColor(127, 127, 50, 10));

  // One vector covers a negative fraction, a plain fraction and both overflow directions.
  const KxVector4 v(-2.75f, 3.5f, 1e20f, -1e20f);
  struct Case {
    const char* property;
    bool (*check)(const TrackTarget&);
  };
  // Types with fewer than four parts take the leading ones. For the integer types -2.75 is cut to
  // -2 and the huge values stop at the s32 limits, whereas the float types keep them as they are.
  const Case cases[] = {
      {"Point", [](const TrackTarget& t) { return t.mPoint == KxPoint{-2, 3}; }},
      {"Size", [](const TrackTarget& t) { return t.mSize == KxSize{-2, 3}; }},
      {"Rect", [](const TrackTarget& t) { return t.mRect == KxRect(-2, 3, 0x7FFFFFFF, s32(0x80000000u)); }},
      {"PointF", [](const TrackTarget& t) { return t.mPointF == KxPointF{-2.75f, 3.5f}; }},
      {"SizeF", [](const TrackTarget& t) { return t.mSizeF == KxSizeF{-2.75f, 3.5f}; }},
      {"RectF", [](const TrackTarget& t) { return t.mRectF == KxRectF{-2.75f, 3.5f, 1e20f, -1e20f}; }},
      {"Vector3", [](const TrackTarget& t) { return t.mVector3 == KxVector3(-2.75f, 3.5f, 1e20f); }},
      {"Vector4", [](const TrackTarget& t) { return t.mVector4 == KxVector4(-2.75f, 3.5f, 1e20f, -1e20f); }},
      {"Quaternion", [](const TrackTarget& t) { return t.mQuaternion == KxQuaternion(-2.75f, 3.5f, 1e20f, -1e20f); }},
  };
  for (const Case& c : cases) {
    nGUI::TrackSlot* slot = track<KxVector4>(nGUI::VALUE_VECTOR, c.property, {{0, 0}, {10, 0}}, {v, v});
    ASSERT_TRUE(mBound) << c.property;
    jump(slot, 2);
    EXPECT_TRUE(c.check(mTarget)) << c.property;
  }
  // Component by component, frame offsets included.
  nGUI::TrackSlot* offset = track<KxVector4>(nGUI::VALUE_VECTOR, "Vector4", {{10, 1}, {20, 0}},
                                             {KxVector4(1, 2, 3, 4), KxVector4()});
  // The 2.5 frames since the key are added to each part with the fraction kept, unlike an integer
  // track, which counts whole frames.
  jump(offset, 12.5f);
  EXPECT_EQ(mTarget.mVector4, KxVector4(3.5f, 4.5f, 5.5f, 6.5f));
}

TEST_F(TrackTest, BoolStringAndRawTracksWriteTheFoundKey) {
  nGUI::TrackSlot* b = track<u8>(nGUI::VALUE_BOOL, "Bool", {{0, 3}, {10, 3}}, {0xFE, 0x03});
  // The key at 10 is tried first so that the property is true before the second jump. The false
  // from 0xFE, whose bit 0 is clear, then has to come from a write.
  jump(b, 12);
  EXPECT_TRUE(mTarget.mBool);
  jump(b, 5);  // bit 0 only, no interpolation
  EXPECT_FALSE(mTarget.mBool);

  const char* texts[] = {"first", "second"};
  // The pool holds the two pointers, not the texts, so the texts must outlive the track.
  nGUI::TrackSlot* s = track<const char*>(nGUI::VALUE_STRING, "String", {{0, 0}, {10, 0}}, {texts[0], texts[1]});
  jump(s, 11);
  EXPECT_EQ(mTarget.mString, "second");

  for (u8 type : {u8(7), u8(11), u8(13), u8(14), u8(16), u8(19), u8(20)}) {
    nGUI::TrackSlot* r = track<u32>(type, "U32", {{0, 0}, {10, 0}}, {1, 0xCAFEF00Du});
    ASSERT_TRUE(mBound) << int(type);
    jump(r, 11);
    // These types pass the 32-bit word through unchanged. Clearing the target afterwards makes
    // each type prove its own write.
    EXPECT_EQ(mTarget.mU32, 0xCAFEF00Du) << int(type);
    mTarget.mU32 = 0;
  }
}

TEST_F(TrackTest, PlainFieldsAreWrittenInTheTargetObject) {
  // The property was registered from the temporary instance in SetUp, so a write to the address
  // recorded there would miss mTarget.
  nGUI::TrackSlot* f = track<f32>(nGUI::VALUE_FLOAT, "FloatField", {{0, 3}, {10, 3}}, {0, 10});
  jump(f, 4);
  EXPECT_EQ(mTarget.mFloatField, 4.0f);
  nGUI::TrackSlot* i = track<s32>(nGUI::VALUE_INT, "IntField", {{0, 0}}, {-7});
  jump(i, 0);
  EXPECT_EQ(mTarget.mIntField, -7);
  // Another object of the class gets its own field written.
  TrackTarget other;
  // The track and its binding stay as they are and only the slot's target changes, so one track
  // can drive several objects.
  f->mpTarget = &other;
  jump(f, 6);
  EXPECT_EQ(other.mFloatField, 6.0f);
  EXPECT_EQ(mTarget.mFloatField, 4.0f);
}

TEST_F(TrackTest, BindingChecksTheValueTypeAgainstThePropertyType) {
  struct Case {
    u8 type;
    const char* property;
    bool binds;
  };
  // The match is by type and not by size: a bool value is refused for U8, and an integer or raw
  // value for Float. FloatArray has the right element type and is still refused for being an
  // array. Inline integers belong to initial values, so a track refuses them although the same
  // type binds there.
  const Case cases[] = {
      {nGUI::VALUE_FLOAT, "Float", true},      {nGUI::VALUE_FLOAT, "S32", false},
      {nGUI::VALUE_FLOAT, "String", false},    {nGUI::VALUE_FLOAT, "FloatArray", false},
      {nGUI::VALUE_STRING, "String", true},    {nGUI::VALUE_STRING, "Float", false},
      {nGUI::VALUE_BOOL, "Bool", true},        {nGUI::VALUE_BOOL, "U8", false},
      {nGUI::VALUE_INT, "U8", true},           {nGUI::VALUE_INT, "U32", true},
      {nGUI::VALUE_INT, "Float", false},       {nGUI::VALUE_INT, "Bool", false},
      {7, "S32", true},                        {7, "Float", false},
      {20, "String", false},                   {12, "Event32", true},
      {15, "Event", true},                     {12, "U32", false},
      {nGUI::VALUE_VECTOR, "Color", true},     {nGUI::VALUE_VECTOR, "Matrix", false},
      {nGUI::VALUE_VECTOR, "Float", false},    {nGUI::VALUE_NONE, "Float", false},
      {nGUI::VALUE_INLINE_INT, "S32", false},  {0, "S32", false},
      {21, "U32", false},                      {255, "U32", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.type) << " -> " << c.property);
    // Texts for any track a binding lets through to a wrong setter.
    const char* texts[] = {"a", "b"};
    nGUI::TrackSlot* slot = track<const char*>(c.type, c.property, {{0, 0}, {10, 0}}, {texts[0], texts[1]});
    EXPECT_EQ(mBound, c.binds);
    EXPECT_EQ(slot->mpTrack->mpProperty != nullptr, c.binds);
    // A refused track is still evaluated, by force and past its last key, to show that a null
    // property makes the evaluation do nothing.
    if (!c.binds) {
      mTarget.mWrites = mTarget.mEvents = 0;
      jump(slot, 12);
      EXPECT_EQ(mTarget.mWrites + mTarget.mEvents, 0u);
    }
  }
  // No property of that name: nothing bound.
  nGUI::Track t{};
  // The type is a valid one, so the null property is the sole reason for the refusal.
  t.mType = nGUI::VALUE_FLOAT;
  EXPECT_FALSE(nGUI::bindProperty(&t, nullptr));
}

TEST_F(TrackTest, InitialValuesByValueType) {
  // The records below point into this object, so it has to outlive each applyInitValue call.
  struct Pools {
    s32 word = -5;
    f32 f = 2.5f;
    u8 byte = 0x81;
    KxVector4 v{10.9f, -1, 300, 64};
    u32 raw = 0xDEADBEEFu;
  } pools;
  // Clears the record, sets its type and binds it. Binding needs the type, so the type comes
  // first. A refused binding is not reported here; the record then has no property to write.
  auto make = [&](u8 type, const char* property) {
    nGUI::InitValue value;
    std::memset(&value, 0, sizeof value);
    value.mType = type;
    nGUI::bindProperty(&value, info(property));
    return value;
  };
  nGUI::InitValue v;

  v = make(nGUI::VALUE_INT, "S32"), v.mpValue = &pools.word;
  nGUI::applyInitValue(&mTarget, &v);
  EXPECT_EQ(mTarget.mS32, -5);
  // An inline value sits in the record itself, so no pool is involved; U8 keeps the low byte,
  // 0x34.
  v = make(nGUI::VALUE_INLINE_INT, "U8"), v.mInt = 0x1234;
  nGUI::applyInitValue(&mTarget, &v);
  EXPECT_EQ(mTarget.mU8, 0x34);
  v = make(nGUI::VALUE_FLOAT, "Float"), v.mpValue = &pools.f;
  nGUI::applyInitValue(&mTarget, &v);
  EXPECT_EQ(mTarget.mFloat, 2.5f);
  v = make(nGUI::VALUE_BOOL, "Bool"), v.mpValue = &pools.byte;
  nGUI::applyInitValue(&mTarget, &v);
  EXPECT_TRUE(mTarget.mBool);
  v = make(nGUI::VALUE_INLINE_BOOL, "Bool"), v.mByte = 2;  // non-zero, bit 0 clear
  // The pooled bool has just set this to true, so it is cleared to make the inline write visible.
  // Here any non-zero byte counts, whereas a bool track looks at bit 0.
  mTarget.mBool = false;
  nGUI::applyInitValue(&mTarget, &v);
  EXPECT_TRUE(mTarget.mBool);
  v = make(nGUI::VALUE_VECTOR, "Color"), v.mpValue = &pools.v;
  nGUI::applyInitValue(&mTarget, &v);
  // The same conversion as for tracks: 10.9 is cut to 10, -1 stops at 0 and 300 wraps to 44.
  EXPECT_EQ(mTarget.mColor, KxColor(10, 0, 44, 64));
  v = make(nGUI::VALUE_STRING, "String"), v.mpString = "caption";
  nGUI::applyInitValue(&mTarget, &v);
  EXPECT_EQ(mTarget.mString, "caption");
  v.mpString = nullptr;  // an empty text gives the empty string
  nGUI::applyInitValue(&mTarget, &v);
  EXPECT_EQ(mTarget.mString, "");
  v = make(9, "U32"), v.mpValue = &pools.raw;
  nGUI::applyInitValue(&mTarget, &v);
  EXPECT_EQ(mTarget.mU32, 0xDEADBEEFu);

  // Event and none types, and mismatches, write nothing.
  mTarget.mWrites = mTarget.mEvents = 0;
  for (auto [type, property] : {std::pair<u8, const char*>{12, "Event32"}, {15, "Event"}, {5, "Float"},
                                {nGUI::VALUE_FLOAT, "S32"}, {nGUI::VALUE_STRING, "Float"}}) {
    // The value pointer is valid in each case, so what prevents the write has to be the type and
    // not a missing value.
    v = make(type, property), v.mpValue = &pools.word;
    nGUI::applyInitValue(&mTarget, &v);
  }
  EXPECT_EQ(mTarget.mWrites + mTarget.mEvents, 0u);
}
