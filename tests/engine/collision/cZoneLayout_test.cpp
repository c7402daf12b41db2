// The zone layout instance: its fields and properties in order, the update
// by the resource's layout kind, the world offset, the tree of changed
// elements, the classes its serialised parts must have, and the order of
// its end (elements before the resource whose block they may use).
#include "engine/collision/cZoneLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/collision/ShapeInfoSphere.h"
#include "engine/collision/cContentsPool.h"
#include "engine/collision/cDynamicBVHMaster.h"
#include "engine/collision/cInGameGroupManager.h"
#include "engine/collision/cLayoutElement.h"
#include "engine/collision/rZone.h"
#include "engine/core/KxPropertyList.h"
#include "tests/engine/collision/CollisionObjectFile.h"

using nZone::cLayoutElement;
using Manager = cZoneLayout::cInGameGroupManager;
using Master = cZoneLayout::cDynamicBVHMaster;

namespace {

// Builds small zone resources and layouts in memory and follows them through construction, update,
// property access, a round trip through an object file and destruction. The resource's kind
// decides where the trees live: kind 2 gives the layout one tree, while kind 1 gives each group
// manager its own. Changes to elements are queued and reach a tree at its update. Resources are
// reference counted, so a test gives up its own reference while the layout keeps another, and the
// layout's elements must be destroyed before that last reference goes.
std::vector<std::string> namesOf(KxObject& object) {
  KxPropertyList list;
  object.registerProperties(&list);
  std::vector<std::string> names;
  for (const KxProperty* p = list.getFirst(); p; p = p->getNewer()) names.push_back(p->getName());
  return names;
}

// Two dynamic spheres in groups 0 and 1 and a static box in group 0.
rZone* makeResource(u32 kind) {
  // The caller gets a reference it must release itself. A layout built on the resource holds
  // another, so the release may come straight after the layout's construction.
  auto* res = new rZone();
  auto* elements = new cLayoutElement[3];
  for (u32 i = 0; i < 3; ++i) {
    // The two spheres are dynamic and sit in different groups, which is where the expected leaf
    // counts come from: two in the layout's single tree, or one in each group's tree. The static
    // box never adds a leaf.
    elements[i].changeShapeType(i < 2 ? nZone::SHAPE_SPHERE : nZone::SHAPE_AABB);
    elements[i].mIsDynamic = i < 2;
    elements[i].mLayoutGroupIndex = i == 1 ? 1 : 0;
  }
  res->setElements(elements, 3);
  res->mType = kind;
  return res;
}

// Kept outside both objects because it is read and written while they are being destroyed. A test
// using it must reset it first.
bool gResourceGone = false;

class ProbeZone : public rZone {
 public:
  // Runs before the rZone destructor, so the flag is already set while the base class takes down
  // its own parts.
  ~ProbeZone() override { gResourceGone = true; }
};

// Notes whether the resource was already gone when it was destroyed.
class ProbeElement : public cLayoutElement {
  KX_DECLARE_DTI(ProbeElement)
 public:
  // Writes through the pointer without a null test, so sawResourceGone must be set before the
  // probe is destroyed.
  ~ProbeElement() override { *sawResourceGone = gResourceGone; }
  bool* sawResourceGone = nullptr;
};

}  // namespace

KX_DEFINE_DTI(ProbeElement, nZone::cLayoutElement, 0);

TEST(ZoneLayoutInstance, FieldsAndPropertiesInOrder) {
  cZoneLayout layout;
  EXPECT_EQ(layout.mIndex, 0x7FFFFFFFu);
  EXPECT_EQ(layout.getNativeResource(), nullptr);
  EXPECT_EQ(layout.getContentsPool(), nullptr);
  EXPECT_EQ(layout.getDynamicBvhMaster(), nullptr);
  EXPECT_FALSE(layout.mFlgEnableApplyOffset);
  // The whole list is compared, so a property that is added, renamed or moved fails here just as a
  // missing one does.
  EXPECT_EQ(namesOf(layout),
            (std::vector<std::string>{"mIndex", "mHandle", "mpNativeResource", "mpContentsPool",
                                      "mLayoutElementArray", "mGroupManagerArray", "mWorldOffset",
                                      "mFlgEnableApplyOffset"}));
  Manager m;
  EXPECT_EQ(m.mIndex, 0x7FFFFFFFu);
  EXPECT_TRUE(m.mFlgEnable);
  EXPECT_EQ(m.getDynamicBvhMaster(), nullptr);
  EXPECT_EQ(namesOf(m), (std::vector<std::string>{"mIndex", "mFlgEnable", "mpUserOwner", "mpSystemOwner",
                                                  "mpResourceGroupManager", "mpDynamicBvhMaster"}));
  Master tree;
  EXPECT_FALSE(tree.isDirty());
  EXPECT_EQ(namesOf(tree), std::vector<std::string>{"mDynamicBVH"});
}

TEST(ZoneLayoutInstance, UpdateByTheResourcesLayoutKind) {
  struct Row {
    const char* name;
    u32 kind;
    bool tree;
    u32 leaves;
    bool restored;
  };
  // Kind 1 hangs its trees on group managers and makeResource adds none, so its update puts the
  // shapes back but has nowhere to place a leaf.
  for (const Row& row : {Row{"kind 2: the layout's tree", 2, true, 2, true},
                         Row{"kind 1 without managers: no tree", 1, false, 0, true},
                         Row{"another kind: nothing", 3, false, 0, false}}) {
    SCOPED_TRACE(row.name);
    rZone* res = makeResource(row.kind);
    cZoneLayout layout(res);
    res->release();
    EXPECT_EQ(layout.getDynamicBvhMaster() != nullptr, row.tree);
    // Moves the static box up by 30. Its lowest y is 0 again after an update that restores the
    // shapes, and stays away from 0 when the kind makes the update do nothing.
    layout.getElement(2)->mpShapeInfo->offset({0, 30, 0});
    layout.update();
    EXPECT_EQ(layout.getLeafNum(), row.leaves);
    EXPECT_EQ(layout.getElement(2)->mpShapeInfo->getAABB().minpos.y == 0, row.restored);
  }
  cZoneLayout none;
  none.update();  // without a resource: nothing
  EXPECT_EQ(none.getLeafNum(), 0u);
}

namespace {

// Room for managers a zone file would place in its block: the resource
// destroys them in place and frees no memory of this.
struct ManagerBlock {
  // Raw storage, aligned for the managers: nothing is constructed until placeIn runs, and the
  // block itself destroys nothing.
  alignas(alignof(rZone::cGroupManager)) unsigned char bytes[2 * sizeof(rZone::cGroupManager)];
  // The resource is given a pointer into this block, not a copy, so the block must outlive it.
  // There is room for two managers, so n must not exceed 2.
  void placeIn(rZone* res, u32 n) {
    auto* m = reinterpret_cast<rZone::cGroupManager*>(bytes);
    for (u32 i = 0; i < n; ++i) new (&m[i]) rZone::cGroupManager();
    res->mpGroupManagerArray = m;
    res->mGroupManagerNum = n;
  }
};

}  // namespace

TEST(ZoneLayoutInstance, KindOneGivesEachGroupItsTree) {
  // Declared before the layout so that it is destroyed after it. The layout's reference keeps the
  // resource alive until the end of the scope, and the resource then destroys its managers inside
  // this storage.
  ManagerBlock block;
  rZone* res = makeResource(1);
  block.placeIn(res, 2);
  cZoneLayout layout(res);
  ASSERT_EQ(layout.getGroupManagerNum(), 2u);
  for (u32 i = 0; i < 2; ++i) {
    Manager* m = layout.getGroupManager(i);
    EXPECT_EQ(m->mIndex, i);
    // The layout makes its own manager for each group and points it at the resource's manager of
    // the same index.
    EXPECT_EQ(m->mpResourceGroupManager, res->getGroupManager(i));
    ASSERT_TRUE(m->getDynamicBvhMaster());
  }
  layout.update();
  EXPECT_EQ(layout.getGroupManager(0)->getDynamicBvhMaster()->getTree().getLeafNum(), 1u);
  EXPECT_EQ(layout.getGroupManager(1)->getDynamicBvhMaster()->getTree().getLeafNum(), 1u);
  // The lookup goes by element index, whichever group's tree holds the leaf: element 1 is in the
  // second group.
  EXPECT_NE(layout.getLeaf(1), nullptr);
  EXPECT_EQ(layout.getLeaf(2), nullptr) << "the static element has no leaf";
  res->release();
}

TEST(ZoneLayoutInstance, TheOffsetAddsAtAZeroPositionAndIsReplacedOtherwise) {
  struct Row {
    const char* name;
    KxVector3 position1, position2, expected;
  };
  const KxVector3 zero, at(0, 0, 5);
  // A zero position adds the offset to what is stored: (1, 0, 0) and then (2, 0, 0) give (3, 0,
  // 0). Any other position here is stored in place of the sum and the offset passed with it is
  // dropped. In the last row (0, 0, 5) is stored first, and adding (2, 0, 0) then gives (2, 0, 5).
  for (const Row& row : {Row{"zero twice adds both", zero, zero, KxVector3(3, 0, 0)},
                         Row{"a position replaces", zero, at, at},
                         Row{"zero after a position adds to it", at, zero, KxVector3(2, 0, 5)}}) {
    SCOPED_TRACE(row.name);
    cZoneLayout layout;
    layout.setWorldOffset(KxVector3(1, 0, 0), row.position1);
    layout.setWorldOffset(KxVector3(2, 0, 0), row.position2);
    EXPECT_TRUE(layout.mFlgEnableApplyOffset);
    EXPECT_EQ(layout.mWorldOffset, row.expected);
  }
}

TEST(ZoneLayoutInstance, TheTreeTakesOnlyQueuedChangesAndEndsWithTheCurrentBox) {
  cLayoutElement e;
  e.changeShapeType(nZone::SHAPE_SPHERE);
  Master tree;
  tree.update();
  EXPECT_EQ(tree.getLeaf(&e), nullptr) << "nothing queued, nothing done";
  ASSERT_TRUE(tree.request(Master::PENDING_ENABLE, &e));
  EXPECT_TRUE(tree.isDirty());
  tree.update();
  ASSERT_NE(tree.getLeaf(&e), nullptr);
  EXPECT_FALSE(tree.isDirty());
  EXPECT_EQ(tree.getPendingNum(Master::PENDING_ENABLE), 0u);
  // Disabled and enabled again between two updates, and moved.
  e.mIsEnable = false;
  tree.request(Master::PENDING_ENABLE, &e);
  e.mIsEnable = true;
  e.mpShapeInfo->offset({40, 0, 0});
  tree.request(Master::PENDING_SHAPE, &e);
  // The element is queued under two kinds of change, but what counts is its state now: it is
  // enabled and moved by 40, so it has a leaf with the moved box, and the earlier disabling leaves
  // no trace.
  tree.update();
  ASSERT_NE(tree.getLeaf(&e), nullptr);
  EXPECT_EQ(tree.getLeaf(&e)->mAABB.minpos.x, e.mpShapeInfo->getAABB().minpos.x);
  e.mIsEnable = false;
  // Removal uses the same request as enabling; the element's flag at the update decides which of
  // the two happens.
  tree.request(Master::PENDING_ENABLE, &e);
  tree.update();
  EXPECT_EQ(tree.getLeaf(&e), nullptr);
  EXPECT_EQ(tree.getTree().getLeafNum(), 0u);
}

TEST(ZoneLayoutInstance, TheElementsGoBeforeTheResource) {
  gResourceGone = false;
  // Starts as true so that the test also fails if the probe is never destroyed and never writes
  // its answer.
  bool sawGone = true;
  auto* res = new ProbeZone();
  res->mType = 2;
  {
    // The inner scope ends the layout, and with it the probe and the resource, while both flags
    // can still be read.
    cZoneLayout layout;
    layout.setNativeResource(res);
    res->release();  // the layout holds the last reference
    KxPropertyList list;
    layout.registerProperties(&list);
    KxProperty* elements = list.findProperty("mLayoutElementArray");
    ASSERT_TRUE(elements);
    elements->setArrayCount(1);
    ASSERT_EQ(layout.getElementNum(), 1u);
    // Must come from the heap: it replaces the element made by setArrayCount, and the layout
    // deletes it.
    auto* probe = new ProbeElement;
    probe->sawResourceGone = &sawGone;
    elements->setIndex(0);
    elements->setClass(probe);
    ASSERT_EQ(layout.getElement(0), probe);
    EXPECT_EQ(probe->mpOwner, &layout);
  }
  EXPECT_TRUE(gResourceGone);
  EXPECT_FALSE(sawGone) << "the element was destroyed while the resource still stood";
}

TEST(ZoneLayoutInstance, SerialisedPartsMustBeOfTheirClasses) {
  cZoneLayout layout;
  KxPropertyList list;
  layout.registerProperties(&list);
  KxProperty* pool = list.findProperty("mpContentsPool");
  ASSERT_TRUE(pool);
  // It lives on the stack, so refusing it matters beyond its class: a layout that adopted it would
  // later delete an object that never came from new.
  KxObject notAPool;
  pool->setClass(&notAPool);
  EXPECT_EQ(layout.getContentsPool(), nullptr);
  pool->setClass(new nZone::cContentsPool);  // adopted: the layout deletes it
  EXPECT_NE(layout.getContentsPool(), nullptr);
  KxProperty* elements = list.findProperty("mLayoutElementArray");
  elements->setArrayCount(2);
  cLayoutElement* first = layout.getElement(0);
  KxObject notAnElement;
  elements->setIndex(1);
  elements->setClass(&notAnElement);
  elements->setClass(first);  // already held at 0: one owner
  // After both refusals slot 1 still holds the element setArrayCount gave it. With the same
  // element in two slots the layout would delete it twice.
  EXPECT_NE(layout.getElement(1), first);
  EXPECT_NE(layout.getElement(1), nullptr);
  // Past the count the accessor gives nothing.
  EXPECT_EQ(layout.getElement(2), nullptr);
}

TEST(ZoneLayoutInstance, AnObjectFileRebuildsElementsAndManagers) {
  ManagerBlock block;
  rZone* res = makeResource(2);
  block.placeIn(res, 1);
  cZoneLayout layout(res);
  layout.mIndex = 4;
  layout.mWorldOffset = KxVector3(1, 2, 3);
  // What points into the resource is not written: a file makes its own
  // objects for such references, which nothing would own.
  for (u32 i = 0; i < layout.getElementNum(); ++i) layout.getElement(i)->mpContentsPool = nullptr;
  layout.getGroupManager(0)->mpResourceGroupManager = nullptr;
  std::unique_ptr<cZoneLayout> back = kxtest::throughObjectFile(layout);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->mIndex, 4u);
  EXPECT_EQ(back->mWorldOffset, KxVector3(1, 2, 3));
  ASSERT_EQ(back->getElementNum(), 3u);
  for (u32 i = 0; i < 3; ++i) {
    // The owner must be the rebuilt layout, since the original is a different object with its own
    // lifetime.
    EXPECT_EQ(back->getElement(i)->mpOwner, back.get());
    EXPECT_EQ(back->getElement(i)->mIsDynamic, i < 2);
  }
  ASSERT_EQ(back->getGroupManagerNum(), 1u);
  EXPECT_EQ(back->getGroupManager(0)->mIndex, 0u);
  res->release();
}

// Written as they are, the references into the resource come back as objects
// the file made: the layout deletes each once (leak-checked under asan).
TEST(ZoneLayoutInstance, AnObjectFileNamingTheResourcesPartsLeavesNothingBehind) {
  ManagerBlock block;
  rZone* res = makeResource(2);
  block.placeIn(res, 2);
  cZoneLayout layout(res);
  std::unique_ptr<cZoneLayout> back = kxtest::throughObjectFile(layout);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->getElementNum(), 3u);
  const nZone::cContentsPool* pool = back->getElement(0)->mpContentsPool;
  ASSERT_NE(pool, nullptr);
  EXPECT_NE(pool, &res->mContentsPool);
  for (u32 i = 1; i < 3; ++i) EXPECT_EQ(back->getElement(i)->mpContentsPool, pool) << "one object, shared";
  ASSERT_EQ(back->getGroupManagerNum(), 2u);
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_NE(back->getGroupManager(i)->mpResourceGroupManager, nullptr);
    EXPECT_NE(back->getGroupManager(i)->mpResourceGroupManager, res->getGroupManager(i));
  }
  // Ends the rebuilt layout while the original and its resource still stand. Its three elements
  // name one pool, so deleting once per element would free that pool three times.
  back.reset();
  res->release();
}

// A pool the layout owns and its elements name is deleted once, by the layout.
TEST(ZoneLayoutInstance, ElementsNamingTheLayoutsOwnPoolAreNotItsOwners) {
  cZoneLayout layout;
  KxPropertyList list;
  layout.registerProperties(&list);
  list.findProperty("mpContentsPool")->setClass(new nZone::cContentsPool);
  KxProperty* elements = list.findProperty("mLayoutElementArray");
  elements->setArrayCount(2);
  for (u32 i = 0; i < 2; ++i) layout.getElement(i)->mpContentsPool = layout.getContentsPool();
  std::unique_ptr<cZoneLayout> back = kxtest::throughObjectFile(layout);
  ASSERT_TRUE(back);
  ASSERT_NE(back->getContentsPool(), nullptr);
  // Sharing survives the round trip: the elements name the rebuilt layout's pool and not copies of
  // it. When the layout ends, the pool must go through its owning pointer alone, without being
  // counted again for the elements.
  for (u32 i = 0; i < 2; ++i) EXPECT_EQ(back->getElement(i)->mpContentsPool, back->getContentsPool());
}
