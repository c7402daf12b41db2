// The zone system with its layouts, the listeners' hit buffer and the
// contents records.
#include "engine/collision/sZone.h"

#include <gtest/gtest.h>

#include "engine/collision/ShapeInfoSphere.h"
#include "engine/collision/cLayoutElement.h"
#include "engine/collision/cZoneContents.h"
#include "engine/collision/cZoneExtendObject.h"
#include "engine/collision/cZoneLayout.h"
#include "engine/collision/cZoneListener.h"
#include "engine/collision/rZone.h"
#include "engine/core/KxPropertyList.h"

namespace {

using nZone::cLayoutElement;

// A contents record with a field of its own, reached only by the property copy.
class ZoneTestContents : public cZoneContents {
  // Together with the definition below the class, this enters the type in the registry as a child
  // of cZoneContents.
  KX_DECLARE_DTI(ZoneTestContents)
 public:
  // The base class adds its properties first, so mValue follows them. The property holds the
  // address of this object's member and must not be used once the object is gone.
  void registerProperties(KxPropertyList* list) override {
    cZoneContents::registerProperties(list);
    list->addField<KX_PROP_U32>("mValue", this, &mValue);
  }
  u32 mValue = 0;
};
KX_DEFINE_DTI(ZoneTestContents, cZoneContents, 0);

// A resource of one dynamic sphere and one static box.
rZone* makeResource() {
  // The resource is returned with one reference that belongs to the caller. The tests hand it to
  // their layouts, which take references of their own, and then release it.
  auto* res = new rZone();
  // The array passes to the resource through setElements and is not deleted here. The dynamic
  // sphere comes first and the static box second, and the layout tests rely on that order.
  auto* elements = new cLayoutElement[2];
  elements[0].changeShapeType(nZone::SHAPE_SPHERE);
  elements[0].mIsDynamic = true;
  elements[1].changeShapeType(nZone::SHAPE_AABB);
  res->setElements(elements, 2);
  res->mType = 2;
  return res;
}

// ---- the system ----

TEST(ZoneSystem, InstancePointerFollowsTheSystemsLife) {
  EXPECT_EQ(sZone::get(), nullptr);
  {
    sZone zone;
    // The pointer is set by the constructor and cleared again by the destructor, so sZone::get()
    // gives null outside the system's life and callers must check for it.
    EXPECT_EQ(sZone::mpInstance.load(), &zone);
    EXPECT_EQ(sZone::get(), &zone);
  }
  EXPECT_EQ(sZone::get(), nullptr);
}

TEST(ZoneSystem, WithoutLayoutsEveryEntryDoesNothing) {
  sZone zone;
  // Each call must cope with an empty layout array, in any order and without an earlier
  // beginFrame.
  zone.update();
  zone.setWorldOffset({1, 2, 3}, {});
  zone.shiftOrigin({1, 2, 3}, {4, 5, 6});
  zone.beginFrame();
  zone.reset();
  EXPECT_EQ(zone.getLayoutNum(), 0u);
  KxPropertyList list;
  zone.registerProperties(&list);
  KxProperty* p = list.findProperty(KX_PROP_CLASS, "mZoneLayoutArray");
  ASSERT_NE(p, nullptr);
  // The property refers to the system's own array and not to a copy, so changes made through it
  // reach the live layouts.
  EXPECT_EQ(p->getClass(), &zone.mZoneLayoutArray);
}

TEST(ZoneSystem, OffsetAddsAtAZeroPositionAndReplacesOtherwise) {
  sZone zone;
  rZone* res = makeResource();
  // Both layouts share one resource. After the caller's release it lives on through the layouts'
  // references.
  ASSERT_TRUE(zone.mZoneLayoutArray.push(new cZoneLayout(res)));
  ASSERT_TRUE(zone.mZoneLayoutArray.push(new cZoneLayout(res)));
  res->release();
  // With a zero position the first argument is added to the offset, and shiftOrigin adds in the
  // same way: (1, 0, 0) and (0, 2, 0) make (1, 2, 0) in every layout.
  zone.setWorldOffset({1, 0, 0}, {});
  zone.shiftOrigin({0, 2, 0}, {});
  for (u32 i = 0; i < 2; ++i) {
    EXPECT_TRUE(zone.getLayout(i)->mFlgEnableApplyOffset);
    EXPECT_EQ(zone.getLayout(i)->mWorldOffset.x, 1);
    EXPECT_EQ(zone.getLayout(i)->mWorldOffset.y, 2);
  }
  // A position other than zero replaces the whole offset and the first argument is dropped. The
  // result is (0, 0, 5), with neither the 9s nor the earlier (1, 2, 0) left.
  zone.setWorldOffset({9, 9, 9}, {0, 0, 5});
  EXPECT_EQ(zone.getLayout(1)->mWorldOffset.x, 0);
  EXPECT_EQ(zone.getLayout(1)->mWorldOffset.z, 5);
  zone.reset();
  EXPECT_EQ(zone.getLayoutNum(), 0u);
}

// ---- the layout ----

TEST(ZoneLayout, UpdateKeepsDynamicElementsInTheTreeAndRestoresTheOthers) {
  rZone* res = makeResource();
  cZoneLayout layout(res);
  res->release();
  // The one remaining reference is the layout's own, which keeps the resource alive after the test
  // has released it.
  EXPECT_EQ(res->getRefCount(), 1);
  ASSERT_EQ(layout.getElementNum(), 2u);
  cLayoutElement* moving = layout.getElement(0);
  cLayoutElement* fixed = layout.getElement(1);
  EXPECT_EQ(moving->mpOwner, &layout);
  EXPECT_EQ(moving->mIsExternalShape, 0);
  // The layout gives each element a shape of its own, so moving the element leaves the shared
  // resource unchanged.
  EXPECT_NE(moving->mpShapeInfo, res->getElement(0)->mpShapeInfo);

  // Leaves come into being only during update. Before the first call the tree has no entry even
  // for a dynamic element.
  layout.update();
  ASSERT_NE(layout.getLeaf(0), nullptr);
  EXPECT_EQ(layout.getLeaf(1), nullptr);
  EXPECT_EQ(layout.getLeafNum(), 1u);
  // The dynamic element moves and its leaf follows; the static one is put back.
  moving->mpShapeInfo->offset({100, 0, 0});
  // A static element's move does not last: update sets its shape back, so its lower bound returns
  // from y 30 to 0.
  fixed->mpShapeInfo->offset({0, 30, 0});
  layout.update();
  EXPECT_EQ(layout.getLeaf(0)->mAABB.minpos.x, 50);
  EXPECT_EQ(fixed->mpShapeInfo->getAABB().minpos.y, 0);
  // Disabled, it leaves the tree.
  moving->mIsEnable = false;
  layout.update();
  EXPECT_EQ(layout.getLeaf(0), nullptr);
  EXPECT_EQ(layout.getLeafNum(), 0u);
}

TEST(ZoneLayout, WithoutAResourceUpdateDoesNothing) {
  cZoneLayout layout;
  layout.update();
  EXPECT_EQ(layout.getElementNum(), 0u);
  layout.setWorldOffset({1, 1, 1}, {});
  layout.setWorldOffset({1, 1, 1}, {});
  // The offset adds up even without a resource: 1 + 1 = 2.
  EXPECT_EQ(layout.mWorldOffset.y, 2);
}

// ---- listeners ----

TEST(ZoneListener, TheBaseIsAbstractWithItsInitialValues) {
  // The base cannot be created through its type record, so the initial values it brings are read
  // through cZoneListenerEx.
  EXPECT_FALSE(cZoneListener::DTI.canCreate());
  EXPECT_TRUE(cZoneListener::DTI.isAbstract());
  cZoneListenerEx l;
  EXPECT_EQ(l.mMask0, 0x7fffffffu);
  EXPECT_EQ(l.mMask1, 0x7fffffffu);
  EXPECT_EQ(l.mpUser0, nullptr);
  EXPECT_EQ(l.mpUser1, nullptr);
  EXPECT_EQ(l.mUserIndex, -1);
  EXPECT_EQ(l.mUserCount, 1u);
  EXPECT_EQ(l.mFlag0, 1);
  EXPECT_EQ(l.mFlag1, 0);
  EXPECT_EQ(l.mFlag2, 0);
  EXPECT_EQ(l.mWatchProperty.getType(), 0);
  EXPECT_TRUE(l.mFlgAutoExpandBuffer);
  EXPECT_TRUE(cZoneListenerEx::DTI.canCreate());
}

TEST(ZoneListener, HitsGrowTheBufferByTwo) {
  struct Case {
    bool grow;
    u32 calls;
    u32 count, capacity;
    bool lastResult;
  };
  // Columns are growth, number of calls, expected count, expected capacity and the last call's
  // result. Without growth the buffer starts at capacity 0, so even the first hit is refused.
  const Case cases[] = {
      {true, 1, 1, 2, true},   {true, 2, 2, 2, true},  {true, 3, 3, 4, true},
      {true, 5, 5, 6, true},   {false, 1, 0, 0, false},
  };
  cLayoutElement elements[5];
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "grow " << c.grow << " calls " << c.calls);
    cZoneListenerEx l;
    l.mFlgAutoExpandBuffer = c.grow;
    bool last = false;
    u32 max = 0;
    for (u32 i = 0; i < c.calls; ++i) {
      last = l.addHit(&elements[i]);
      // 0, 2, 4, 6
      if (c.grow) {
        // The capacity rises by 2 when an add finds the buffer full. Adds 1 and 2 give 2, and add
        // 3, with i = 2, gives (2 / 2 + 1) * 2 = 4.
        EXPECT_EQ(l.mLayoutElementArrayMax, (i / 2 + 1) * 2);
      }
      EXPECT_GE(l.mLayoutElementArrayMax, max);
      max = l.mLayoutElementArrayMax;
    }
    EXPECT_EQ(last, c.lastResult);
    EXPECT_EQ(l.mLayoutElementArrayNum, c.count);
    EXPECT_EQ(l.mLayoutElementArrayMax, c.capacity);
    for (u32 i = 0; i < c.count; ++i) EXPECT_EQ(l.HitLayoutArray[i], &elements[i]);
  }
}

TEST(ZoneListener, AFullBufferWithoutGrowthRefusesAndKeepsItsCount) {
  cZoneListenerEx l;
  cLayoutElement a, b, c;
  ASSERT_TRUE(l.addHit(&a));
  ASSERT_TRUE(l.addHit(&b));
  // Growth is turned off only once the buffer holds 2 of 2, so the third hit has no room and is
  // refused, and the earlier ones stay.
  l.mFlgAutoExpandBuffer = false;
  EXPECT_FALSE(l.addHit(&c));
  EXPECT_EQ(l.mLayoutElementArrayNum, 2u);
  EXPECT_EQ(l.mLayoutElementArrayMax, 2u);
}

TEST(ZoneListener, HitArrayPropertyGivesNullAtTheCount) {
  cZoneListenerEx l;
  cLayoutElement a, b;
  l.addHit(&a);
  l.addHit(&b);
  l.addHit(&a);  // capacity 4, count 3
  KxPropertyList list;
  l.registerProperties(&list);
  const char* names[] = {"mFlgAutoExpandBuffer", "mLayoutElementArrayNum", "mLayoutElementArrayMax",
                         "HitLayoutArray"};
  for (u32 i = 0; i < 4; ++i) EXPECT_STREQ(list.getProperty(i)->getName(), names[i]);
  KxProperty* hits = list.findProperty(KX_PROP_CLASSREF, "HitLayoutArray");
  ASSERT_NE(hits, nullptr);
  // The array property reports the filled count, not the capacity, so a reader that walks it never
  // meets unused slots.
  EXPECT_EQ(hits->getArrayCount(), 3u);
  hits->setIndex(1);
  EXPECT_EQ(hits->getClass(), &b);
  // Index 3 lies within the capacity of 4 but past the count of 3, so both the property and
  // getHitObject give null instead of the slot's content.
  hits->setIndex(3);
  EXPECT_EQ(hits->getClass(), nullptr);
  EXPECT_EQ(l.getHitObject(3), nullptr);
  EXPECT_EQ(list.findProperty(KX_PROP_U32, "mLayoutElementArrayMax")->getU32(), 4u);
}

TEST(ZoneListener, PositionComesFromAWatchedVectorOnly) {
  cZoneListenerEx l;
  EXPECT_EQ(l.getPosition().x, 0);
  nZone::ShapeInfoSphere sphere;
  sphere.mSphere = {3, 4, 5, 1};
  KxPropertyList list;
  sphere.registerProperties(&list);
  // The listener keeps its own copy of the property, which still reads from the sphere, so the
  // sphere must outlive its use. The sphere's centre (3, 4, 5) then comes back as the position.
  l.mWatchProperty = *list.findProperty(KX_PROP_VECTOR3, "CenterPos");
  EXPECT_EQ(l.getPosition().y, 4);
  // A property of another type is not converted: the position falls back to zero.
  l.mWatchProperty = *list.findProperty(KX_PROP_F32, "mDecay");
  EXPECT_EQ(l.getPosition().y, 0);
  KxVector3 origin(7, 7, 7), axis;
  // Both arguments are outputs. The 7s show that the origin is really written, to zero, and the
  // axis becomes the x direction.
  l.getDirection(origin, axis);
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(axis.x, 1);
  EXPECT_EQ(l.getUserValue(), 0u);
}

// ---- contents ----

TEST(ZoneContents, AssignCopiesNameCategoryAndUseNeverNative) {
  struct Case {
    bool sourceNative;
    bool targetNative;
  };
  // All four pairings of the flag. The target's Native ends up false in each, while the source
  // keeps its own value.
  for (const Case c : {Case{false, false}, Case{true, false}, Case{true, true}, Case{false, true}}) {
    cZoneContents from, to;
    from.mName = "door";
    from.mCategoryName = "exit";
    from.Use = true;
    from.Native = c.sourceNative;
    to.Native = c.targetNative;
    to.assign(&from);
    EXPECT_STREQ(to.mName.c_str(), "door");
    EXPECT_STREQ(to.mCategoryName.c_str(), "exit");
    EXPECT_TRUE(to.Use);
    EXPECT_FALSE(to.Native);
    EXPECT_EQ(from.Native, c.sourceNative);
  }
  cZoneContents to;
  to.mName = "kept";
  to.Native = true;
  // A null source copies nothing, so the name stays, but Native is still cleared.
  to.assign(nullptr);
  EXPECT_STREQ(to.mName.c_str(), "kept");
  EXPECT_FALSE(to.Native);
}

TEST(ZoneContents, ASubclassFieldComesThroughThePropertyCopy) {
  ZoneTestContents from, to;
  from.mValue = 42;
  from.mName = "x";
  // The base's assign does not know mValue by name; the value arrives only because the subclass
  // registers it as a property.
  to.assign(&from);
  EXPECT_EQ(to.mValue, 42u);
  EXPECT_STREQ(to.mName.c_str(), "x");
  EXPECT_FALSE(to.Native);
}

TEST(ZoneContents, PropertiesInOrderAndRegistryParents) {
  cZoneContents c;
  KxPropertyList list;
  // This call lists exactly the four contents fields in a fixed order, and the test fails if one
  // is added, renamed or moved.
  c.registerPropertiesSecond(&list);
  const char* names[] = {"mName", "mCategoryName", "Use", "Native"};
  ASSERT_EQ(list.getCount(), 4u);
  for (u32 i = 0; i < 4; ++i) EXPECT_STREQ(list.getProperty(i)->getName(), names[i]);
  EXPECT_EQ(KxDTI::findByName("cZoneExtendObject")->getParent(), &nZone::cAllocaterIntermediate::DTI);
  EXPECT_FALSE(nZone::cAllocaterIntermediate::DTI.canCreate());
  // The intermediate class exists in the registry only as a parent. Asking it for an instance
  // gives null, so code that creates objects by type must check the result.
  EXPECT_EQ(nZone::cAllocaterIntermediate::DTI.newInstance(), nullptr);
  cZoneExtendObject e;
  KxPropertyList own;
  e.registerProperties(&own);
  EXPECT_NE(own.findProperty(KX_PROP_CLASSREF, "mpOwner"), nullptr);
}

}  // namespace
