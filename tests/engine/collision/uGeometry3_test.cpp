// The geometry-3 unit: the group chosen by ID or index with the setters that
// ignore missing groups, the index set at construction, restore and
// translate, and the node mirror by user-pointer mode.
#include "engine/collision/uGeometry3.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/KxPropertyList.h"
#include "engine/geometry/KxGeometry.h"

using nCollision::cCollisionNodeObject;
using nCollision::cGeometryExpansion;
using nCollision::cGeometryJointGroup;

namespace {

// Group 0 holds `first` spheres at x = 0, 1, ..., group 1 one sphere at
// x = 10; ID 5 names group 1 and ID 7 group 0.
rGeometry3* twoGroups(u32 first = 3) {
  auto* r = new rGeometry3;
  for (u32 g = 0; g < 2; ++g) {
    auto* group = new cGeometryJointGroup;
    const u32 n = g == 0 ? first : 1;
    for (u32 i = 0; i < n; ++i) {
      KxGeomSphere s;
      // The x values tell the groups apart: a first sphere at 0 comes from group 0 and one at 10
      // from group 1, which is all firstX needs to show which group was chosen.
      s.mSphere = {g == 0 ? f32(i) : 10.0f, 0, 0, 0.5f};
      group->addGeometry(&s, nCollision::cGeometry::SET_COPY);
    }
    r->addGroup(group);
  }
  r->resizeUniqueIDTable(8);
  // Two groups have the indexes 0 and 1, so 2 is the first value that names none. Every ID starts
  // that way, and then 5 and 7 are given real groups.
  for (u32 id = 0; id < 8; ++id) r->setUniqueIDTable(2, id);  // 2: no group
  r->setUniqueIDTable(1, 5);
  r->setUniqueIDTable(0, 7);
  return r;
}

f32 firstX(uGeometry3& u) {
  const KxGeometry* g = u.getGeometryGroup().getGeometry(0);
  // An empty group gives -1, a value that no sphere of twoGroups has, so a missing shape cannot
  // pass for a chosen group.
  return g ? static_cast<const KxGeomSphere*>(g)->mSphere.x : -1;
}

}  // namespace

TEST(Geometry3Unit, FieldsStartAsDocumented) {
  std::unique_ptr<KxObject> made(uGeometry3::DTI.newInstance());
  auto* u = static_cast<uGeometry3*>(made.get());
  ASSERT_TRUE(u);
  EXPECT_EQ(u->getUseGroupIndex(), 0u) << "not left unset";
  // The object is made through its class record, so these values have to come from the
  // constructor; nothing else has set them.
  EXPECT_EQ(u->getUseGroupID(), 0xFFFFFFFFu);
  EXPECT_TRUE(u->mFlgUseGroupID);
  EXPECT_EQ(u->mUserPtrUseMode, 0u);
  EXPECT_STREQ(u->getName(), "uGeometry3");
}

TEST(Geometry3Unit, SettersTakeOnlyGroupsTheResourceHas) {
  rGeometry3* r = twoGroups();
  uGeometry3 u;
  u.setUseGroupID(5);
  EXPECT_EQ(u.getUseGroupID(), 0xFFFFFFFFu) << "without a resource nothing is taken";
  u.setResource(r);
  EXPECT_EQ(r->getRefCount(), 2);
  EXPECT_EQ(u.getGeometryGroup().getGeometryNum(), 0u) << "ID 0xFFFFFFFF names no group";
  struct Row {
    const char* name;
    bool byId;
    u32 value;
    u32 id, index;
    f32 x;
  };
  // The rows share one unit and depend on their order: a refused value must leave what the row
  // before it set. ID 3 maps to index 2 and ID 99 lies past the table of 8, so both keep ID 5 and
  // x = 10. The last row leaves index 1 behind for the mode switch below.
  for (const Row& row : {Row{"ID of group 1", true, 5, 5, 0, 10},
                         Row{"ID mapped to no group", true, 3, 5, 0, 10},
                         Row{"ID outside the table", true, 99, 5, 0, 10},
                         Row{"ID of group 0", true, 7, 7, 0, 0},
                         Row{"index past the groups is ignored", false, 2, 7, 0, 0},
                         Row{"index 1 taken but not shown in ID mode", false, 1, 7, 1, 0}}) {
    SCOPED_TRACE(row.name);
    if (row.byId) u.setUseGroupID(row.value);
    else u.setUseGroupIndex(row.value);
    EXPECT_EQ(u.getUseGroupID(), row.id);
    EXPECT_EQ(u.getUseGroupIndex(), row.index);
    EXPECT_EQ(firstX(u), row.x);
  }
  // Switching the mode alone restores nothing until the event.
  u.setPropertyBool("mFlgUseGroupID", false);
  // The sphere of group 0 is still there although the mode now asks for index 1: the flag is read
  // at the next restore, not when it is written.
  EXPECT_EQ(firstX(u), 0);
  KxPropertyList list;
  u.registerProperties(&list);
  KxProperty* restore = list.findProperty("RestoreGeometry");
  ASSERT_TRUE(restore);
  // The event copies the group again, now by index. The last row stored index 1, so the sphere at
  // x = 10 appears.
  restore->callEvent();
  EXPECT_EQ(firstX(u), 10) << "the group chosen by index";
  u.setResource(r);
  EXPECT_EQ(r->getRefCount(), 2) << "the same resource again";
  u.setResource(nullptr);
  EXPECT_EQ(r->getRefCount(), 1);
  r->release();
}

TEST(Geometry3Unit, TranslateRestoresWithAZeroBaseAndMovesOtherwise) {
  rGeometry3* r = twoGroups();
  uGeometry3 u;
  u.setResource(r);
  u.setUseGroupID(7);
  // Moving the unit's own copy to 4 separates the two outcomes: a shift by 1 gives 5, a restore
  // gives the resource's 0. Had the copy stayed at 0, a restore could not be told from no action.
  static_cast<KxGeomSphere*>(u.getGeometryGroup().getGeometry(0))->mSphere.x = 4;
  u.shiftOrigin(KxVector3(1, 0, 0), KxVector3(0, 0, 2));
  EXPECT_EQ(firstX(u), 5);
  u.shiftOrigin(KxVector3(1, 0, 0), KxVector3(0, 0, 0));
  EXPECT_EQ(firstX(u), 0) << "the resource's shape";
  u.setResource(nullptr);
  r->release();
}

TEST(Geometry3Unit, TheNodeMirrorsTheGroupByUserPointerMode) {
  struct Row {
    const char* name;
    u32 mode;
  };
  for (const Row& row : {Row{"records", 0}, Row{"keep", 1}, Row{"free objects", 2}}) {
    SCOPED_TRACE(row.name);
    rGeometry3* r = twoGroups(3);
    uGeometry3 u;
    u.setResource(r);
    u.setUseGroupID(7);
    u.mUserPtrUseMode = row.mode;
    auto* node = new cCollisionNodeObject;
    KxGeomSphere extra;
    extra.mSphere = {0, 0, 0, 1};
    // Five shapes against the group's three make the mirror both overwrite and shrink: the first
    // three must take x = 0, 1, 2 and the last two must go.
    for (u32 i = 0; i < 5; ++i) node->addGeometry(&extra, nCollision::cGeometry::SET_COPY);
    KxObject keptUser, keptOwner;
    // The user pointer and the owner are set before the move so that mode 1 has something to keep.
    // The other modes must replace both.
    kxCast<cGeometryExpansion>(node->getElement(0))->shareUserPtr(&keptUser);
    node->setOwner(&keptOwner, nullptr);
    // The unit takes the node over, so the test does not delete it.
    u.setColliderNode(node);
    auto* free = new KxObject;
    u.getGeometryGroup().mpFreeObject = free;  // both deleted by the group
    u.getGeometryGroup().getJointElement(0)->mpFreeObject = new KxObject;
    u.move();
    ASSERT_EQ(node->getGeometryNum(), 3u) << "the two surplus shapes removed";
    for (u32 i = 0; i < 3; ++i)
      EXPECT_EQ(static_cast<const KxGeomSphere*>(node->getGeometry(i))->mSphere.x, f32(i));
    KxObject* user = kxCast<cGeometryExpansion>(node->getElement(0))->getUserPtr();
    switch (row.mode) {
      case 0:
        // Mode 0 points back at the unit's own copy: each shape names its joint element and the
        // node names the whole group, not the resource's objects.
        EXPECT_EQ(user, u.getGeometryGroup().getJointElement(0));
        EXPECT_EQ(node->Owner, &u.getGeometryGroup());
        break;
      case 1:
        EXPECT_EQ(user, &keptUser);
        EXPECT_EQ(node->Owner, &keptOwner);
        break;
      default:
        // Mode 2 passes on the free objects, the element's for the shape and the group's for the
        // node. The null check below matters because two null pointers would also compare equal.
        EXPECT_EQ(user, u.getGeometryGroup().getElementFreeObject(0));
        EXPECT_NE(user, nullptr);
        EXPECT_EQ(node->Owner, free);
    }
    u.setResource(nullptr);
    r->release();
  }
}

TEST(Geometry3Unit, ANodeOfAnotherClassIsRefused) {
  uGeometry3 u;
  u.setColliderNode(new KxObject);  // deleted, not kept (asan sees a leak otherwise)
  EXPECT_EQ(u.getColliderNode(), nullptr);
  // With neither a resource nor a node the move has nothing to mirror, and it must get through
  // without reading either.
  u.move();
}
