// The primitive classes: creation, property lists, binary forms and object files.
#include "engine/geometry/KxGeometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/KxFile.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"
#include "tests/support/KxAllocatorTestSupport.h"
#include "tests/support/KxTestFileRoot.h"

namespace {

// The fifteen classes that can be instantiated. The property and binary tables below compare their
// size with this list, so a class added here also needs a row in each of them.
const KxDTI* const kConcrete[] = {
    &KxGeomAABB::DTI,        &KxGeomCapsule::DTI, &KxGeomLineSweptSphere::DTI, &KxGeomCylinder::DTI,
    &KxGeomLineSegment::DTI, &KxGeomLineSegment4::DTI, &KxGeomOBB::DTI,       &KxGeomSphere::DTI,
    &KxGeomTriangle::DTI,    &KxGeomAABB4::DTI,   &KxGeomLine::DTI,            &KxGeomPlane::DTI,
    &KxGeomPlaneXZ::DTI,     &KxGeomRay::DTI,     &KxGeomRayY::DTI,
};

// Turns a shape into the floats of its binary form, which lets the tests compare whole shapes
// exactly, fourth lanes included, without a comparison per class.
std::vector<f32> written(const KxGeometry& g) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  {
    // The inner block ends the writer before the stream's position and buffer are read, so nothing
    // depends on the writer once the bytes are counted.
    KxStreamWriter w(&out);
    g.writeBinary(&w);
  }
  // The position is in bytes and the forms consist of 4-byte floats, so a sphere's 16 bytes give 4
  // values.
  std::vector<f32> v(out.getPosition() / 4);
  std::memcpy(v.data(), out.getBuffer(), v.size() * 4);
  return v;
}

// A reader over the given floats; the stream outlives the reader.
struct FloatSource {
  // The values are copied into the string first, so a temporary vector may be passed in. The
  // members are built in the order they are declared: the stream points into bytes and the reader
  // into the stream, so that order has to stay.
  explicit FloatSource(const std::vector<f32>& values)
      : bytes(reinterpret_cast<const char*>(values.data()), values.size() * 4),
        stream(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE),
        reader(&stream) {}
  std::string bytes;
  KxMemoryStream stream;
  KxStreamReader reader;
};

// Gives 1, 2, 3 and so on, so a value found in a field tells its place in the stream.
std::vector<f32> count(u32 n) {
  std::vector<f32> v(n);
  for (u32 i = 0; i < n; ++i) v[i] = f32(i + 1);
  return v;
}

// Deletes through KxObject, whose destructor is virtual, so the shape's own destructor runs
// whichever class the factory made.
struct Deleter {
  void operator()(KxObject* o) const { delete o; }
};
using Owned = std::unique_ptr<KxGeometry, Deleter>;

// A vector with its fourth lane, as the binary forms carry it.
KxVector3 lanes(f32 x, f32 y, f32 z, f32 w) {
  KxVector3 v(x, y, z);
  v.pad = w;
  return v;
}

// The cast is unchecked, so the record must belong to a KxGeometry class. An abstract record's
// null instance becomes an empty Owned.
Owned make(const KxDTI* record) { return Owned(static_cast<KxGeometry*>(record->newInstance())); }

}  // namespace

// ---- creation ----

TEST(KxGeometry, CreateByTypeGivesEachCodeItsClassAndDefaultShape) {
  const std::vector<f32> zeros(24, 0.0f);
  // The expected floats interleave the parts of a value. In the capsule row {0, 0, 0, 100, 0, 0,
  // 0, 0, 100} the fourth value is p1.y and the last the radius; in the box row low and high
  // alternate per axis.
  const struct {
    u32 code;
    const KxDTI* record;
    f32 margin;  // -1: no margin
    std::vector<f32> shape;  // in the binary order, so every lane is seen
  } rows[] = {
      {1, &KxGeomLine::DTI, -1, {0, 0, 0, 1, 0, 0, 0, 0}},
      {2, &KxGeomLineSegment::DTI, 0.04f, {0, 100, 0, 0, 0, 0, 0, 0}},
      {3, &KxGeomRay::DTI, -1, {0, 0, 0, 1, 0, 0, 0, 0}},
      {4, &KxGeomPlane::DTI, -1, {0, 1, 0, 0}},
      {5, &KxGeomSphere::DTI, 0.04f, {0, 0, 0, 100}},
      {6, &KxGeomCapsule::DTI, 0.04f, {0, 0, 0, 100, 0, 0, 0, 0, 100}},
      {7, &KxGeomAABB::DTI, 0.04f, {-100, 100, -100, 100, -100, 100, 0, 0}},
      {8, &KxGeomOBB::DTI, 0.04f, {1, 0, 0, 0, 100, 0, 1, 0, 0, 100, 0, 0, 1, 0, 100, 0, 0, 0, 1, 0}},
      {9, &KxGeomCylinder::DTI, 0.04f, {0, 0, 0, 100, 0, 0, 0, 0, 100}},
      {11, &KxGeomTriangle::DTI, 0.04f, {0, 0, 100, 0, 100, 0, 0, 0, 0, 0, 0, 0}},
      {17, &KxGeomLineSegment4::DTI, 0, zeros},
      {18, &KxGeomAABB4::DTI, -1, zeros},
      {19, &KxGeomLineSweptSphere::DTI, 0.04f, {0, 0, 0, 0, 0, 0, 0, 0, 100}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    Owned g(KxGeometry::createByType(r.code));
    ASSERT_NE(g, nullptr);
    // The class and the reported code are checked separately, because a factory could build the
    // right class for a code while the object reports another one.
    EXPECT_EQ(g->getDTI(), r.record);
    EXPECT_EQ(g->getType(), r.code);
    // The cast gives null for a shape that is not convex, and the other branch then insists that
    // the table says so too. A class moved in or out of the convex line fails here either way.
    if (auto* convex = kxCast<KxGeomConvex>(g.get())) {
      EXPECT_EQ(convex->getMargin(), r.margin);
    } else {
      EXPECT_EQ(r.margin, -1);
    }
    EXPECT_EQ(written(*g), r.shape);
  }
  // Gaps, values past the last code and the largest u32 all give null. Codes 20 and 21 do belong
  // to classes, the XZ plane and the vertical ray, but those can't be made by code, only through
  // their records.
  for (u32 code : {0u, 10u, 12u, 13u, 14u, 15u, 16u, 20u, 21u, 22u, 100u, 0xffffffffu}) {
    EXPECT_EQ(KxGeometry::createByType(code), nullptr) << code;
  }
}

// An allocator that hands out dirty memory, to see what a constructor leaves.
class DirtyAllocator final : public KxAllocator {
 public:
  void* allocate(u64 size, u32 alignment) override { return allocateEx(size, alignment, 0, 0); }
  void* allocateWithId(u64 size, u32 alignment, u32 id) override { return allocateEx(size, alignment, id, 0); }
  // The other two allocation forms end here, so no request escapes the fill pattern. A failed
  // allocation is passed on as null and not written to.
  void* allocateEx(u64 size, u32 alignment, u32, u32) override {
    void* p = gKxMemoryRoot->getDefaultAllocator()->allocate(size, alignment);
    if (p) std::memset(p, 0xcd, size);
    return p;
  }
  // Blocks come from the default allocator and have to go back to it, whatever allocator the
  // category has by then.
  void free(void* p) override { gKxMemoryRoot->getDefaultAllocator()->free(p); }
  u64 getSize(const void* p) const override { return gKxMemoryRoot->getDefaultAllocator()->getSize(p); }
};

TEST(KxGeometry, FactoriesBuildTheirClassInCollisionMemoryWithItsCodeAndAZeroShape) {
  // The two abstract classes have records for lookups and casts but can't be instantiated; asking
  // gives null rather than an object.
  EXPECT_EQ(KxGeometry::DTI.newInstance(), nullptr);
  EXPECT_EQ(KxGeomConvex::DTI.newInstance(), nullptr);
  EXPECT_EQ(KxGeometry::DTI.getCategory(), u32(KX_CATEGORY_COLLISION));
  EXPECT_EQ(KxGeomConvex::DTI.getCategory(), u32(KX_CATEGORY_COLLISION));

  DirtyAllocator dirty;
  // The category's allocator is swapped for the length of this test. The old one is put back at
  // the end because dirty is a local that the category must not outlive, and the objects made in
  // between are deleted before that.
  KxAllocator* saved = gKxMemoryRoot->getCategoryAllocator(KX_CATEGORY_COLLISION);
  gKxMemoryRoot->setCategoryAllocator(KX_CATEGORY_COLLISION, &dirty);
  for (const KxDTI* record : kConcrete) {
    SCOPED_TRACE(record->getName());
    EXPECT_EQ(record->getCategory(), u32(KX_CATEGORY_COLLISION));
    Owned g = make(record);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->getDTI(), record);
    // Creating by the object's own code must lead back to the same record. For the two classes
    // left out below the result is null.
    Owned typed(KxGeometry::createByType(g->getType()));
    if (record != &KxGeomPlaneXZ::DTI && record != &KxGeomRayY::DTI) {
      ASSERT_NE(typed, nullptr);  // the code names the class
      EXPECT_EQ(typed->getDTI(), record);
    }
    // A lane the constructor forgets would show the nonzero fill of the allocator. Records give an
    // all-zero shape, unlike createByType, which fills in defaults such as a sphere of radius 100.
    for (f32 v : written(*g)) EXPECT_EQ(v, 0.0f);
    if (auto* convex = kxCast<KxGeomConvex>(g.get())) {
      // The margin is no part of the binary form, so it needs its own check; the group of four
      // segments is the one convex class here that starts at 0.
      EXPECT_EQ(convex->getMargin(), record == &KxGeomLineSegment4::DTI ? 0.0f : 0.04f);
    }
  }
  // Placement through the class's own allocation.
  void* block = KxGeomSphere::operator new(sizeof(KxGeomSphere));
  ASSERT_NE(block, nullptr);
  // The shapes hold four-lane vectors and matrices, which need 16-byte alignment.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
  // Builds the object in the block obtained above. The later delete runs the destructor and also
  // gives the block back, so it must not be freed a second time.
  auto* placed = new (block) KxGeomSphere;
  EXPECT_EQ(placed->getType(), u32(KX_GEOM_SPHERE));
  delete placed;
  gKxMemoryRoot->setCategoryAllocator(KX_CATEGORY_COLLISION, saved);
}

TEST(KxGeomContact, AFreshRecordIsFarApartWithoutAHit) {
  // The record is const and gets no initialiser, so the values seen come from the type's own
  // defaults. Starting at the largest float makes an ordinary measured distance smaller than the
  // fresh one.
  const KxContactInfo c;
  EXPECT_EQ(c.mPos, KxVector3::ZERO);
  EXPECT_EQ(c.mNormal, KxVector3::ZERO);
  EXPECT_EQ(c.mDistance, KX_FLT_MAX);
  EXPECT_EQ(c.mTravel, 0.0f);
  EXPECT_FALSE(c.mHit);
}

// ---- property lists ----

TEST(KxGeometry, EachClassListsItsEntriesInOrderWithTheirFlags) {
  // "mType" reads the code through its getter and takes no writes.
  auto base = [](u32 code, bool margin) {
    // The two entries shared by the shapes come first. The fourth column is the value an mType
    // entry is expected to show, which differs per class, and 0 elsewhere.
    std::vector<KxPropertyRow> rows = {{"mType", KX_PROP_U32, 0x2081, code}};
    if (margin) rows.push_back({"mMargin", KX_PROP_F32, 0x2000, 0});
    return rows;
  };
  // Appends the class's own entries after the shared ones; the lists are compared in order, so the
  // sequence is part of what is tested.
  auto with = [](std::vector<KxPropertyRow> rows, std::vector<KxPropertyRow> own) {
    rows.insert(rows.end(), own.begin(), own.end());
    return rows;
  };
  // Kept apart because the capsule and the swept sphere list the same entries and differ just in
  // their code. The parts carry 0x2000 and the whole value 0, so the binary file stores the value
  // once and not a second time by its parts.
  const std::vector<KxPropertyRow> capsule = {{"mCapsule.p0", KX_PROP_VECTOR3, 0x2000, 0},
                                              {"mCapsule.p1", KX_PROP_VECTOR3, 0x2000, 0},
                                              {"mCapsule.r", KX_PROP_F32, 0x2000, 0},
                                              {"mCapsule", KX_PROP_CAPSULE, 0, 0}};
  // Two classes break the pattern: the group of four segments has no shared entries at all, not
  // even mType, and the vertical ray lists its two parts with flags 0 and has no entry for the
  // whole value.
  const struct {
    const KxDTI* record;
    std::vector<KxPropertyRow> rows;
  } rows[] = {
      {&KxGeomAABB::DTI, with(base(7, true), {{"mAABB.minpos", KX_PROP_VECTOR3, 0x2000, 0},
                                              {"mAABB.maxpos", KX_PROP_VECTOR3, 0x2000, 0},
                                              {"mAABB", KX_PROP_AABB, 0, 0}})},
      {&KxGeomAABB4::DTI, with(base(18, false), {{"mAABB4", KX_PROP_AABB4, 0, 0}})},
      {&KxGeomCapsule::DTI, with(base(6, true), capsule)},
      {&KxGeomLineSweptSphere::DTI, with(base(19, true), capsule)},
      {&KxGeomCylinder::DTI, with(base(9, true), {{"mCylinder", KX_PROP_CYLINDER, 0, 0}})},
      {&KxGeomLine::DTI, with(base(1, false), {{"mLine.from", KX_PROP_VECTOR3, 0x2000, 0},
                                               {"mLine.dir", KX_PROP_VECTOR3, 0x2000, 0},
                                               {"mLine", KX_PROP_LINE, 0, 0}})},
      {&KxGeomLineSegment::DTI, with(base(2, true), {{"mLineSegment.p0", KX_PROP_VECTOR3, 0x2000, 0},
                                                     {"mLineSegment.p1", KX_PROP_VECTOR3, 0x2000, 0},
                                                     {"mLineSegment", KX_PROP_LINESEGMENT, 0, 0}})},
      {&KxGeomLineSegment4::DTI, {{"mLineSegment4", KX_PROP_LINESEGMENT4, 0, 0}}},
      {&KxGeomOBB::DTI, with(base(8, true), {{"mOBB.extent", KX_PROP_VECTOR3, 0x2000, 0},
                                             {"mOBB.coord", KX_PROP_MATRIX44, 0x2000, 0},
                                             {"mOBB", KX_PROP_OBB, 0, 0}})},
      {&KxGeomPlane::DTI, with(base(4, false), {{"mPlane", KX_PROP_PLANE, 0, 0}})},
      {&KxGeomPlaneXZ::DTI, with(base(20, false), {{"mPlaneXZ", KX_PROP_PLANE_XZ, 0, 0}})},
      {&KxGeomRay::DTI, with(base(3, false), {{"mRay.from", KX_PROP_VECTOR3, 0x2000, 0},
                                              {"mRay.dir", KX_PROP_VECTOR3, 0x2000, 0},
                                              {"mRay", KX_PROP_RAY, 0, 0}})},
      {&KxGeomRayY::DTI, with(base(21, false), {{"from", KX_PROP_FLOAT3, 0, 0}, {"dir", KX_PROP_F32, 0, 0}})},
      {&KxGeomSphere::DTI, with(base(5, true), {{"mSphere.pos", KX_PROP_FLOAT3, 0x2000, 0},
                                                {"mSphere.r", KX_PROP_F32, 0x2000, 0},
                                                {"mSphere", KX_PROP_SPHERE, 0, 0}})},
      {&KxGeomTriangle::DTI, with(base(11, true), {{"mTriangle.p0", KX_PROP_VECTOR3, 0x2000, 0},
                                                   {"mTriangle.p1", KX_PROP_VECTOR3, 0x2000, 0},
                                                   {"mTriangle.p2", KX_PROP_VECTOR3, 0x2000, 0},
                                                   {"mTriangle", KX_PROP_TRIANGLE, 0, 0}})},
  };
  // Makes a class added to the list without a row here fail, instead of going untested.
  EXPECT_EQ(std::size(rows), std::size(kConcrete));
  for (const auto& r : rows) {
    SCOPED_TRACE(r.record->getName());
    // The entries refer to fields of this object. It is declared before the list and so is
    // destroyed after it.
    Owned g = make(r.record);
    KxPropertyList list;
    g->registerProperties(&list);
    expectPropertyRows(list, r.rows);
  }
}

TEST(KxGeometry, ComponentEntriesAndTheWholeValueShareTheShape) {
  KxGeomCapsule g;
  KxPropertyList list;
  g.registerProperties(&list);
  // Writes two parts and reads the whole, then below writes the whole and reads a part: both kinds
  // of entry must work on the same memory and not on copies.
  list.findProperty("mCapsule.p1")->setVector3(KxVector3(1, 2, 3));
  list.findProperty("mCapsule.r")->setF32(4);
  const KxCapsule whole = list.findProperty("mCapsule")->getCapsule();
  EXPECT_EQ(whole.p1, KxVector3(1, 2, 3));
  EXPECT_EQ(whole.r, 4.0f);

  KxGeomSphere s;
  KxPropertyList sphere;
  s.registerProperties(&sphere);
  sphere.findProperty("mSphere")->setSphere({1, 2, 3, 4});
  const KxFloat3 pos = sphere.findProperty("mSphere.pos")->getFloat3();
  EXPECT_EQ(pos, (KxFloat3{{1, 2, 3}}));
  // The position entry covers x, y and z, which sit right before the radius in the sphere; writing
  // one float too many would overwrite the 4.
  sphere.findProperty("mSphere.pos")->setFloat3({{5, 6, 7}});
  EXPECT_EQ(s.mSphere.r, 4.0f);  // the position's three floats leave the radius

  KxGeomRayY y;
  KxPropertyList ray;
  y.registerProperties(&ray);
  // The three floats land in x, y and z of the ray, and the direction is a single number beside
  // them, here -1 for downwards.
  ray.findProperty("from")->setFloat3({{1, 2, 3}});
  ray.findProperty("dir")->setF32(-1);
  EXPECT_EQ(y.mRayY.x, 1.0f);
  EXPECT_EQ(y.mRayY.z, 3.0f);
  EXPECT_EQ(y.mRayY.dir, -1.0f);
}

TEST(KxGeometry, AWrittenTypeIsIgnored) {
  for (const KxDTI* record : kConcrete) {
    SCOPED_TRACE(record->getName());
    Owned g = make(record);
    const u32 code = g->getType();
    KxPropertyList list;
    g->registerProperties(&list);
    // A missing mType is accepted for the group of four segments alone; any other class without it
    // fails in the branch below.
    KxProperty* type = list.findProperty("mType");
    if (!type) {
      EXPECT_EQ(record, &KxGeomLineSegment4::DTI);
      continue;
    }
    EXPECT_EQ(type->getU32(), code);
    // The value written must differ from the class's real code, or an effective write would go
    // unnoticed. So the oriented box gets the XZ plane's code and the others get the box's.
    type->setU32(KX_GEOM_OBB == code ? KX_GEOM_PLANE_XZ : KX_GEOM_OBB);
    // The general integer setter is a second way to write the entry and must be ignored as well.
    type->setInteger(1);
    EXPECT_EQ(g->getType(), code);
  }
}

// ---- binary forms ----

TEST(KxGeometry, BinaryFormsHoldTheValuesInTheirClassOrder) {
  // Values 1, 2, 3 ... in stream order, and where each one lands.
  const struct {
    const KxDTI* record;
    u32 count;
    // A plain function pointer is enough because the lambdas capture nothing. Each casts without a
    // check, which holds as long as the record in its row names the same class.
    void (*check)(const KxGeometry*);
  } rows[] = {
      {&KxGeomAABB::DTI, 8,
       [](const KxGeometry* g) {
         const KxAABB& v = static_cast<const KxGeomAABB*>(g)->mAABB;
         // The corners alternate in the stream: 1 is the low x, 2 the high x, 3 the low y. The low
         // corner therefore gets the odd numbers and its fourth lane the 7.
         EXPECT_EQ(v.minpos, lanes(1, 3, 5, 7));
         EXPECT_EQ(v.maxpos, lanes(2, 4, 6, 8));
       }},
      {&KxGeomAABB4::DTI, 24,
       [](const KxGeometry* g) {
         // Box by box: min x, y, z, max x, y, z.
         const KxAABB4& v = static_cast<const KxGeomAABB4*>(g)->mAABB4;
         // Each box takes six values in a row and fills one lane of all six rows. Row 2, the low
         // z, thus holds 3, 9, 15 and 21.
         for (u32 row = 0; row < 6; ++row)
           EXPECT_EQ(v.row[row], (KxVector4{f32(row + 1), f32(row + 7), f32(row + 13), f32(row + 19)})) << row;
       }},
      {&KxGeomCapsule::DTI, 9,
       [](const KxGeometry* g) {
         // p0.x, p1.x, p0.y, p1.y, p0.z, p1.z, p0.w, p1.w, r
         const KxCapsule& v = static_cast<const KxGeomCapsule*>(g)->mCapsule;
         EXPECT_EQ(v.p0, lanes(1, 3, 5, 7));
         EXPECT_EQ(v.p1, lanes(2, 4, 6, 8));
         EXPECT_EQ(v.r, 9);
       }},
      {&KxGeomLineSweptSphere::DTI, 9,
       [](const KxGeometry* g) {
         const KxCapsule& v = static_cast<const KxGeomLineSweptSphere*>(g)->mCapsule;
         EXPECT_EQ(v.p1, lanes(2, 4, 6, 8));
         EXPECT_EQ(v.r, 9);
       }},
      {&KxGeomCylinder::DTI, 9,
       [](const KxGeometry* g) {
         const KxCylinder& v = static_cast<const KxGeomCylinder*>(g)->mCylinder;
         EXPECT_EQ(v.p0, lanes(1, 3, 5, 7));
         EXPECT_EQ(v.p1, lanes(2, 4, 6, 8));
         EXPECT_EQ(v.r, 9);
       }},
      {&KxGeomLine::DTI, 8,
       [](const KxGeometry* g) {
         const KxLine& v = static_cast<const KxGeomLine*>(g)->mLine;
         EXPECT_EQ(v.from, lanes(1, 3, 5, 7));
         EXPECT_EQ(v.dir, lanes(2, 4, 6, 8));
       }},
      {&KxGeomRay::DTI, 8,
       [](const KxGeometry* g) {
         const KxRay& v = static_cast<const KxGeomRay*>(g)->mRay;
         EXPECT_EQ(v.from, lanes(1, 3, 5, 7));
         EXPECT_EQ(v.dir, lanes(2, 4, 6, 8));
       }},
      {&KxGeomLineSegment::DTI, 8,
       [](const KxGeometry* g) {
         const KxLineSegment& v = static_cast<const KxGeomLineSegment*>(g)->mLineSegment;
         EXPECT_EQ(v.p0, lanes(1, 3, 5, 7));
         EXPECT_EQ(v.p1, lanes(2, 4, 6, 8));
       }},
      {&KxGeomLineSegment4::DTI, 24,
       [](const KxGeometry* g) {
         // Rows x, y, z: each segment's p0 then p1 component.
         const KxLineSegment4& v = static_cast<const KxGeomLineSegment4*>(g)->mLineSegment4;
         // For x the stream gives p0 and p1 of the first segment as 1 and 2, then those of the
         // second as 3 and 4. In memory the p0 values form rows 0 to 2 and the p1 values rows 3 to
         // 5, hence the odd and even split.
         EXPECT_EQ(v.row[0], (KxVector4{1, 3, 5, 7}));
         EXPECT_EQ(v.row[3], (KxVector4{2, 4, 6, 8}));
         EXPECT_EQ(v.row[1], (KxVector4{9, 11, 13, 15}));
         EXPECT_EQ(v.row[4], (KxVector4{10, 12, 14, 16}));
         EXPECT_EQ(v.row[2], (KxVector4{17, 19, 21, 23}));
         EXPECT_EQ(v.row[5], (KxVector4{18, 20, 22, 24}));
       }},
      {&KxGeomOBB::DTI, 20,
       [](const KxGeometry* g) {
         // Each matrix row, then that lane of the extent.
         const KxOBB& v = static_cast<const KxGeomOBB*>(g)->mOBB;
         // Every fifth value belongs to the extent, so the matrix skips 5, 10, 15 and 20, and the
         // last of them is the extent's fourth lane.
         EXPECT_EQ(v.coord, KxMatrix(1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 14, 16, 17, 18, 19));
         EXPECT_EQ(v.extent, lanes(5, 10, 15, 20));
       }},
      {&KxGeomPlane::DTI, 4,
       [](const KxGeometry* g) {
         const KxPlane& v = static_cast<const KxGeomPlane*>(g)->mPlane;
         EXPECT_EQ(v.nx, 1);
         EXPECT_EQ(v.nz, 3);
         EXPECT_EQ(v.dist, 4);
       }},
      {&KxGeomPlaneXZ::DTI, 1,
       [](const KxGeometry* g) { EXPECT_EQ(static_cast<const KxGeomPlaneXZ*>(g)->mPlaneXZ.d, 1); }},
      {&KxGeomSphere::DTI, 4,
       [](const KxGeometry* g) {
         const KxSphere& v = static_cast<const KxGeomSphere*>(g)->mSphere;
         EXPECT_EQ(v.x, 1);
         EXPECT_EQ(v.z, 3);
         EXPECT_EQ(v.r, 4);
       }},
      {&KxGeomTriangle::DTI, 12,
       [](const KxGeometry* g) {
         const KxTriangle& v = static_cast<const KxGeomTriangle*>(g)->mTriangle;
         // Three vertices are interleaved, so consecutive lanes of one vertex lie three values
         // apart: 1, 4, 7 and 10 for p0.
         EXPECT_EQ(v.p0, lanes(1, 4, 7, 10));
         EXPECT_EQ(v.p1, lanes(2, 5, 8, 11));
         EXPECT_EQ(v.p2, lanes(3, 6, 9, 12));
       }},
      {&KxGeomRayY::DTI, 5,
       [](const KxGeometry* g) {
         const KxRayY& v = static_cast<const KxGeomRayY*>(g)->mRayY;
         EXPECT_EQ(v.x, 1);
         EXPECT_EQ(v.z, 3);
         EXPECT_EQ(v.dir, 5);  // of the two dir values the second wins
       }},
  };
  EXPECT_EQ(std::size(rows), std::size(kConcrete));
  for (const auto& r : rows) {
    SCOPED_TRACE(r.record->getName());
    const std::vector<f32> values = count(r.count);
    Owned g = make(r.record);
    FloatSource source(values);
    // Reading, checking each field and writing back covers both directions. A reader and writer
    // that shared the same wrong order would pass the round trip but fail the field checks.
    ASSERT_TRUE(g->readBinary(&source.reader));
    r.check(g.get());
    std::vector<f32> again = values;
    // The ray has one direction but its form has two places for it. Reading 4 and then 5 keeps 5,
    // so the form comes back as 1, 2, 3, 5, 5.
    if (r.record == &KxGeomRayY::DTI) again[3] = 5;  // dir is written twice
    EXPECT_EQ(written(*g), again);

    // Every value short of the full count fails and leaves the shape as it was.
    Owned fresh = make(r.record);
    // From an empty stream up to one value short. To pass, readBinary has to take in all its
    // values before it stores the first, since a shape filled halfway would differ from a new one.
    for (u32 n = 0; n < r.count; ++n) {
      FloatSource shortSource(std::vector<f32>(values.begin(), values.begin() + n));
      EXPECT_FALSE(fresh->readBinary(&shortSource.reader)) << n;
      // The same object is used for all lengths, so a change left by an earlier failed read would
      // also show in the later rounds.
      EXPECT_EQ(written(*fresh), written(*make(r.record))) << n;
    }
  }
}

TEST(KxGeometry, TheVerticalRayKeepsTheSecondOfItsTwoDirections) {
  KxGeomRayY g;
  // The two directions differ so that it is clear which one is kept; equal values would hide a
  // reader that takes the first.
  FloatSource source({1, 2, 3, 4.0f, 5.0f});
  ASSERT_TRUE(g.readBinary(&source.reader));
  EXPECT_EQ(g.mRayY.dir, 5.0f);
  EXPECT_EQ(written(g), (std::vector<f32>{1, 2, 3, 5, 5}));
}

TEST(KxGeometry, AReaderPastTheShapeStopsWhereTheShapeEnds) {
  // Two spheres back to back, then a tail: each read takes its four values.
  FloatSource source({1, 2, 3, 4, 5, 6, 7, 8, 9});
  KxGeomSphere a, b;
  ASSERT_TRUE(a.readBinary(&source.reader));
  ASSERT_TRUE(b.readBinary(&source.reader));
  // The second sphere starts at 5, right behind the four values of the first. A read that took
  // more or fewer would shift this and the 9 left for the last check.
  EXPECT_EQ(b.mSphere.x, 5.0f);
  EXPECT_EQ(source.reader.readF32(), 9.0f);
  // A null reader is refused with false and not dereferenced.
  EXPECT_FALSE(a.readBinary(nullptr));
}

// ---- class ids in streams ----

TEST(KxGeometry, ClassIdsFromAStreamGiveOnlyCreatableShapesOfTheBase) {
  // The same id is read in three ways. The unchecked read accepts any registered class, while the
  // other two add that it can be instantiated and derives from the given base; the XZ plane passes
  // as a shape but not as a convex one.
  const struct {
    u32 id;
    const KxDTI* any;     // readDTI()
    const KxDTI* shape;   // readDTI(KxGeometry)
    const KxDTI* convex;  // readDTI(KxGeomConvex)
  } rows[] = {
      {KxGeomSphere::DTI.getId(), &KxGeomSphere::DTI, &KxGeomSphere::DTI, &KxGeomSphere::DTI},
      {KxGeomPlaneXZ::DTI.getId(), &KxGeomPlaneXZ::DTI, &KxGeomPlaneXZ::DTI, nullptr},
      {KxGeometry::DTI.getId(), &KxGeometry::DTI, nullptr, nullptr},  // abstract
      {KxGeomConvex::DTI.getId(), &KxGeomConvex::DTI, nullptr, nullptr},
      {KxPropertyList::DTI.getId(), &KxPropertyList::DTI, nullptr, nullptr},  // not a shape
      {0, nullptr, nullptr, nullptr},
      {0x7ffffffe, nullptr, nullptr, nullptr},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    // Checks the table itself: a nonzero id expected to be unknown must really belong to no
    // registered class, or the row would test nothing.
    ASSERT_TRUE(r.id == 0 || r.any || !KxDTI::findById(r.id));
    KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
    {
      KxStreamWriter w(&out);
      // For id 0 and the unknown id the lookup gives null, so this also covers writing a null
      // class. The two raw writes after it put the number itself into the stream, which is how an
      // unknown id reaches the reader.
      EXPECT_TRUE(w.writeDTI(KxDTI::findById(r.id)));
      w.writeU32(r.id);
      w.writeU32(r.id);
    }
    KxMemoryStream in(out.getBuffer(), out.getPosition(), KxMemoryStream::READABLE);
    KxStreamReader reader(&in);
    // Three ids were written and each read consumes one, whether it accepts the class or not.
    EXPECT_EQ(reader.readDTI(), r.any);
    EXPECT_EQ(reader.readDTI(KxGeometry::DTI), r.shape);
    EXPECT_EQ(reader.readDTI(KxGeomConvex::DTI), r.convex);
  }
}

// ---- object files ----

namespace {

// One primitive of every class behind class references.
class GeometryHolder : public KxObject {
  KX_DECLARE_DTI(GeometryHolder)
 public:
  // Pointers that were not filled are null, and deleting null does nothing, so a holder left over
  // from a failed load can be destroyed too.
  ~GeometryHolder() override {
    for (KxGeometry* g : all()) delete g;
  }
  void registerProperties(KxPropertyList* l) override {
    // The names identify the entries in the saved files, and each pointer is registered by its
    // address so that a loader can store the object it creates.
    l->addField<KX_PROP_CLASSREF>("mpAABB", this, &mpAABB);
    l->addField<KX_PROP_CLASSREF>("mpCapsule", this, &mpCapsule);
    l->addField<KX_PROP_CLASSREF>("mpSwept", this, &mpSwept);
    l->addField<KX_PROP_CLASSREF>("mpCylinder", this, &mpCylinder);
    l->addField<KX_PROP_CLASSREF>("mpSegment", this, &mpSegment);
    l->addField<KX_PROP_CLASSREF>("mpSegment4", this, &mpSegment4);
    l->addField<KX_PROP_CLASSREF>("mpOBB", this, &mpOBB);
    l->addField<KX_PROP_CLASSREF>("mpSphere", this, &mpSphere);
    l->addField<KX_PROP_CLASSREF>("mpTriangle", this, &mpTriangle);
    l->addField<KX_PROP_CLASSREF>("mpAABB4", this, &mpAABB4);
    l->addField<KX_PROP_CLASSREF>("mpLine", this, &mpLine);
    l->addField<KX_PROP_CLASSREF>("mpPlane", this, &mpPlane);
    l->addField<KX_PROP_CLASSREF>("mpPlaneXZ", this, &mpPlaneXZ);
    l->addField<KX_PROP_CLASSREF>("mpRay", this, &mpRay);
    l->addField<KX_PROP_CLASSREF>("mpRayY", this, &mpRayY);
  }
  // The single list behind deletion, filling and comparison. A new pointer must be added here as
  // well, or it would leak and go uncompared; the order lets two holders be matched by index.
  std::vector<KxGeometry*> all() const {
    return {mpAABB, mpCapsule, mpSwept,  mpCylinder, mpSegment, mpSegment4, mpOBB, mpSphere,
            mpTriangle, mpAABB4, mpLine, mpPlane, mpPlaneXZ, mpRay, mpRayY};
  }
  // Every class, each value its own number (the fourth lanes 0, as the property setters keep them).
  void fill() {
    // Meant for an empty holder: the pointers are overwritten without deleting what they held.
    mpAABB = new KxGeomAABB;
    mpCapsule = new KxGeomCapsule;
    mpSwept = new KxGeomLineSweptSphere;
    mpCylinder = new KxGeomCylinder;
    mpSegment = new KxGeomLineSegment;
    mpSegment4 = new KxGeomLineSegment4;
    mpOBB = new KxGeomOBB;
    mpSphere = new KxGeomSphere;
    mpTriangle = new KxGeomTriangle;
    mpAABB4 = new KxGeomAABB4;
    mpLine = new KxGeomLine;
    mpPlane = new KxGeomPlane;
    mpPlaneXZ = new KxGeomPlaneXZ;
    mpRay = new KxGeomRay;
    mpRayY = new KxGeomRayY;
    // Runs on across the shapes, giving 1.75, 3, 4.25 and so on, so no two values are equal and a
    // swapped field or object shows. Multiples of 0.25 are exact in binary and short in text, so
    // they can survive both forms unchanged.
    f32 next = 0.5f;
    for (KxGeometry* g : all()) {
      // Through the binary form, whose order reaches every float of the value.
      std::vector<f32> values = written(*g);
      for (f32& v : values) v = (next += 1.25f);
      FloatSource source(values);
      // A fatal failure here just leaves fill, which is why the caller asks HasFatalFailure before
      // going on.
      ASSERT_TRUE(g->readBinary(&source.reader));
      // The stored forms keep no fourth lanes: set each value through its
      // entry, as a loader does, so that the pads read 0.
      KxPropertyList list;
      g->registerProperties(&list);
      // Entries with flags 0 are the ones that hold stored values; copying such an entry onto
      // itself reads the value and sets it again through the normal setter.
      for (KxProperty* p = list.getFirst(); p; p = p->getNewer())
        if (p->getFlags() == 0) KxProperty::copyValue(p, p);
    }
    // The text form keeps directions of unit length.
    mpLine->mLine.dir = KxVector3(0, 0, 1);
    mpRay->mRay.dir = KxVector3(0, -1, 0);
  }

  // Null until fill or a loader sets them; the destructor and the null check in the comparison
  // rely on that.
  KxGeomAABB* mpAABB = nullptr;
  KxGeomCapsule* mpCapsule = nullptr;
  KxGeomLineSweptSphere* mpSwept = nullptr;
  KxGeomCylinder* mpCylinder = nullptr;
  KxGeomLineSegment* mpSegment = nullptr;
  KxGeomLineSegment4* mpSegment4 = nullptr;
  KxGeomOBB* mpOBB = nullptr;
  KxGeomSphere* mpSphere = nullptr;
  KxGeomTriangle* mpTriangle = nullptr;
  KxGeomAABB4* mpAABB4 = nullptr;
  KxGeomLine* mpLine = nullptr;
  KxGeomPlane* mpPlane = nullptr;
  KxGeomPlaneXZ* mpPlaneXZ = nullptr;
  KxGeomRay* mpRay = nullptr;
  KxGeomRayY* mpRayY = nullptr;

};

KX_DEFINE_DTI(GeometryHolder, KxObject, 0);

}  // namespace

TEST(KxGeometry, EveryClassComesBackFromAnObjectFileInBothForms) {
  GeometryHolder source;
  source.fill();
  ASSERT_FALSE(HasFatalFailure());
  KxTestFileRoot root;

  // Compares two holders shape by shape. The assertion on null ends just this lambda, but it comes
  // before the pointer is used.
  auto expectSame = [&](const GeometryHolder& back) {
    const std::vector<KxGeometry*> want = source.all(), got = back.all();
    for (size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(want[i]->getDTI()->getName());
      ASSERT_NE(got[i], nullptr);
      EXPECT_EQ(got[i]->getDTI(), want[i]->getDTI());
      EXPECT_EQ(got[i]->getType(), want[i]->getType());
      // Exact comparison of all floats, the fourth lanes among them, which is why fill clears
      // those lanes beforehand.
      EXPECT_EQ(written(*got[i]), written(*want[i]));
      // The margin is not in the binary form compared above. In the binary file its entry is left
      // out, so there the loaded object has to get it from its constructor.
      if (auto* c = kxCast<KxGeomConvex>(got[i])) {
        EXPECT_EQ(c->getMargin(), kxCast<KxGeomConvex>(want[i])->getMargin());
      }
    }
  };

  {
    // The block closes the stream and then the file, in reverse order of declaration, before the
    // next block opens the same path for reading.
    const std::string path = root.at("shapes.xfs");
    KxFile file(path.c_str(), KxFile::WRITE);
    KxFileStream stream(&file);
    KxSerializer s;
    ASSERT_TRUE(s.saveXfs(&stream, 1, &source, 0, nullptr));
  }
  {
    const std::string bytes = root.read("shapes.xfs");
    // The binary file names the whole values but none of the 0x2000 entries, so no part of a shape
    // is stored twice and no type code can disagree with the class.
    EXPECT_NE(bytes.find("mAABB"), std::string::npos);
    for (const char* shown : {"mType", "mMargin", "mAABB.minpos", "mCapsule.r", "mOBB.coord", "mSphere.pos"})
      EXPECT_EQ(bytes.find(shown), std::string::npos) << shown;
    const std::string path = root.at("shapes.xfs");
    KxFile file(path.c_str(), KxFile::READ);
    KxFileStream stream(&file);
    KxSerializer s;
    GeometryHolder back;
    // The loader fills the object it is given and returns that same object, which tells a load in
    // place from a newly created one.
    ASSERT_EQ(s.loadXfs(&stream, 1, &back), &back);
    expectSame(back);
  }
  {
    const std::string path = root.at("shapes.xml");
    KxFile file(path.c_str(), KxFile::WRITE);
    KxFileStream stream(&file);
    KxSerializer s;
    ASSERT_TRUE(s.saveXml(&stream, "Root", &source, 0, 0));
  }
  {
    const std::string text = root.read("shapes.xml");
    // The swept sphere has the same entries as the capsule, so the class name in the text is what
    // lets the loader create the right one.
    EXPECT_NE(text.find("type=\"KxGeomLineSweptSphere\""), std::string::npos);
    const std::string path = root.at("shapes.xml");
    KxFile file(path.c_str(), KxFile::READ);
    KxFileStream stream(&file);
    KxSerializer s;
    GeometryHolder back;
    ASSERT_EQ(s.loadXml(&stream, "Root", &back, 0, 0), &back);
    expectSame(back);

    // The text form keeps the 0x2000 entries, "mType" among them; a file that
    // names another code still gives the class's own.
    const std::string plane = "<u32 name=\"mType\" value=\"20\"/>";
    const size_t at = text.find(plane);
    // Without this stop a changed text layout would hand npos to replace, which throws.
    ASSERT_NE(at, std::string::npos);
    std::string edited = text;
    // 8 is the oriented box's code, so a loader that believed it would give the plane a wrong
    // type. The new text is one character shorter, and the stream below therefore takes its size
    // from the edited string.
    edited.replace(at, plane.size(), "<u32 name=\"mType\" value=\"8\"/>");
    KxMemoryStream in(edited.data(), u32(edited.size()), KxMemoryStream::READABLE);
    GeometryHolder again;
    ASSERT_EQ(s.loadXml(&in, "Root", &again, 0, 0), &again);
    EXPECT_EQ(again.mpPlaneXZ->getType(), u32(KX_GEOM_PLANE_XZ));
    // The rest of the entry must still load: the distance is the saved one although the type
    // beside it was ignored.
    EXPECT_EQ(again.mpPlaneXZ->mPlaneXZ.d, source.mpPlaneXZ->mPlaneXZ.d);
  }
}
