/*
 * Supplies objects whose members span many property types, together with the means to list, fill
 * and free them, so that saved and reloaded state can be compared. registerProperties hands a
 * property list the address or the accessors of each member it lists; fill computes member values
 * from a seed, so equal seeds give equal plain values. The two-number pair needs a custom handler,
 * which is registered during static initialisation, before a list can name its type. Ownership
 * matters as much as values: some fields share an object or point back at their holder, and the
 * destructors must free each owned object once while several of them lower a shared live count.
 */
#include "tests/support/KxSerialTestObjects.h"

#include <cstdio>
#include <cstdlib>

// Raised in SerialAll's constructor and lowered in several destructors below, so a count that
// returns to its earlier value shows that the counted objects were freed. It is atomic, so objects
// may come and go on different threads.
std::atomic<s32> KxSerialCounter::sLive{0};

namespace {

// Turns a KxSerialPair into two name and value texts and back. The names used in read and write
// must stay the same, since write finds its number by name and not by position.
class PairHandler : public KxCustomPropertyHandler {
 public:
  // SerialAll::registerProperties passes this same text to initCustom; the two spellings must
  // change together.
  const char* getTypeName() const override { return "kxtest-serialpair"; }
  // The returned pairs point into mA and mB, so they hold good only until the next read through
  // this handler: a caller that wants to keep them must copy the text. With room for fewer than
  // two pairs, or no element, it answers 0 and leaves the output untouched.
  u32 read(KxProperty* p, KxPropertyTextPair* pairs, u32 capacity) override {
    const KxSerialPair* v = static_cast<const KxSerialPair*>(p->getElementAddress());
    if (capacity < 2 || !v) return 0;
    std::snprintf(mA, sizeof mA, "%u", v->a);
    std::snprintf(mB, sizeof mB, "%u", v->b);
    pairs[0] = {"rtype", mA};
    pairs[1] = {"path", mB};
    return 2;
  }
  // Accepts the pairs in any order and skips unknown names and null entries. A number whose name
  // is absent keeps its old value, so a partial record changes half of the pair. Text that does
  // not start with a number reads as 0.
  void write(KxProperty* p, const KxPropertyTextPair* pairs, u32 count) override {
    auto* v = static_cast<KxSerialPair*>(p->getElementAddress());
    if (!v) return;
    for (u32 i = 0; i < count; ++i) {
      if (!pairs[i].name || !pairs[i].value) continue;
      if (!std::strcmp(pairs[i].name, "rtype")) v->a = u32(std::strtoul(pairs[i].value, nullptr, 10));
      if (!std::strcmp(pairs[i].name, "path")) v->b = u32(std::strtoul(pairs[i].value, nullptr, 10));
    }
  }

 private:
  // The largest u32, 4294967295, takes ten digits and a terminator, so 16 bytes hold any value
  // read prints.
  char mA[16] = {};
  char mB[16] = {};
};

// Stands before the registration below because statics of one source file are initialised in order
// of definition; the handler must exist when its address is handed over.
PairHandler sPairHandler;
// At start-up, so that the handler holds slot 0 (type 128) as the XML form expects.
const bool sPairRegistered = KxProperty::registerCustomHandler(&sPairHandler);

}  // namespace

// Searches the custom types for the one whose handler is sPairHandler, so callers need not assume
// a slot. If the handler is not found, the answer is KX_PROP_CUSTOM, which is also the first valid
// type: the result alone does not prove that registration worked.
u16 kxSerialPairType() {
  for (u16 t = KX_PROP_CUSTOM; t <= KX_PROP_CUSTOM_LAST; ++t)
    if (KxProperty::getCustomHandler(t) == &sPairHandler) return t;
  return KX_PROP_CUSTOM;
}

KX_DEFINE_DTI(SerialLeaf, KxObject, 0);
// Names SerialLeaf as its base, which must match the C++ inheritance that registerProperties
// relies on.
KX_DEFINE_DTI(SerialDerivedLeaf, SerialLeaf, 0);
KX_DEFINE_DTI(SerialAll, KxObject, 0);
KX_DEFINE_DTI(SerialAccessors, KxObject, 0);
KX_DEFINE_DTI(SerialChain, KxObject, 0);

void SerialLeaf::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_U8>("mByte", this, &mByte);
  list->addField<KX_PROP_STRING>("mName", this, &mName);
}

// The base call comes first, so the inherited mByte and mName precede mExtra in the list.
void SerialDerivedLeaf::registerProperties(KxPropertyList* list) {
  SerialLeaf::registerProperties(list);
  list->addField<KX_PROP_S32>("mExtra", this, &mExtra);
}

// The list and the array exist from the start because registerProperties passes mpEntries itself,
// and fill uses both without a null check.
SerialAll::SerialAll() : mEntry(), mpEntries(new KxPropertyList), mpList(new KxArray) {
  ++KxSerialCounter::sLive;
  // The destructor deletes the array but not the leaves fill pushes into it, so freeing them rests
  // on this setting.
  mpList->setAutoDelete(true);
}

// mpSharedAgain and mpBack are left alone: after fill the first repeats mpShared and the second is
// this very object. The comparison keeps an object held by both mpChild and mpShared from being
// deleted twice.
SerialAll::~SerialAll() {
  --KxSerialCounter::sLive;
  delete mpChild;
  if (mpShared != mpChild) delete mpShared;
  delete mpList;
  delete mpEntries;
}

// The list receives addresses inside this object, so its entries are of use only while the object
// lives. A new member needs an entry here and a value in fill, or a comparison of filled objects
// will not exercise it.
void SerialAll::registerProperties(KxPropertyList* l) {
  l->addField<KX_PROP_BOOL>("mBool", this, &mBool);
  l->addField<KX_PROP_U8>("mU8", this, &mU8);
  l->addField<KX_PROP_U16>("mU16", this, &mU16);
  l->addField<KX_PROP_U32>("mU32", this, &mU32);
  l->addField<KX_PROP_U64>("mU64", this, &mU64);
  l->addField<KX_PROP_S8>("mS8", this, &mS8);
  l->addField<KX_PROP_S16>("mS16", this, &mS16);
  l->addField<KX_PROP_S32>("mS32", this, &mS32);
  l->addField<KX_PROP_S64>("mS64", this, &mS64);
  l->addField<KX_PROP_F32>("mF32", this, &mF32);
  l->addField<KX_PROP_F64>("mF64", this, &mF64);
  l->addField<KX_PROP_STRING>("mString", this, &mString);
  l->addField<KX_PROP_COLOR>("mColor", this, &mColor);
  l->addField<KX_PROP_POINT>("mPoint", this, &mPoint);
  l->addField<KX_PROP_SIZE>("mSize", this, &mSize);
  l->addField<KX_PROP_RECT>("mRect", this, &mRect);
  l->addField<KX_PROP_MATRIX44>("mMatrix44", this, &mMatrix44);
  l->addField<KX_PROP_VECTOR3>("mVector3", this, &mVector3);
  l->addField<KX_PROP_VECTOR4>("mVector4", this, &mVector4);
  l->addField<KX_PROP_QUATERNION>("mQuaternion", this, &mQuaternion);
  l->addField<KX_PROP_TIME>("mTime", this, &mTime);
  l->addField<KX_PROP_FLOAT2>("mFloat2", this, &mFloat2);
  l->addField<KX_PROP_FLOAT3>("mFloat3", this, &mFloat3);
  l->addField<KX_PROP_FLOAT4>("mFloat4", this, &mFloat4);
  l->addField<KX_PROP_EASECURVE>("mEaseCurve", this, &mEaseCurve);
  l->addField<KX_PROP_LINE>("mLine", this, &mLine);
  l->addField<KX_PROP_LINESEGMENT>("mLineSegment", this, &mLineSegment);
  l->addField<KX_PROP_RAY>("mRay", this, &mRay);
  l->addField<KX_PROP_PLANE>("mPlane", this, &mPlane);
  l->addField<KX_PROP_SPHERE>("mSphere", this, &mSphere);
  l->addField<KX_PROP_CAPSULE>("mCapsule", this, &mCapsule);
  l->addField<KX_PROP_AABB>("mAABB", this, &mAABB);
  l->addField<KX_PROP_OBB>("mOBB", this, &mOBB);
  l->addField<KX_PROP_CYLINDER>("mCylinder", this, &mCylinder);
  l->addField<KX_PROP_TRIANGLE>("mTriangle", this, &mTriangle);
  l->addField<KX_PROP_CONE>("mCone", this, &mCone);
  l->addField<KX_PROP_TORUS>("mTorus", this, &mTorus);
  l->addField<KX_PROP_ELLIPSOID>("mEllipsoid", this, &mEllipsoid);
  l->addField<KX_PROP_RANGE>("mRange", this, &mRange);
  l->addField<KX_PROP_RANGEF>("mRangeF", this, &mRangeF);
  l->addField<KX_PROP_RANGEU16>("mRangeU16", this, &mRangeU16);
  l->addField<KX_PROP_HERMITECURVE>("mHermite", this, &mHermite);
  l->addField<KX_PROP_LINESEGMENT4>("mLineSegment4", this, &mLineSegment4);
  l->addField<KX_PROP_AABB4>("mAABB4", this, &mAABB4);
  l->addField<KX_PROP_OSCILLATOR>("mOscillator", this, &mOscillator);
  l->addField<KX_PROP_VARIABLE>("mVariable", this, &mVariable);
  l->addField<KX_PROP_VECTOR2>("mVector2", this, &mVector2);
  l->addField<KX_PROP_MATRIX33>("mMatrix33", this, &mMatrix33);
  l->addField<KX_PROP_RECT3D_XZ>("mRect3DXZ", this, &mRect3DXZ);
  l->addField<KX_PROP_RECT3D>("mRect3D", this, &mRect3D);
  l->addField<KX_PROP_RECT3D_COLLISION>("mRect3DCollision", this, &mRect3DCollision);
  l->addField<KX_PROP_PLANE_XZ>("mPlaneXZ", this, &mPlaneXZ);
  l->addField<KX_PROP_RAY_Y>("mRayY", this, &mRayY);
  l->addField<KX_PROP_POINTF>("mPointF", this, &mPointF);
  l->addField<KX_PROP_SIZEF>("mSizeF", this, &mSizeF);
  l->addField<KX_PROP_RECTF>("mRectF", this, &mRectF);
  // A custom type has no compile-time tag to pass to addField, so the entry is made by hand and
  // bound to its handler by type name. A list that gives no new property simply goes without
  // mPair.
  if (KxProperty* p = l->newProperty()) p->initCustom("mPair", this, &mPair, "kxtest-serialpair", 0, 0);
  l->addField<KX_PROP_PROPERTY>("mEntry", this, &mEntry);
  // Passes the pointer's value, not the address of the member as the fields around it do.
  // Replacing mpEntries after registration would leave the entry on the old list; fill therefore
  // clears and refills the same one.
  l->addRaw("mpEntries", KX_PROP_PROPERTYLIST, this, mpEntries, 0, 0);
  l->addArray<KX_PROP_U32>("mU32Array", this, mU32Array, 4);
  l->addArray<KX_PROP_STRING>("mStrings", this, mStrings, 3);
  l->addField<KX_PROP_CLASS>("mEmbedded", this, &mEmbedded);
  l->addField<KX_PROP_CLASSREF>("mpChild", this, &mpChild);
  l->addField<KX_PROP_CLASSREF>("mpShared", this, &mpShared);
  l->addField<KX_PROP_CLASSREF>("mpSharedAgain", this, &mpSharedAgain);
  // After fill this points at the object that holds it, a cycle. The reference flag sets it apart
  // from the other class references here.
  l->addField<KX_PROP_CLASSREF>("mpBack", this, &mpBack, KX_PROP_REFERENCE);
  l->addField<KX_PROP_CLASSREF>("mpList", this, &mpList);
  l->addField<KX_PROP_CLASS>("mSelecter", this, &mSelecter);
  l->addField<KX_PROP_CSTRING>("mpText", this, &mpText);
  l->addEvent("Event", this, &SerialAll::onEvent);
  // These last four fields differ in their flags alone. fill gives them 11, 12, 13 and 14, so a
  // value that turns up in the wrong output can be traced to its field.
  l->addField<KX_PROP_U32>("mNotSaved", this, &mNotSaved, KX_PROP_NO_SAVE);
  l->addField<KX_PROP_U32>("mNotInFile", this, &mNotInFile, KX_PROP_NO_FILE);
  l->addField<KX_PROP_U32>("mConfig", this, &mConfig, KX_PROP_CONFIG);
  l->addField<KX_PROP_U32>("mConfigAlso", this, &mConfigAlso, KX_PROP_CONFIG | KX_PROP_CONFIG_ALSO);
}

// Small seeds keep the narrow fields from wrapping: mU8 holds 255 at seed 55 and wraps to 0 at 56,
// while mS8 reaches -128 at seed 28 and wraps at 29.
void SerialAll::fill(u32 seed) {
  const f32 s = f32(seed);
  mBool = true;
  mU8 = u8(200 + seed);
  mU16 = u16(60000 + seed);
  // Above the largest s32, so a path that passes the value through a signed 32-bit number shows
  // up. mU64 does the same for 64 bits.
  mU32 = 4000000000u + seed;
  mU64 = 0xfedcba9876543210ull + seed;
  mS8 = s8(-100 - s32(seed));
  mS16 = s16(-30000 - s32(seed));
  mS32 = -2000000000 - s32(seed);
  mS64 = -0x123456789abcdefll - seed;
  mF32 = s + 0.5f;
  mF64 = s + 0.125;
  // Holds markup characters, quotes and a tab, which a text form such as XML has to escape to give
  // the same string back.
  mString = "a<b & \"c\"\tend";
  mColor = KxColor(u8(seed), 20, 30, 255);
  mPoint = {s32(seed), -7};
  mSize = {640, 480 + s32(seed)};
  mRect = KxRect(-1, -2, 3, s32(seed));
  // Each element differs, so swapped rows and columns are noticed: with seed 2, m[1][2] is 2 + 6 *
  // 0.25 = 3.5 and m[2][1] is 2 + 9 * 0.25 = 4.25.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) mMatrix44.m[i][j] = s + f32(i * 4 + j) * 0.25f;
  mVector3 = KxVector3(s, 2.5f, -3.25f);
  mVector4 = KxVector4(s, 1.5f, 2.5f, 3.5f);
  mQuaternion = KxQuaternion(0.5f, 0.5f, 0.5f, s);
  // The remainder keeps the seconds between 30 and 49 for any seed; seed 25 gives 35.
  mTime = KxTime(2020, 1, 15, 10, 20, 30 + s32(seed % 20));
  mFloat2 = {{s, 0.75f}};
  mFloat3 = {{s, 1.25f, 2.25f}};
  mFloat4 = {{s, 1.75f, 2.75f, 3.75f}};
  mEaseCurve = {0.25f, s};
  mLine = {KxVector3(s, 1, 2), KxVector3(0, 0, 1)};
  mLineSegment = {KxVector3(s, 1, 2), KxVector3(3, 4, 5)};
  mRay = {KxVector3(1, s, 2), KxVector3(0, 1, 0)};
  mPlane = {0, 1, 0, -s};
  mSphere = {1, 2, 3, s};
  mCapsule = {KxVector3(1, 2, 3), KxVector3(4, 5, 6), s};
  mAABB = {KxVector3(-1, -2, -3), KxVector3(s, 2, 3)};
  mOBB.coord = KxMatrix::IDENTITY;
  mOBB.coord.m[3][0] = s;
  mOBB.extent = KxVector3(1, 2, 3);
  mCylinder = {KxVector3(0, 0, 0), KxVector3(0, s, 0), 0.5f};
  mTriangle = {KxVector3(0, 0, 0), KxVector3(1, 0, 0), KxVector3(0, s, 0)};
  mCone = {1, 2, 3, 0.5f, 4, 5, 6, s};
  mTorus = {1, 2, 3, 4.5f, 0, 1, 0, s};
  mEllipsoid = {KxVector3(1, 2, 3), KxVector3(s, 5, 6)};
  mRange = {s32(seed), 10};
  mRangeF = {s, 2.5f};
  mRangeU16 = {u16(seed), 500};
  for (int i = 0; i < 8; ++i) mHermite.x[i] = f32(i) * 0.125f, mHermite.y[i] = s + f32(i) * 0.25f;
  for (int i = 0; i < 6; ++i) {
    mLineSegment4.row[i] = KxVector4(f32(i), s, f32(i) + 0.5f, -f32(i));
    mAABB4.row[i] = KxVector4(-f32(i), f32(i), s, 0.25f);
  }
  // Made as the XML form rebuilds an oscillator, so both forms give the same record.
  mOscillator = KxOscillator();
  mOscillator.mBase = mOscillator.mValue = s + 0.5f;
  mOscillator.mAmplitude = 2.25f;
  mOscillator.mOffset = 0;
  mOscillator.mPeriod = 60;
  mOscillator.mSpeed = 0.5f;
  mOscillator.mTime = 0;
  mOscillator.setWave(KxOscillator::SINE);
  mOscillator.mEnable = 1;
  mOscillator.mEnvTime = 3.75f;
  mVariable.kind = 2;
  const f32 vf = s + 0.25f;
  // Copies the float's bit pattern, where an assignment to an integer would convert the number:
  // seed 1 stores 1.25 as 0x3FA00000.
  std::memcpy(&mVariable.bits, &vf, 4);
  mVector2 = KxVector2(s, -1.5f);
  mMatrix33.row[0] = KxVector3(1.5f, 2.5f, 0);
  mMatrix33.row[1] = KxVector3(3.5f, 4.5f, 0);
  mMatrix33.row[2] = KxVector3(5, s, 1);
  const f32 corners[4][2] = {{-1, -1}, {-1, 5}, {3, -1}, {3, 5}};
  std::memcpy(mRect3DXZ.corner, corners, sizeof corners);
  mRect3DXZ.y = s;
  mRect3D = {0, 0, 1, 4, 1, 2, s, 6};
  mRect3DCollision.set(KxVector3(0, 1, 0), KxVector3(1, s, 3), 4, 6);
  mPlaneXZ = {s};
  mRayY = {1, 2, 3, -s};
  mPointF = {s, 0.5f};
  mSizeF = {s, 100.25f};
  mRectF = {0.5f, 1.5f, s, 3.5f};
  mPair = {seed, seed * 7};
  {
    // A temporary list is built to obtain a real property record for mU32. Both mEntry and
    // mpEntries take copies before the list goes out of scope, and the copies still refer to this
    // object's mU32.
    KxPropertyList list;
    registerProperties(&list);
    if (KxProperty* p = list.findProperty(KX_PROP_U32, "mU32")) {
      mEntry = *p;
      mpEntries->clear();
      mpEntries->copyProperty(p, nullptr);
    }
  }
  for (u32 i = 0; i < 4; ++i) mU32Array[i] = seed * 10 + i;
  mStrings[0] = "first";
  // An empty string between two filled ones shows whether an array keeps its positions when an
  // element has no text.
  mStrings[1] = KxString();
  mStrings[2] = "third";
  mEmbedded.mByte = u8(seed + 1);
  mEmbedded.mName = "embedded";

  auto* child = new SerialDerivedLeaf;
  child->mByte = 9;
  child->mName = "child";
  child->mExtra = -s32(seed);
  delete mpChild;
  mpChild = child;
  auto* shared = new SerialLeaf;
  shared->mByte = 42;
  shared->mName = "shared";
  if (mpShared != mpChild) delete mpShared;
  // Two fields hold one object, so a reload can be checked for giving one shared leaf and not two
  // equal ones.
  mpShared = mpSharedAgain = shared;
  mpBack = this;
  // Clearing first lets fill run again on the same object and end with three leaves, not six.
  mpList->deleteAll();
  for (u32 i = 0; i < 3; ++i) {
    auto* leaf = new SerialLeaf;
    leaf->mByte = u8(i);
    leaf->mName = i == 1 ? "" : "leaf";
    mpList->push(leaf);
  }
  mSelecter.select(&SerialLeaf::DTI);
  mNotSaved = 11;
  mNotInFile = 12;
  mConfig = 13;
  mConfigAlso = 14;
}

SerialAccessors::~SerialAccessors() {
  --KxSerialCounter::sLive;
  delete mpChild;
}

// Spreads the 3x3 form over a 4x4 matrix: the first two rows stay, and the third moves to the last
// row as the translation. With fill(5) its (5, 6, 1) becomes m[3][0] = 5 and m[3][1] = 6.
KxMatrix SerialAccessors::getMatrix33() const {
  const KxMatrix33& m = mMatrix33;
  return KxMatrix(m.row[0].x, m.row[0].y, 0, 0, m.row[1].x, m.row[1].y, 0, 0, 0, 0, 1, 0, m.row[2].x, m.row[2].y,
                  0, 1);
}

// The inverse of getMatrix33. The third column is written as 0, 0, 1 and not read from the input,
// so only matrices with that column survive a round trip; fill uses such a one.
void SerialAccessors::setMatrix33(const KxMatrix& v) {
  mMatrix33.row[0] = KxVector3(v.m[0][0], v.m[0][1], 0);
  mMatrix33.row[1] = KxVector3(v.m[1][0], v.m[1][1], 0);
  mMatrix33.row[2] = KxVector3(v.m[3][0], v.m[3][1], 1);
}

void SerialAccessors::registerProperties(KxPropertyList* l) {
  l->addAccessor<KX_PROP_BOOL>("Bool", this, &SerialAccessors::getBool, &SerialAccessors::setBool);
  l->addAccessor<KX_PROP_U32>("U32", this, &SerialAccessors::getU32, &SerialAccessors::setU32);
  l->addAccessor<KX_PROP_STRING>("Text", this, &SerialAccessors::getText, &SerialAccessors::setText);
  l->addAccessor<KX_PROP_VECTOR3>("Vector3", this, &SerialAccessors::getVector3, &SerialAccessors::setVector3);
  l->addAccessor<KX_PROP_MATRIX33>("Matrix33", this, &SerialAccessors::getMatrix33, &SerialAccessors::setMatrix33);
  l->addAccessor<KX_PROP_OSCILLATOR>("Oscillator", this, &SerialAccessors::getOscillator,
                                     &SerialAccessors::setOscillator);
  l->addAccessor<KX_PROP_TIME>("Time", this, &SerialAccessors::getTime, &SerialAccessors::setTime);
  l->addAccessor<KX_PROP_CLASSREF>("Child", this, &SerialAccessors::getChild, &SerialAccessors::setChild);
  // An array behind accessors has no address to measure, so the list also gets a count getter and
  // a resize call, which lets a reader set the length before the elements.
  l->addArrayAccessor<KX_PROP_F32>("Values", this, &SerialAccessors::getValue, &SerialAccessors::getValueCount,
                                   &SerialAccessors::setValue, &SerialAccessors::resizeValues);
}

void SerialAccessors::fill(u32 seed) {
  const f32 s = f32(seed);
  mBool = true;
  mU32 = 77 + seed;
  mText = "accessor text";
  mVector3 = KxVector3(s, 2, 3);
  mMatrix33.row[0] = KxVector3(1, 2, 0);
  mMatrix33.row[1] = KxVector3(3, 4, 0);
  mMatrix33.row[2] = KxVector3(s, 6, 1);
  mOscillator = KxOscillator();
  mOscillator.mBase = mOscillator.mValue = s;
  mOscillator.mOffset = 0;
  mOscillator.mPeriod = 60;
  mOscillator.mSpeed = 1.5f;
  mOscillator.mTime = 0;
  mOscillator.setWave(KxOscillator::TRIANGLE);
  mTime = KxTime(2021, 2, 3, 4, 5, 6);
  auto* leaf = new SerialLeaf;
  leaf->mByte = u8(seed);
  leaf->mName = "accessor child";
  setChild(leaf);
  // Sets the count and elements directly, without the accessors; seed 2 gives 2, 2.5 and 3.
  mCount = 3;
  for (u32 i = 0; i < 3; ++i) mValues[i] = s + f32(i) * 0.5f;
}

// Each link owns the next, so deleting the head frees the chain by recursion, one nested
// destructor call per link. The chain must end in null and not loop back.
SerialChain::~SerialChain() {
  --KxSerialCounter::sLive;
  delete mpNext;
}

void SerialChain::registerProperties(KxPropertyList* l) {
  l->addField<KX_PROP_U32>("mValue", this, &mValue);
  l->addField<KX_PROP_CLASSREF>("mpNext", this, &mpNext);
}

KX_DEFINE_DTI(SerialTyped, KxObject, 0);
KX_DEFINE_DTI(SerialUntyped, KxObject, 0);

namespace {
// Deletes each object once, however many of the fields hold it.
void deleteDistinct(KxObject* const* objects, u32 n) {
  for (u32 i = 0; i < n; ++i) {
    bool seen = false;
    // Compares addresses with the earlier slots only, so the first holder deletes and later ones
    // skip: for A, B, A, null, the second A is passed over. Deleting a null slot does nothing.
    for (u32 k = 0; k < i; ++k) seen = seen || objects[k] == objects[i];
    if (!seen) delete objects[i];
  }
}
}  // namespace

SerialTyped::~SerialTyped() {
  --KxSerialCounter::sLive;
  // Copied as base pointers so that fields of different declared types can be compared. A further
  // owning field must be added here and the count passed below raised.
  KxObject* const held[] = {mpAny, mpLeaf, mpLeaves[0], mpLeaves[1]};
  deleteDistinct(held, 4);
}

void SerialTyped::registerProperties(KxPropertyList* l) {
  l->addField<KX_PROP_U32>("mValue", this, &mValue);
  l->addField<KX_PROP_CLASSREF>("mpAny", this, &mpAny);
  l->addField<KX_PROP_CLASSREF>("mpLeaf", this, &mpLeaf);
  l->addArray<KX_PROP_CLASSREF>("mpLeaves", this, mpLeaves, 2);
}

SerialUntyped::~SerialUntyped() {
  KxObject* const held[] = {mpAny, mpLeaf, mpLeaves[0], mpLeaves[1]};
  deleteDistinct(held, 4);
}

// Lists the same names and property types in the same order as SerialTyped; a change to one list
// belongs in the other as long as the two are to be compared.
void SerialUntyped::registerProperties(KxPropertyList* l) {
  l->addField<KX_PROP_U32>("mValue", this, &mValue);
  l->addField<KX_PROP_CLASSREF>("mpAny", this, &mpAny);
  l->addField<KX_PROP_CLASSREF>("mpLeaf", this, &mpLeaf);
  l->addArray<KX_PROP_CLASSREF>("mpLeaves", this, mpLeaves, 2);
}
