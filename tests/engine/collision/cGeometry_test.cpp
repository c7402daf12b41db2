// The geometry holders: the shape a type code builds, taking a geometry by
// copy or by reference, the binary form with its refusals, the property
// order a file relies on, and who deletes a shared user object.
#include "engine/collision/cGeometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/collision/cScrCommonFilter.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/geometry/KxGeometry.h"
#include "tests/engine/collision/CollisionObjectFile.h"

using nCollision::cGeometry;
using nCollision::cGeometryExpansion;

namespace {

// Counts its deletions, so a double delete shows as 2 (and under asan as a fault).
struct Counted : public KxObject {
  explicit Counted(int* deletes) : mpDeletes(deletes) {}
  ~Counted() override { ++*mpDeletes; }
  int* mpDeletes;
};

// The writer sits in an inner block so that it is destroyed before the buffer is looked at;
// whatever it does on its way out has then happened. The length comes from the stream's position,
// not from the size of its buffer.
std::vector<u8> written(cGeometry& g) {
  KxMemoryStream out;
  {
    KxStreamWriter w(&out);
    EXPECT_TRUE(g.writeBinary(&w, &out));
  }
  const auto* p = static_cast<const u8*>(out.getBuffer());
  return std::vector<u8>(p, p + out.getPosition());
}

// Taking the bytes by value leaves the caller's vector untouched and keeps the memory under the
// stream alive for the whole read. The result is readBinary's own, so a refusal reaches the test
// as false.
bool readInto(cGeometry& g, std::vector<u8> bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  KxStreamReader r(&in);
  return g.readBinary(&r, &in);
}

// Walks the list from getFirst() along getNewer(), so the names come out in the order the list
// links them, and a test can compare the whole sequence instead of looking up single names.
std::vector<std::string> names(KxObject& o) {
  KxPropertyList list;
  o.registerProperties(&list);
  std::vector<std::string> out;
  for (KxProperty* e = list.getFirst(); e; e = e->getNewer()) out.push_back(e->getName());
  return out;
}

// The cast is unchecked: the holder must already have a geometry, and it must be a sphere. Tests
// that are unsure of this assert on the pointer first.
KxSphere sphereOf(const cGeometry& g) { return static_cast<const KxGeomSphere*>(g.getGeometry())->mSphere; }

}  // namespace

TEST(GeometryTest, AFreshObjectIsActiveAndOwnsNothing) {
  cGeometry g;
  EXPECT_TRUE(g.isActive());
  EXPECT_FALSE(g.LocalAllocate);
  EXPECT_EQ(g.getGeometry(), nullptr);
  cGeometryExpansion e;
  EXPECT_EQ(e.Attribute, 0xFFFFFFFFu);
  EXPECT_EQ(e.UserID, 0u);
  EXPECT_FALSE(e.AutoDelete);
}

TEST(GeometryTest, SetGeometryTypeBuildsAroundTheOldBoundingSphere) {
  // 5 on an owning sphere keeps it; on a fresh object the sphere r 50 at the
  // origin; after a box of half size 1 its bounding sphere.
  cGeometry owning;
  owning.setGeometryType(KX_GEOM_SPHERE);
  KxGeometry* kept = owning.getGeometry();
  static_cast<KxGeomSphere*>(kept)->mSphere = {1, 2, 3, 4};
  owning.setGeometryType(KX_GEOM_SPHERE);
  // Comparing pointers, not values, proves that no new sphere was built; the radius 4 set by hand
  // above would also be lost in a rebuild.
  EXPECT_EQ(owning.getGeometry(), kept);
  EXPECT_EQ(sphereOf(owning).r, 4.0f);

  cGeometry fresh;
  fresh.setGeometryType(KX_GEOM_SPHERE);
  ASSERT_NE(fresh.getGeometry(), nullptr);
  EXPECT_TRUE(fresh.LocalAllocate);
  EXPECT_EQ(sphereOf(fresh).x, 0.0f);
  EXPECT_EQ(sphereOf(fresh).r, 50.0f);

  cGeometry fromBox;
  KxGeomAABB box;
  box.mAABB = {KxVector3(-1, -1, -1), KxVector3(1, 1, 1)};
  fromBox.setGeometry(&box, cGeometry::SET_COPY);
  fromBox.setGeometryType(KX_GEOM_SPHERE);
  // The wanted sphere is asked of the box itself, so the test holds the conversion to
  // getBoundingSphere() and does not fix a radius of its own.
  KxSphere bound;
  box.getBoundingSphere(&bound);
  EXPECT_EQ(sphereOf(fromBox).x, bound.x);
  EXPECT_EQ(sphereOf(fromBox).r, bound.r);
}

TEST(GeometryTest, EachTypeCodeBuildsItsShapeOrNone) {
  struct Row {
    u32 type;
    bool made;
  } rows[] = {{KX_GEOM_LINE_SEGMENT, true}, {KX_GEOM_SPHERE, true}, {KX_GEOM_CAPSULE, true},
              {KX_GEOM_AABB, true},         {KX_GEOM_OBB, true},    {KX_GEOM_CYLINDER, true},
              {KX_GEOM_TRIANGLE, true},     {KX_GEOM_LINE_SWEPT_SPHERE, true},
              {KX_GEOM_PLANE, false},       {KX_GEOM_LINE, false},  {99, false}};
  for (const Row& row : rows) {
    cGeometry g;
    g.setGeometryType(row.type);
    // The flag is expected for the refused codes too: after type 99 the holder reports
    // LocalAllocate with a null geometry. Code that tests the flag must therefore still test the
    // pointer.
    EXPECT_TRUE(g.LocalAllocate) << row.type;
    ASSERT_EQ(g.getGeometry() != nullptr, row.made) << row.type;
    if (row.made) {
      EXPECT_EQ(g.getGeometry()->getType(), row.type);
      // A fresh holder builds from radius 50 at the origin. The limit of 40 leaves slack for
      // shapes whose bounding sphere comes out a little smaller, while a shape left at zero or
      // unit size still fails.
      KxSphere s;
      g.getGeometry()->getBoundingSphere(&s);
      EXPECT_GE(s.r, 40.0f) << "built at the size 50: " << row.type;
    }
  }
  // The segment and capsule span c +- (0, r, 0).
  cGeometry capsule;
  capsule.setGeometryType(KX_GEOM_CAPSULE);
  const KxCapsule& c = static_cast<KxGeomCapsule*>(capsule.getGeometry())->mCapsule;
  EXPECT_EQ(c.p0, KxVector3(0, 50, 0));
  EXPECT_EQ(c.p1, KxVector3(0, -50, 0));
  EXPECT_EQ(c.r, 50.0f);
}

TEST(GeometryTest, SetGeometryCopiesOrRefers) {
  KxGeomSphere a, b;
  a.mSphere = {1, 0, 0, 2};
  b.mSphere = {5, 0, 0, 3};
  cGeometry g;
  // With flags 0 the holder keeps the caller's pointer, so the shape must outlive its use. Here a
  // and b are declared before g and are destroyed after it.
  g.setGeometry(&a, 0);
  EXPECT_EQ(g.getGeometry(), &a);
  EXPECT_FALSE(g.LocalAllocate);
  // Going from a reference to a copy has to allocate. If it copied in place it would write b's
  // values through the pointer into a, and a's radius, checked at the end, would be 3 instead of
  // 2.
  g.setGeometry(&b, cGeometry::SET_COPY);
  KxGeometry* own = g.getGeometry();
  EXPECT_NE(own, &b);
  EXPECT_TRUE(g.LocalAllocate);
  EXPECT_EQ(sphereOf(g).x, 5.0f);
  // An owned geometry of the same type copies in place.
  g.setGeometry(&a, cGeometry::SET_COPY);
  EXPECT_EQ(g.getGeometry(), own);
  EXPECT_EQ(sphereOf(g).x, 1.0f);
  g.setGeometry(nullptr, 0);
  EXPECT_EQ(g.getGeometry(), nullptr);
  EXPECT_FALSE(g.LocalAllocate);
  // The referenced shapes were never deleted: they are still usable here.
  EXPECT_EQ(a.mSphere.r, 2.0f);
}

TEST(GeometryTest, UpdateKeepsTheBoxWhileActive) {
  cGeometry g;
  KxGeomSphere s;
  s.mSphere = {1, 2, 3, 1};
  g.setGeometry(&s, cGeometry::SET_COPY);
  // Centre (1, 2, 3) with radius 1 gives the corners (0, 1, 2) and (2, 3, 4).
  g.update();
  EXPECT_EQ(g.GeometryAABB.minpos, KxVector3(0, 1, 2));
  EXPECT_EQ(g.GeometryAABB.maxpos, KxVector3(2, 3, 4));
  // With the centre at x 10 a refreshed box would start at x 9. The old 0 shows that update()
  // leaves the box alone while the holder is inactive, so it can lag behind the geometry.
  static_cast<KxGeomSphere*>(g.getGeometry())->mSphere.x = 10;
  g.setActive(false);
  g.update();
  EXPECT_EQ(g.GeometryAABB.minpos.x, 0.0f);
}

TEST(GeometryTest, ThePropertiesComeInTheirOrder) {
  cGeometry g;
  EXPECT_EQ(names(g), (std::vector<std::string>{"Type", "Active", "LocalAllocate", "GeometryAABB", "Geometry"}));
  // The expansion's list starts with the same five names as the base, and its own six follow.
  // Inserting a property in the middle, or registering the base part last, breaks this test.
  cGeometryExpansion e;
  EXPECT_EQ(names(e), (std::vector<std::string>{"Type", "Active", "LocalAllocate", "GeometryAABB", "Geometry",
                                                "Attribute", "Attribute(Bit)", "UserPtrAddr", "mpUserPtr", "UserID",
                                                "AutoDelete"}));
  KxPropertyList list;
  g.registerProperties(&list);
  // The flags are compared for equality, not tested bit by bit, so an additional flag fails as
  // well as a missing one.
  EXPECT_EQ(list.findProperty("Type")->getFlags(), KX_PROP_ACCESSOR | KX_PROP_NO_SAVE);
  EXPECT_EQ(list.findProperty("LocalAllocate")->getFlags(), KX_PROP_NO_TABLE);
  EXPECT_EQ(list.findProperty("GeometryAABB")->getFlags(), KX_PROP_NO_FILE);
  EXPECT_EQ(list.findProperty("Geometry")->getFlags(), KX_PROP_ACCESSOR | KX_PROP_TOOL_0004);
}

TEST(GeometryTest, TheBinaryFormReadsBack) {
  cGeometryExpansion g;
  KxGeomCapsule c;
  c.mCapsule = {KxVector3(1, 2, 3), KxVector3(4, 5, 6), 0.5f};
  g.setGeometry(&c, cGeometry::SET_COPY);
  g.Attribute = 0x1234;
  g.UserID = 77;
  const std::vector<u8> bytes = written(g);
  cGeometryExpansion back;
  ASSERT_TRUE(readInto(back, bytes));
  ASSERT_NE(back.getGeometry(), nullptr);
  EXPECT_TRUE(back.LocalAllocate);
  EXPECT_EQ(back.getGeometry()->getDTI(), &KxGeomCapsule::DTI);
  EXPECT_EQ(static_cast<KxGeomCapsule*>(back.getGeometry())->mCapsule.p1, KxVector3(4, 5, 6));
  EXPECT_EQ(back.GeometryAABB.maxpos, g.GeometryAABB.maxpos);
  EXPECT_EQ(back.Attribute, 0x1234u);
  EXPECT_EQ(back.UserID, 77u);
}

TEST(GeometryTest, TheUserObjectTravelsAsAnObjectFile) {
  cGeometryExpansion g;
  auto* filter = new nCollision::cScrCommonFilter;
  filter->mScrType = 0x55;
  // With AutoDelete set the holder deletes the filter allocated above, so the test has no delete
  // of its own.
  g.AutoDelete = true;
  g.setUserPtr(filter);
  const std::vector<u8> bytes = written(g);
  cGeometryExpansion back;
  ASSERT_TRUE(readInto(back, bytes));
  auto* read = kxCast<nCollision::cScrCommonFilter>(back.getUserPtr());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->mScrType, 0x55u);
  EXPECT_TRUE(back.AutoDelete);
}

TEST(GeometryTest, AClassIdThatIsNoGeometryOrAShortStreamFails) {
  KxGeomSphere s;
  s.mSphere = {0, 0, 0, 1};
  cGeometry good;
  good.setGeometry(&s, cGeometry::SET_COPY);
  const std::vector<u8> bytes = written(good);
  // The 53 bytes are one leading byte, the class id at 1 to 4, the sphere at 5 to 20 and the box
  // at 21 to 52. The patch at offset 1 and the cuts below depend on this layout: 3 bytes end
  // inside the id, 12 inside the sphere, 52 one byte before the end of the box.
  ASSERT_EQ(bytes.size(), 1u + 4 + 16 + 32);

  auto withId = [&](u32 id) {
    std::vector<u8> b = bytes;
    std::memcpy(b.data() + 1, &id, 4);
    return b;
  };
  struct Row {
    const char* name;
    std::vector<u8> bytes;
  } rows[] = {
      {"a class that is no geometry", withId(nCollision::cScrCommonFilter::DTI.getId())},
      {"the holder's own class", withId(cGeometry::DTI.getId())},
      {"an unknown id", withId(0x7abcdef1)},
      {"empty", {}},
      {"cut in the class id", std::vector<u8>(bytes.begin(), bytes.begin() + 3)},
      {"cut in the shape", std::vector<u8>(bytes.begin(), bytes.begin() + 12)},
      {"cut in the box", std::vector<u8>(bytes.begin(), bytes.end() - 1)},
  };
  for (const Row& row : rows) {
    cGeometry g;
    EXPECT_FALSE(readInto(g, row.bytes)) << row.name;
    // A failed read may leave the holder with or without a geometry. What is ruled out is an
    // object of a foreign class behind the geometry pointer, which later casts would misread.
    if (g.getGeometry()) {
      EXPECT_TRUE(g.getGeometry()->getDTI()->isKindOf(&KxGeometry::DTI)) << row.name;
    }
  }
}

TEST(GeometryTest, ACopiedUserObjectIsDeletedOnce) {
  int deletes = 0;
  {
    cGeometryExpansion original;
    original.AutoDelete = true;
    original.setUserPtr(new Counted(&deletes));
    {
      // Both holders have AutoDelete set and share one pointer, so that flag alone cannot decide
      // who deletes. ownsUserPtr() tells them apart: the copy does not own the object, and leaving
      // this block must not raise the count.
      cGeometryExpansion copy;
      copy.AutoDelete = true;
      copy.copy(&original);
      EXPECT_EQ(copy.getUserPtr(), original.getUserPtr());
      EXPECT_FALSE(copy.ownsUserPtr());
    }
    EXPECT_EQ(deletes, 0) << "the copy does not delete the original's object";
  }
  EXPECT_EQ(deletes, 1);
}

TEST(GeometryTest, SetUserPtrDeletesTheOldOneOnlyWithAutoDelete) {
  int deletes = 0;
  auto* first = new Counted(&deletes);
  // This one lives on the stack, so the holder must never delete it: AutoDelete is off before it
  // is set, and it is taken out again before the holder goes. It is declared after the counter,
  // which its destructor still increments.
  Counted second(&deletes);
  {
    cGeometryExpansion g;
    g.setUserPtr(first);
    g.AutoDelete = true;
    // Setting the same pointer with AutoDelete on is the trap: deleting the old object first would
    // leave the holder with a dangling pointer to the new one.
    g.setUserPtr(first);
    EXPECT_EQ(deletes, 0) << "the same pointer again";
    g.AutoDelete = false;
    g.setUserPtr(&second);
    EXPECT_EQ(deletes, 0);
    g.setUserPtr(nullptr);
  }
  delete first;
  EXPECT_EQ(deletes, 1);
}

TEST(GeometryTest, CopyTakesOnlyItsOwnKind) {
  cGeometry plain;
  plain.setGeometryType(KX_GEOM_SPHERE);
  plain.Active = false;
  cGeometryExpansion e;
  // plain is inactive and has a sphere, so an expansion that is still active and empty shows that
  // nothing at all was taken, not even the base part.
  e.copy(&plain);  // a base object is no expansion
  EXPECT_TRUE(e.Active);
  EXPECT_EQ(e.getGeometry(), nullptr);
  cGeometry g;
  g.copy(&e);
  g.copy(&plain);
  EXPECT_FALSE(g.Active);
  ASSERT_NE(g.getGeometry(), nullptr);
  EXPECT_NE(g.getGeometry(), plain.getGeometry()) << "an owned geometry is copied";
}

TEST(GeometryTest, AnObjectFileGeometryThatIsNotAdoptedIsDeleted) {
  // A holder that refers to its geometry stores it, but reads it back without
  // owning it: the made geometry must not stay behind (asan tells).
  KxGeomSphere shape;
  shape.mSphere = {1, 2, 3, 4};
  cGeometry referring;
  referring.setGeometry(&shape, 0);
  ASSERT_FALSE(referring.LocalAllocate);
  // The order test above has LocalAllocate ahead of Geometry. Here the flag is stored as false, so
  // the geometry that follows finds a holder that does not own, and the pointer stays null.
  const std::unique_ptr<cGeometry> back = kxtest::throughObjectFile(referring);
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->LocalAllocate);
  EXPECT_EQ(back->getGeometry(), nullptr);
}
