#pragma once
// Registered classes for object-file tests: one field of every type that has
// a file form, arrays, embedded and referenced objects, accessor entries and
// entries the files leave out; and a custom type whose handler names its two
// texts "rtype" and "path", as the XML form expects of custom values.
#include <atomic>

#include "engine/core/KxArray.h"
#include "engine/core/KxDtiSelecter.h"
#include "engine/core/KxPropertyList.h"

// Counts live instances of the test classes, so tests can see that a refused
// file leaves nothing behind.
struct KxSerialCounter {
  static std::atomic<s32> sLive;
};

// Eight bytes served by the custom handler "kxtest-serialpair" as two numbers.
struct KxSerialPair {
  u32 a = 0;
  u32 b = 0;
  bool operator==(const KxSerialPair&) const = default;
};
// The custom type code of "kxtest-serialpair" (128 when it got the first slot).
u16 kxSerialPairType();

class SerialLeaf : public KxObject {
  KX_DECLARE_DTI(SerialLeaf)
 public:
  SerialLeaf() { ++KxSerialCounter::sLive; }
  ~SerialLeaf() override { --KxSerialCounter::sLive; }
  void registerProperties(KxPropertyList* list) override;

  u8 mByte = 0;
  KxString mName;
};

class SerialDerivedLeaf : public SerialLeaf {
  KX_DECLARE_DTI(SerialDerivedLeaf)
 public:
  void registerProperties(KxPropertyList* list) override;
  s32 mExtra = 0;
};

// One field of each type with a file form, and the rest of the object kinds.
class SerialAll : public KxObject {
  KX_DECLARE_DTI(SerialAll)
 public:
  SerialAll();
  ~SerialAll() override;
  void registerProperties(KxPropertyList* list) override;
  // Distinct values in every field (for `seed` 1 and up); objects too.
  void fill(u32 seed);
  void onEvent() {}

  bool mBool = false;
  u8 mU8 = 0;
  u16 mU16 = 0;
  u32 mU32 = 0;
  u64 mU64 = 0;
  s8 mS8 = 0;
  s16 mS16 = 0;
  s32 mS32 = 0;
  s64 mS64 = 0;
  f32 mF32 = 0;
  f64 mF64 = 0;
  KxString mString;
  KxColor mColor;
  KxPoint mPoint;
  KxSize mSize;
  KxRect mRect;
  KxMatrix mMatrix44;
  KxVector3 mVector3;
  KxVector4 mVector4;
  KxQuaternion mQuaternion;
  KxTime mTime;
  KxFloat2 mFloat2;
  KxFloat3 mFloat3;
  KxFloat4 mFloat4;
  KxEaseCurve mEaseCurve;
  KxLine mLine;
  KxLineSegment mLineSegment;
  KxRay mRay;
  KxPlane mPlane;
  KxSphere mSphere;
  KxCapsule mCapsule;
  KxAABB mAABB;
  KxOBB mOBB;
  KxCylinder mCylinder;
  KxTriangle mTriangle;
  KxCone mCone;
  KxTorus mTorus;
  KxEllipsoid mEllipsoid;
  KxRange mRange;
  KxRangeF mRangeF;
  KxRangeU16 mRangeU16;
  KxHermiteCurve mHermite;
  KxLineSegment4 mLineSegment4;
  KxAABB4 mAABB4;
  KxOscillator mOscillator;
  KxVariable mVariable;
  KxVector2 mVector2;
  KxMatrix33 mMatrix33;
  KxRect3DXZ mRect3DXZ;
  KxRect3D mRect3D;
  KxRect3DCollision mRect3DCollision;
  KxPlaneXZ mPlaneXZ;
  KxRayY mRayY;
  KxPointF mPointF;
  KxSizeF mSizeF;
  KxRectF mRectF;
  KxSerialPair mPair;           // custom "kxtest-serialpair"
  KxProperty mEntry;            // "property": an entry of the root
  KxPropertyList* mpEntries;    // "propertylist"

  u32 mU32Array[4] = {};
  KxString mStrings[3];
  SerialLeaf mEmbedded;         // "class"
  KxObject* mpChild = nullptr;  // owned
  KxObject* mpShared = nullptr;      // owned; also held by mpSharedAgain
  KxObject* mpSharedAgain = nullptr;
  KxObject* mpBack = nullptr;   // a reference (0x0010) back to the root
  KxArray* mpList;              // owned; an owning array of leaves
  KxDtiSelecter mSelecter;      // stores a class by name
  const char* mpText = "fixed";  // cstring: a pointer the files never replace

  u32 mNotSaved = 0;   // 0x0002
  u32 mNotInFile = 0;  // 0x2000
  u32 mConfig = 0;     // 0x0100
  u32 mConfigAlso = 0; // 0x0500
};

// Accessor entries of the kinds the reader sets through member functions.
class SerialAccessors : public KxObject {
  KX_DECLARE_DTI(SerialAccessors)
 public:
  SerialAccessors() { ++KxSerialCounter::sLive; }
  ~SerialAccessors() override;
  void registerProperties(KxPropertyList* list) override;
  void fill(u32 seed);

  bool getBool() const { return mBool; }
  void setBool(bool v) { mBool = v; }
  u32 getU32() const { return mU32; }
  void setU32(u32 v) { mU32 = v; }
  const char* getText() const { return mText.c_str(); }
  void setText(const KxString& v) { mText = v; }
  KxVector3 getVector3() const { return mVector3; }
  void setVector3(const KxVector3& v) { mVector3 = v; }
  KxMatrix getMatrix33() const;
  void setMatrix33(const KxMatrix& v);
  KxOscillator getOscillator() const { return mOscillator; }
  void setOscillator(const KxOscillator& v) { mOscillator = v; }
  KxTime getTime() const { return mTime; }
  void setTime(const KxTime& v) { mTime = v; }
  KxObject* getChild() const { return mpChild; }
  void setChild(KxObject* v) {
    if (v != mpChild) delete mpChild;
    mpChild = v;
  }
  // An array of at most 8 values behind accessors.
  f32 getValue(u32 i) const { return i < mCount ? mValues[i] : 0; }
  u32 getValueCount() const { return mCount; }
  void setValue(f32 v, u32 i) {
    if (i < mCount) mValues[i] = v;
  }
  void resizeValues(u32 n) { mCount = n < 8 ? n : 8; }

  bool mBool = false;
  u32 mU32 = 0;
  KxString mText;
  KxVector3 mVector3;
  KxMatrix33 mMatrix33;
  KxOscillator mOscillator;
  KxTime mTime;
  KxObject* mpChild = nullptr;
  f32 mValues[8] = {};
  u32 mCount = 0;
};

// A chain of objects, one inside the next.
class SerialChain : public KxObject {
  KX_DECLARE_DTI(SerialChain)
 public:
  SerialChain() { ++KxSerialCounter::sLive; }
  ~SerialChain() override;
  void registerProperties(KxPropertyList* list) override;
  u32 mValue = 0;
  KxObject* mpNext = nullptr;  // owned
};

// Object fields of a declared class: a file may put there only objects of
// that class or of a class derived from it. Owns what its fields hold.
class SerialTyped : public KxObject {
  KX_DECLARE_DTI(SerialTyped)
 public:
  SerialTyped() { ++KxSerialCounter::sLive; }
  ~SerialTyped() override;
  void registerProperties(KxPropertyList* list) override;
  u32 mValue = 0;
  KxObject* mpAny = nullptr;
  SerialLeaf* mpLeaf = nullptr;
  SerialLeaf* mpLeaves[2] = {};
};

// SerialTyped's entries holding objects of any class: written under
// SerialTyped's record, it makes the files that class must refuse.
class SerialUntyped : public KxObject {
  KX_DECLARE_DTI(SerialUntyped)
 public:
  ~SerialUntyped() override;
  void registerProperties(KxPropertyList* list) override;
  u32 mValue = 0;
  KxObject* mpAny = nullptr;
  KxObject* mpLeaf = nullptr;
  KxObject* mpLeaves[2] = {};
};
