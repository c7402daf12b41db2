// The zone shape base: its registration, property list, record header,
// the empty shape's answers and the matrices of the Euler and quaternion forms.
#include "engine/collision/ShapeInfoBase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/collision/ShapeInfoArea.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/geometry/KxGeometry.h"

namespace {

using nZone::ShapeInfoArea;
using nZone::ShapeInfoBase;

// Returns exactly the bytes writeBinary produced. The writer sits in an inner block, so it is
// destroyed before the buffer is read and can hold nothing back. The length comes from the stream
// position, because a record may contain zero bytes that would end a C string early.
std::string recordOf(ShapeInfoBase& shape) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  {
    KxStreamWriter w(&out);
    shape.writeBinary(&w);
  }
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

// The stream takes a writable pointer, so the bytes are copied first. The copy is declared before
// the stream and the reader and therefore outlives both.
bool readRecord(ShapeInfoBase& shape, const std::string& bytes) {
  std::string copy = bytes;
  KxMemoryStream in(copy.data(), u32(copy.size()), KxMemoryStream::READABLE);
  KxStreamReader r(&in);
  return shape.readBinary(&r);
}

// Builds the expected header by hand from the ShapeRecord offsets, with the decay in the host's
// own float layout, so the writer and the reader are each checked against something other than one
// another.
std::string baseRecord(f32 decay, u8 flag) {
  std::string b(nZone::ShapeRecord::SIZE, '\0');
  std::memcpy(b.data() + nZone::ShapeRecord::DECAY, &decay, 4);
  b[nZone::ShapeRecord::NATIVE_FLAG] = char(flag);
  return b;
}

// With the default tolerance of 0 each component must compare equal; a NaN on either side fails.
void expectVec(const KxVector3& got, const KxVector3& want, f32 tol = 0) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// ---- registration ----

TEST(ZoneShapeRegistry, ShapesAreListedUnderTheBaseInTheirOrder) {
  // An assertion rather than an expectation, because the walk over the children below dereferences
  // this pointer.
  const KxDTI* base = KxDTI::findByName("nZone::ShapeInfoBase");
  ASSERT_EQ(base, &ShapeInfoBase::DTI);
  EXPECT_EQ(base->getParent(), &KxObject::DTI);
  const char* const order[] = {"nZone::ShapeInfoArea",     "nZone::ShapeInfoAABB",  "nZone::ShapeInfoOBB",
                               "nZone::ShapeInfoSphere",   "nZone::ShapeInfoCapsule", "nZone::ShapeInfoCylinder",
                               "nZone::ShapeInfoCone",     "nZone::ShapeInfoPoint", "nZone::ShapeInfoLine",
                               "nZone::ShapeInfoPanel",    "nZone::ShapeInfoGlobal"};
  std::vector<std::string> listed, registered(std::begin(order), std::end(order)), byName = registered;
  for (const KxDTI* child = base->getChild(); child; child = child->getNext()) listed.push_back(child->getName());
  // A main system made earlier in the process has sorted the registry by name.
  std::sort(byName.begin(), byName.end());
  // Either order must match as a whole; a missing, extra or doubled shape fails both comparisons.
  EXPECT_TRUE(listed == registered || listed == byName) << testing::PrintToString(listed);
  EXPECT_EQ(KxDTI::findByName("nZone::ShapeInfoArea"), &ShapeInfoArea::DTI);
}

TEST(ZoneShapeRegistry, FactoriesGiveTheDefaultsInResourceMemory) {
  for (const KxDTI* record : {&ShapeInfoBase::DTI, &ShapeInfoArea::DTI}) {
    SCOPED_TRACE(record->getName());
    EXPECT_EQ(record->getCategory(), u32(KX_CATEGORY_RESOURCE));
    KxObject* object = record->newInstance();
    ASSERT_NE(object, nullptr);
    // The cast holds because both records in the loop describe ShapeInfoBase or a class derived
    // from it.
    auto* shape = static_cast<ShapeInfoBase*>(object);
    EXPECT_EQ(shape->getDTI(), record);
    EXPECT_EQ(shape->mDecay, 1.0f);
    EXPECT_FALSE(shape->mIsNativeData);
    // Deleted through a KxObject pointer, which relies on that class having a virtual destructor.
    delete object;
  }
}

// ---- properties ----

TEST(ZoneShapeProperties, BaseEntriesComeFirstWithTheirTypesAndFlags) {
  // The shape is declared before the list, so it outlives the properties that refer to it.
  ShapeInfoBase base;
  KxPropertyList list;
  base.registerProperties(&list);
  struct Row {
    const char* name;
    u16 type, flags;
  };
  const Row rows[] = {
      {"mIsNativeData", KX_PROP_BOOL, 0x1}, {"CenterPos", KX_PROP_VECTOR3, 0x82}, {"mDecay", KX_PROP_F32, 0}};
  ASSERT_EQ(list.getCount(), 3u);
  // Walking from getFirst with getNewer visits the entries in the order they were registered,
  // which is the order of the rows.
  KxProperty* p = list.getFirst();
  for (const Row& row : rows) {
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->getName(), row.name);
    EXPECT_EQ(p->getType(), row.type) << row.name;
    EXPECT_EQ(p->getFlags(), row.flags) << row.name;
    p = p->getNewer();
  }
}

TEST(ZoneShapeProperties, CenterPosGoesThroughTheShapesOwnSlots) {
  ShapeInfoArea area;
  KxPropertyList list;
  area.registerProperties(&list);
  KxProperty* center = list.findProperty("CenterPos");
  ASSERT_NE(center, nullptr);
  expectVec(center->getVector3(), {0, 50, 0});
  // The default area is centred at y 50 over a bottom at 0. Moving the centre to y 70 lifts
  // everything by 20, so the bottom becomes 20, and vertex 0 goes from (50, 0, 50) to (60, 20,
  // 45). A property that wrote only a stored centre would leave both behind.
  center->setVector3({10, 70, -5});
  expectVec(area.getCenterPos(), {10, 70, -5});
  EXPECT_EQ(area.mBottom, 20.0f);
  expectVec(area.mVertex[0], {60, 20, 45});
}

// ---- the empty shape ----

TEST(ZoneShapeBase, ContainsNothingAndIgnoresEveryMove) {
  ShapeInfoBase shape;
  // Differs from the default of 1, so the check on the target at the end would notice if a To form
  // had copied this shape's decay.
  shape.mDecay = 0.5f;
  EXPECT_EQ(shape.getShapeType(), 0u);
  EXPECT_FALSE(shape.isHitPoint({0, 50, 0}));
  EXPECT_FALSE(shape.isHitLineSegment({{0, -100, 0}, {0, 100, 0}}));
  KxGeomSphere sphere;
  // Large enough to enclose the shape's centre and its reported bounding sphere, so the miss comes
  // from the shape being empty and not from distance.
  sphere.mSphere = {0, 50, 0, 1000};
  EXPECT_FALSE(shape.isHitGeometry(&sphere));
  EXPECT_FALSE(shape.isHitAABB({{-1000, -1000, -1000}, {1000, 1000, 1000}}));
  KxGeomContact contact;
  // A marker value: a contact test that misses here must leave the caller's contact alone.
  contact.mDistance = 7;
  EXPECT_FALSE(shape.isHitContactPoint({0, 50, 0}, &contact));
  EXPECT_EQ(contact.mDistance, 7.0f);  // untouched
  EXPECT_FALSE(shape.isEnableAABB());
  EXPECT_FALSE(shape.isEnableBoundingSphere());
  // Both bounds report themselves disabled yet still return values, an all-zero box and a sphere
  // of radius 50 about (0, 50, 0). Callers have to ask the isEnable methods before using them.
  const KxAABB box = shape.getAABB();
  expectVec(box.minpos, {});
  expectVec(box.maxpos, {});
  const KxSphere bound = shape.getBoundingSphere();
  EXPECT_EQ(bound.x, 0.0f);
  EXPECT_EQ(bound.y, 50.0f);
  EXPECT_EQ(bound.z, 0.0f);
  EXPECT_EQ(bound.r, 50.0f);
  for (const KxVector3& p : {KxVector3(0, 50, 0), KxVector3(0, 0, 0), KxVector3(100, 100, 100)})
    EXPECT_EQ(shape.getDecayRate(p), 0.0f);

  ShapeInfoBase target;
  const KxMatrix turn = ShapeInfoBase::getEulerMatrix({0.3f, 0.2f, 0.1f});
  shape.translate({1, 2, 3});
  shape.offset({1, 2, 3});
  shape.setCenterPos({9, 9, 9});
  shape.rotate(turn);
  shape.rotateEuler({1, 1, 1});
  shape.transform(turn);
  shape.transformEuler({1, 1, 1}, {5, 5, 5});
  shape.transformQuat({0, 0.7f, 0, 0.7f}, {5, 5, 5});
  // In the To forms the object called is the source and the first argument receives the result.
  shape.offsetTo(&target, {1, 2, 3});
  shape.rotateTo(&target, turn);
  shape.rotateEulerTo(&target, {1, 1, 1});
  shape.transformTo(&target, turn);
  shape.transformEulerTo(&target, {1, 1, 1}, {5, 5, 5});
  shape.transformQuatTo(&target, {0, 0.7f, 0, 0.7f}, {5, 5, 5});
  expectVec(shape.getCenterPos(), {0, 50, 0});
  EXPECT_EQ(target.mDecay, 1.0f);
}

TEST(ZoneShapeBase, CopyTakesTheDecayButKeepsTheTargetsNativeFlag) {
  ShapeInfoBase source, target;
  source.mDecay = 0.25f;
  source.mIsNativeData = true;
  EXPECT_TRUE(target.copy(&source));
  EXPECT_EQ(target.mDecay, 0.25f);
  EXPECT_FALSE(target.mIsNativeData);

  // The second round swaps the flag values. With a target flag that was false by default, the
  // first round alone could not tell a kept flag from a cleared one.
  target.mIsNativeData = true;
  source.mDecay = 0.75f;
  source.mIsNativeData = false;
  EXPECT_TRUE(target.copy(&source));
  EXPECT_TRUE(target.mIsNativeData);
  EXPECT_EQ(target.mDecay, 0.75f);
}

// A copy or a To form aimed at another class would write fields the target
// does not have; it changes nothing instead.
TEST(ZoneShapeBase, CopyAndToFormsRefuseAnotherClass) {
  ShapeInfoBase base;
  ShapeInfoArea area;
  area.mDecay = 0.5f;
  // ShapeInfoArea derives from ShapeInfoBase, yet copying is refused in both directions, so
  // inheritance is not enough: the two classes have to match.
  EXPECT_FALSE(base.copy(&area));
  EXPECT_FALSE(base.copy(nullptr));
  EXPECT_FALSE(area.copy(&base));
  EXPECT_EQ(base.mDecay, 1.0f);
  EXPECT_EQ(area.mDecay, 0.5f);
  // The decay is what would give away a wrongful write here: 0.5 in the area against 1 in the
  // base.
  area.offsetTo(&base, {1, 2, 3});
  area.rotateTo(&base, KxMatrix::IDENTITY);
  area.transformTo(&base, KxMatrix::IDENTITY);
  area.offsetTo(nullptr, {1, 2, 3});
  EXPECT_EQ(base.mDecay, 1.0f);
}

// ---- record header ----

TEST(ZoneShapeRecord, BaseHeaderIsTheDecayAndOneFlagByte) {
  ShapeInfoBase shape;
  shape.mDecay = 0.375f;
  shape.mIsNativeData = true;
  EXPECT_EQ(recordOf(shape), baseRecord(0.375f, 1));
  shape.mIsNativeData = false;
  EXPECT_EQ(recordOf(shape), baseRecord(0.375f, 0));

  struct Case {
    f32 decay;
    u8 flag;
    f32 wantDecay;
    bool wantNative;
  };
  // A stored NaN or infinity does not make the read fail; the record is accepted and the decay
  // ends up as 1.
  const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
  const Case cases[] = {
      {0.5f, 1, 0.5f, true},
      {0.5f, 2, 0.5f, false},  // only 1 is true
      {0.5f, 0xff, 0.5f, false},
      {nan, 0, 1.0f, false},  // a non-finite decay would make every weight NaN
      {inf, 0, 1.0f, false},
      {-inf, 0, 1.0f, false},
      {-0.5f, 0, -0.5f, false},  // finite values are kept as they are
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.decay);
    ShapeInfoBase back;
    // Starts from the opposite of the expected flag, so a reader that skipped the flag byte would
    // fail every row.
    back.mIsNativeData = !c.wantNative;
    ASSERT_TRUE(readRecord(back, baseRecord(c.decay, c.flag)));
    EXPECT_EQ(back.mDecay, c.wantDecay);
    EXPECT_EQ(back.mIsNativeData, c.wantNative);
  }
}

TEST(ZoneShapeRecord, ShortHeaderFailsAndChangesNothing) {
  const std::string whole = baseRecord(0.5f, 1);
  // Tries every length from empty to one byte short. Some of these prefixes hold one field
  // complete and lack the other, so the reader must have the whole header before it assigns
  // anything to the shape.
  for (size_t n = 0; n < whole.size(); ++n) {
    SCOPED_TRACE(n);
    ShapeInfoBase shape;
    EXPECT_FALSE(readRecord(shape, whole.substr(0, n)));
    EXPECT_EQ(shape.mDecay, 1.0f);
    EXPECT_FALSE(shape.mIsNativeData);
  }
  ShapeInfoBase shape;
  EXPECT_FALSE(shape.readBinary(nullptr));
}

// ---- matrices ----

TEST(ZoneShapeMatrices, EulerRowsFollowTheirFormula) {
  // Three different angles of mixed sign, so swapped axes or a flipped sine change the result. The
  // rows are those of a turn about x, then y, then z applied to row vectors.
  const f32 x = 0.3f, y = -1.1f, z = 2.0f;
  const f32 sx = std::sin(x), cx = std::cos(x), sy = std::sin(y), cy = std::cos(y), sz = std::sin(z), cz = std::cos(z);
  const KxMatrix want(cy * cz, cy * sz, -sy, 0, sx * sy * cz - cx * sz, cx * cz + sx * sy * sz, sx * cy, 0,
                      sx * sz + cx * sy * cz, cx * sy * sz - sx * cz, cx * cy, 0, 0, 0, 0, 1);
  EXPECT_EQ(ShapeInfoBase::getEulerMatrix({x, y, z}), want);
}

TEST(ZoneShapeMatrices, QuaternionIsTakenUnnormalised) {
  // Twice a quarter turn about y: the matrix shows the quaternion's length squared.
  const KxMatrix m = ShapeInfoBase::getQuatMatrix({0, 1, 0, 1}, {1, 2, 3});
  // The quaternion (0, 1, 0, 1) has length squared 2. The diagonal terms become 1 - 2 * 1 = -1 and
  // the off-diagonal ones 2 in size; normalising first would have given 0 and 1. The position goes
  // into the last row.
  const KxMatrix want(1 - 2, 0, -2, 0, 0, 1, 0, 0, 2, 0, 1 - 2, 0, 1, 2, 3, 1);
  EXPECT_EQ(m, want);
  // Now the length is 1: 1 - 2 * h * h is 0 and 2 * h * h is 1, a true quarter turn that takes +x
  // to -z.
  const f32 h = std::sqrt(0.5f);
  const KxMatrix quarter = ShapeInfoBase::getQuatMatrix({0, h, 0, h}, {});
  expectVec(quarter.transformNormal({1, 0, 0}), {0, 0, -1}, 1e-6f);
}

// The forms that end in transform reach a class's own transform.
TEST(ZoneShapeMatrices, ZeroEulerTransformMovesByThePosition) {
  ShapeInfoArea area;
  // Zero angles leave only the translation: the centre (0, 50, 0) becomes (1, 52, 3), the bottom
  // rises from 0 to 2 and the height stays 100.
  area.transformEuler({0, 0, 0}, {1, 2, 3});
  expectVec(area.getCenterPos(), {1, 52, 3});
  expectVec(area.mVertex[2], {-49, 2, -47});
  EXPECT_EQ(area.mBottom, 2.0f);
  EXPECT_EQ(area.mHeight, 100.0f);

  ShapeInfoArea viaQuat;
  // The identity quaternion gives an identity rotation, so this route must land on the same centre
  // as the Euler one.
  viaQuat.transformQuat({0, 0, 0, 1}, {1, 2, 3});
  expectVec(viaQuat.getCenterPos(), {1, 52, 3});
}

}  // namespace
