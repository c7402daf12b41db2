// The collision node: slots filled, shifted and appended by the geometry
// operations, the box of its elements, the copy with and without its element
// class and contents, and the binary form with the refusals of a count that
// the data cannot hold and of a broken element.
#include "engine/collision/cCollisionNode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/collision/cGeometryJoint.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/geometry/KxGeometry.h"

using nCollision::cCollisionNode;
using nCollision::cGeometry;

namespace {

KxGeomSphere sphereAt(f32 x, f32 r = 1.0f) {
  KxGeomSphere s;
  s.mSphere = {x, 0, 0, r};
  return s;
}

f32 xOf(const cCollisionNode& n, u32 i) {
  const KxGeometry* g = n.getGeometry(i);
  return g ? static_cast<const KxGeomSphere*>(g)->mSphere.x : -1.0f;
}

// A node of spheres at the given x (copies, owned by the elements).
void fill(cCollisionNode& n, std::initializer_list<f32> xs) {
  for (f32 x : xs) {
    KxGeomSphere s = sphereAt(x);
    n.addGeometry(&s, cGeometry::SET_COPY);
  }
}

std::vector<u8> written(cCollisionNode& n) {
  KxMemoryStream out;
  {
    KxStreamWriter w(&out);
    EXPECT_TRUE(n.writeBinary(&w, &out));
  }
  const auto* p = static_cast<const u8*>(out.getBuffer());
  return std::vector<u8>(p, p + out.getPosition());
}

bool readInto(cCollisionNode& n, std::vector<u8> bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  KxStreamReader r(&in);
  return n.readBinary(&r, &in);
}

}  // namespace

TEST(CollisionNodeTest, AFreshNodeHasItsDefaults) {
  cCollisionNode n;
  EXPECT_EQ(n.getEditDTI(), &cGeometry::DTI);
  EXPECT_TRUE(n.GeometryArray.isAutoDelete());
  EXPECT_EQ(n.BoundingAABB.maxpos, KxVector3(1, 1, 1));
  EXPECT_EQ(n.mDebugColor.r, 255);
  EXPECT_EQ(n.mDebugColor.g, 0);
  // A class that holds no geometry is no element class.
  cCollisionNode wrong(&KxGeomSphere::DTI);
  EXPECT_EQ(wrong.getEditDTI(), nullptr);
  KxGeomSphere s = sphereAt(0);
  EXPECT_EQ(wrong.addGeometry(&s, 0), -1);
  EXPECT_EQ(wrong.setGeometry(&s, 0, 0), -1);
  EXPECT_EQ(wrong.insertGeometry(&s, 0, 0), -1);
  KxPropertyList list;
  wrong.registerProperties(&list);
  KxProperty* edit = list.findProperty("EditDTI");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->getFlags() & (KX_PROP_NO_SAVE | KX_PROP_NO_TABLE), KX_PROP_NO_SAVE | KX_PROP_NO_TABLE);
}

TEST(CollisionNodeTest, TheGeometryOperationsFillShiftAndAppend) {
  struct Row {
    const char* name;
    void (*act)(cCollisionNode&, s32* result);
    s32 result;
    std::vector<f32> xs;  // the sphere of each slot, -1 for an empty one
  } rows[] = {
      {"add fills the slot emptied without compacting",
       [](cCollisionNode& n, s32* r) {
         n.removeGeometry(1, false);
         KxGeomSphere s = sphereAt(9);
         *r = n.addGeometry(&s, cGeometry::SET_COPY);
       },
       1, {0, 9, 2}},
      {"insert in a dense array moves the rest up",
       [](cCollisionNode& n, s32* r) {
         KxGeomSphere s = sphereAt(9);
         *r = n.insertGeometry(&s, 1, cGeometry::SET_COPY);
       },
       1, {0, 9, 1, 2}},
      {"insert into an empty slot moves nothing",
       [](cCollisionNode& n, s32* r) {
         n.removeGeometry(1, false);
         KxGeomSphere s = sphereAt(9);
         *r = n.insertGeometry(&s, 1, cGeometry::SET_COPY);
       },
       1, {0, 9, 2}},
      {"insert past the end sets, which appends",
       [](cCollisionNode& n, s32* r) {
         KxGeomSphere s = sphereAt(9);
         *r = n.insertGeometry(&s, 7, cGeometry::SET_COPY);
       },
       3, {0, 1, 2, 9}},
      {"set on an element replaces its geometry",
       [](cCollisionNode& n, s32* r) {
         KxGeomSphere s = sphereAt(9);
         *r = n.setGeometry(&s, 2, cGeometry::SET_COPY);
       },
       2, {0, 1, 9}},
      {"remove with compacting closes the gap",
       [](cCollisionNode& n, s32* r) { *r = n.removeGeometry(0, true); },
       1, {1, 2}},
      {"remove of an empty slot without compacting is refused",
       [](cCollisionNode& n, s32* r) {
         n.removeGeometry(1, false);
         *r = n.removeGeometry(1, false);
       },
       0, {0, -1, 2}},
      {"remove of an empty slot with compacting drops it",
       [](cCollisionNode& n, s32* r) {
         n.removeGeometry(1, false);
         *r = n.removeGeometry(1, true);
       },
       1, {0, 2}},
      {"remove out of range is refused",
       [](cCollisionNode& n, s32* r) { *r = n.removeGeometry(3, true); },
       0, {0, 1, 2}},
      {"clear deletes everything", [](cCollisionNode& n, s32* r) {
         n.clearGeometry();
         *r = s32(n.getGeometryNum());
       },
       0, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    cCollisionNode n;
    fill(n, {0, 1, 2});
    s32 result = -9;
    row.act(n, &result);
    EXPECT_EQ(result, row.result);
    ASSERT_EQ(n.getGeometryNum(), row.xs.size());
    for (u32 i = 0; i < row.xs.size(); ++i) EXPECT_EQ(xOf(n, i), row.xs[i]) << i;
  }
  // Set at index 5 of an array of 2 appends at 2.
  cCollisionNode n;
  fill(n, {0, 1});
  KxGeomSphere s = sphereAt(9);
  EXPECT_EQ(n.setGeometry(&s, 5, cGeometry::SET_COPY), 2);
  EXPECT_EQ(n.getGeometryNum(), 3u);
  EXPECT_EQ(xOf(n, 2), 9.0f);
  EXPECT_EQ(n.getGeometry(5), nullptr);
  EXPECT_EQ(n.getElement(5), nullptr);
  // Without SET_COPY the element refers to the caller's geometry.
  EXPECT_EQ(n.setGeometry(&s, 0, 0), 0);
  EXPECT_EQ(n.getGeometry(0), &s);
  n.clearGeometry();
}

TEST(CollisionNodeTest, UpdateBuildsTheBoxOfItsElementsWhileActive) {
  cCollisionNode n;
  fill(n, {0, 5});
  n.removeGeometry(1, false);
  fill(n, {-3});  // into slot 1
  n.getElement(0)->Active = false;  // its last box still counts
  n.getElement(0)->GeometryAABB = {KxVector3(10, 10, 10), KxVector3(11, 11, 11)};
  n.update();
  EXPECT_EQ(n.BoundingAABB.minpos, KxVector3(-4, -1, -1));
  EXPECT_EQ(n.BoundingAABB.maxpos, KxVector3(11, 11, 11));
  // Inactive: the box stays; updateBoundingAABB still builds it, from each element's updateAABB.
  n.Active = false;
  n.getElement(0)->Active = true;
  n.update();
  EXPECT_EQ(n.BoundingAABB.maxpos, KxVector3(11, 11, 11));
  n.updateBoundingAABB();
  EXPECT_EQ(n.BoundingAABB.minpos, KxVector3(-4, -1, -1));
  EXPECT_EQ(n.BoundingAABB.maxpos, KxVector3(1, 1, 1));
}

TEST(CollisionNodeTest, SetupRunsOnceUntilReset) {
  cCollisionNode n;
  EXPECT_TRUE(n.isSetupPending(false));
  EXPECT_TRUE(n.isSetupPending(true));
  EXPECT_FALSE(n.isSetupPending(true));
  n.resetSetup();
  EXPECT_TRUE(n.isSetupPending(false));
}

TEST(CollisionNodeTest, CopyFromBringsTheArrayToTheOthersLength) {
  cCollisionNode other;
  fill(other, {0, 1, 2});
  other.removeGeometry(1, false);
  other.mDebugColor = KxColor(1, 2, 3, 4);
  other.mSetupDone = true;
  other.Active = false;
  other.update();

  // Deep: every element copies the other's; the empty slot stays empty.
  cCollisionNode deep;
  fill(deep, {7, 7, 7, 7});
  deep.copyFrom(&other, false, true);
  ASSERT_EQ(deep.getGeometryNum(), 3u);
  EXPECT_EQ(xOf(deep, 0), 0.0f);
  EXPECT_NE(deep.getGeometry(0), other.getGeometry(0)) << "an owned geometry is copied";
  EXPECT_EQ(xOf(deep, 1), 7.0f) << "a slot the other has empty is left";
  EXPECT_EQ(xOf(deep, 2), 2.0f);
  EXPECT_EQ(deep.mDebugColor.a, 4);
  EXPECT_TRUE(deep.mSetupDone);
  EXPECT_FALSE(deep.Active);

  // Not deep: new elements of the element class, without contents.
  cCollisionNode shallow;
  shallow.copyFrom(&other, false, false);
  ASSERT_EQ(shallow.getGeometryNum(), 3u);
  ASSERT_NE(shallow.getElement(0), nullptr);
  EXPECT_EQ(shallow.getGeometry(0), nullptr);
  EXPECT_EQ(shallow.getElement(1), nullptr);

  // The element class follows the other's unless kept.
  cCollisionNode joints(&nCollision::cGeometryJoint::DTI);
  cCollisionNode kept;
  kept.copyFrom(&joints, true, true);
  EXPECT_EQ(kept.getEditDTI(), &cGeometry::DTI);
  kept.copyFrom(&joints, false, true);
  EXPECT_EQ(kept.getEditDTI(), &nCollision::cGeometryJoint::DTI);

  // copy is the deep copy with the other's element class; itself and other classes are left.
  cCollisionNode viaCopy;
  viaCopy.copy(&other);
  EXPECT_EQ(xOf(viaCopy, 2), 2.0f);
  viaCopy.copy(&viaCopy);
  cGeometry notANode;
  viaCopy.copy(&notANode);
  EXPECT_EQ(viaCopy.getGeometryNum(), 3u);
}

TEST(CollisionNodeTest, TheBinaryFormReadsBack) {
  cCollisionNode n;
  fill(n, {0, 1, 4});
  n.removeGeometry(1, false);
  const std::vector<u8> bytes = written(n);
  // Active, count, per slot a flag and the element's form, then the box.
  EXPECT_EQ(bytes[0], 1);
  u32 count = 0;
  std::memcpy(&count, bytes.data() + 1, 4);
  EXPECT_EQ(count, 3u);
  cCollisionNode back;
  ASSERT_TRUE(readInto(back, bytes));
  ASSERT_EQ(back.getGeometryNum(), 3u);
  EXPECT_EQ(xOf(back, 0), 0.0f);
  // An empty slot reads back as an element without a geometry.
  ASSERT_NE(back.getElement(1), nullptr);
  EXPECT_EQ(back.getGeometry(1), nullptr);
  EXPECT_EQ(xOf(back, 2), 4.0f);
  EXPECT_EQ(back.BoundingAABB.minpos, KxVector3(-1, -1, -1));
  EXPECT_EQ(back.BoundingAABB.maxpos, KxVector3(5, 1, 1));
  // Without an element class neither direction works.
  cCollisionNode none(&KxObject::DTI);
  EXPECT_FALSE(readInto(none, bytes));
}

TEST(CollisionNodeTest, AHugeCountOrABrokenElementFailsTheNode) {
  cCollisionNode good;
  fill(good, {0, 1});
  const std::vector<u8> bytes = written(good);
  const size_t element = (bytes.size() - 1 - 4 - 32) / 2;  // flag and form of one sphere

  auto withCount = [&](u32 c) {
    std::vector<u8> b = bytes;
    std::memcpy(b.data() + 1, &c, 4);
    return b;
  };
  auto brokenSecond = [&]() {
    std::vector<u8> b = bytes;
    const u32 unknown = 0x7abcdef1;
    // The second element's class id: after its flag and Active byte.
    std::memcpy(b.data() + 1 + 4 + element + 2, &unknown, 4);
    return b;
  };
  struct Row {
    const char* name;
    std::vector<u8> bytes;
  } rows[] = {
      {"a count far beyond the data", withCount(0xFFFFFFFF)},
      {"a count one beyond what the flags allow", withCount(u32(bytes.size()))},
      {"a count of three with two elements", withCount(3)},
      {"the second element's class unknown", brokenSecond()},
      {"cut inside the second element", std::vector<u8>(bytes.begin(), bytes.begin() + 1 + 4 + element + 10)},
      {"cut in the box", std::vector<u8>(bytes.begin(), bytes.end() - 4)},
      {"cut in the count", std::vector<u8>(bytes.begin(), bytes.begin() + 3)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    cCollisionNode n;
    fill(n, {5});
    EXPECT_FALSE(readInto(n, row.bytes));
    EXPECT_EQ(n.getGeometryNum(), 0u) << "no half-read element is kept";
  }
}
