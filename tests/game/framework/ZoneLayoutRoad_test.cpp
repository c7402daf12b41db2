// The zone system on the game's own main system: a layout of elements of
// every shape class follows its dynamic shapes in its tree frame by frame,
// moves with the world-offset broadcast and goes with the reset broadcast;
// elements and contents pools go through object files whole.
#include <gtest/gtest.h>

#include <vector>

#include "engine/collision/ShapeInfoCapsule.h"
#include "engine/collision/ShapeInfoSphere.h"
#include "engine/collision/cContentsPool.h"
#include "engine/collision/cLayoutElement.h"
#include "engine/collision/cZoneContents.h"
#include "engine/collision/cZoneExtendObject.h"
#include "engine/collision/cZoneLayout.h"
#include "engine/collision/rZone.h"
#include "engine/collision/sZone.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "tests/support/GameMainFixture.h"

namespace {

using nZone::cContentsPool;
using nZone::cLayoutElement;
using ZoneLayoutRoad = kxtest::GameMainTest;

// Shape codes run from 0 to 11, and the tests use one number as loop index, element index and
// expected getShapeType().
constexpr u32 kShapeNum = 12;

// One element per shape class, placed in the block as a zone resource
// places them; the even ones move.
rZone* makeResource(std::vector<u8>& block) {
  // Sized once, 12 * 256 = 3072 zeroed bytes, before the buffer takes its address: the shapes are
  // placed in this memory, so the caller must neither resize nor drop the vector while the
  // resource is in use.
  block.assign(kShapeNum * 256, 0);
  KxShapeBuffer buffer{block.data(), 0, u32(block.size())};
  auto* res = new rZone();
  res->mType = 2;
  auto* elements = new cLayoutElement[kShapeNum];
  for (u32 code = 0; code < kShapeNum; ++code) {
    // EXPECT rather than ASSERT, since a fatal assertion can only return from a void function and
    // this one returns the resource.
    EXPECT_TRUE(elements[code].createNativeShape(buffer, code));
    elements[code].mIsDynamic = code % 2 == 0;
    elements[code].mUniqueID = 100 + code;
  }
  res->setElements(elements, kShapeNum);
  return res;
}

TEST_F(ZoneLayoutRoad, LayoutFollowsItsShapesMovesWithTheWorldAndGoesWithTheReset) {
  std::vector<u8> block;
  rZone* res = makeResource(block);
  sZone* zone = mpMain->getZone();
  ASSERT_EQ(zone, sZone::get());
  mpGame->run([&] {
    ASSERT_TRUE(zone->mZoneLayoutArray.push(new cZoneLayout(res)));
    res->release();  // the layout holds it now
  });
  cZoneLayout* layout = zone->getLayout(0);
  ASSERT_EQ(layout->getElementNum(), kShapeNum);

  // Each pass checks what the frame's update left and then displaces every shape, so passes two
  // and three show the update reacting to a change. By the third pass a dynamic shape stands 20
  // along x and 10 along z from its start, while a fixed one is back at the resource's place.
  for (u32 f = 1; f <= 3; ++f) {
    frame();
    mpGame->run([&] {
      for (u32 i = 0; i < kShapeNum; ++i) {
        cLayoutElement* e = layout->getElement(i);
        SCOPED_TRACE(i);
        ASSERT_NE(e->mpShapeInfo, nullptr);
        EXPECT_EQ(e->mpShapeInfo->getShapeType(), i);
        if (e->mIsDynamic) {
          // The leaf holds the box of the shape as it stood at the update.
          ASSERT_NE(layout->getLeaf(i), nullptr);
          // One coordinate from each corner of the box, on the two axes that the displacement
          // below changes.
          EXPECT_EQ(layout->getLeaf(i)->mAABB.minpos.x, e->mpShapeInfo->getAABB().minpos.x);
          EXPECT_EQ(layout->getLeaf(i)->mAABB.maxpos.z, e->mpShapeInfo->getAABB().maxpos.z);
        } else {
          EXPECT_EQ(layout->getLeaf(i), nullptr);
          // Put back to the resource's shape by the update.
          EXPECT_EQ(e->mpShapeInfo->getCenterPos().x, res->getElement(i)->mpShapeInfo->getCenterPos().x);
        }
        // Must stay after the checks: the leaf keeps the box of the last update, so moving a
        // dynamic shape earlier would make the two differ.
        e->mpShapeInfo->offset({10, 0, 5});
      }
    });
  }
  // Codes 0, 2, 4, 6, 8 and 10 are dynamic, which gives 12 / 2 = 6 leaves.
  EXPECT_EQ(layout->getLeafNum(), kShapeNum / 2);

  // Two shifts with no frame between them must add up: (1, 2, 3) + (1, 0, 0) = (2, 2, 3). Had the
  // second replaced the first, x would be 1 and z would be 0.
  mpGame->run([&] { mpMain->shiftOrigin({1, 2, 3}, {}); });
  mpGame->run([&] { mpMain->shiftOrigin({1, 0, 0}, {}); });
  EXPECT_TRUE(layout->mFlgEnableApplyOffset);
  EXPECT_EQ(layout->mWorldOffset.x, 2);
  EXPECT_EQ(layout->mWorldOffset.z, 3);

  res->addRef();  // kept past the layout for the check below
  mpGame->run([&] { mpMain->reset(); });
  EXPECT_EQ(zone->getLayoutNum(), 0u);
  // The one reference left is the test's own from the addRef above; 2 would mean that the layout's
  // was not given back.
  EXPECT_EQ(res->getRefCount(), 1);
  frame();
  res->release();
}

// Saves the object to memory and loads those bytes into `into` with a second serializer. Callers
// compare the result with the address they passed, which shows that the load filled their object
// instead of handing back another.
template <class T>
T* throughFile(T& object, T* into) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  KxSerializer writer;
  EXPECT_TRUE(writer.saveXfs(&out, 0, &object, KxSerializer::MODE_NORMAL, nullptr));
  // The position after saving is the number of bytes written, so it serves as the length to read.
  // The stream `out` owns the buffer and, declared first, outlives `in`.
  KxMemoryStream in(static_cast<u8*>(out.getBuffer()), out.getPosition(), KxMemoryStream::READABLE);
  KxSerializer reader;
  return static_cast<T*>(reader.loadXfs(&in, 0, into, &T::DTI));
}

TEST_F(ZoneLayoutRoad, ElementsAndPoolsKeepShapesContentsIdsAndFlagsInObjectFiles) {
  mpGame->run([&] {
    cContentsPool pool;
    auto* list = new cContentsPool::cContentsList();
    list->mGroupID = 7;
    list->mFlgNativeData = true;
    auto* c = new cZoneContents();
    c->mName = "desk";
    c->mCategoryName = "furniture";
    c->Use = true;
    list->mZoneContentsArray.push(c);
    pool.mContentsListArray.push(list);
    pool.mFlgNativeData = false;
    cContentsPool poolBack;
    ASSERT_EQ(throughFile(pool, &poolBack), &poolBack);
    ASSERT_EQ(poolBack.getListNum(), 1u);
    EXPECT_EQ(poolBack.getList(0)->mGroupID, 7);
    EXPECT_TRUE(poolBack.getList(0)->mFlgNativeData);
    ASSERT_EQ(poolBack.getList(0)->getZoneContentsNum(), 1u);
    EXPECT_STREQ(poolBack.getList(0)->getContents(0)->mName.c_str(), "desk");
    EXPECT_STREQ(poolBack.getList(0)->getContents(0)->mCategoryName.c_str(), "furniture");
    EXPECT_TRUE(poolBack.getList(0)->getContents(0)->Use);

    for (u32 code = 0; code < kShapeNum; ++code) {
      SCOPED_TRACE(code);
      cLayoutElement e;
      // Comes before the other settings because the next line already writes through mpShapeInfo.
      // The decay of 0.25 is exact in binary, so it can be compared for equality after the load.
      e.changeShapeType(code);
      e.mpShapeInfo->mDecay = 0.25f;
      // The priority, pool, GNo and group numbers (9, 3, 4, 2) all differ, so a load that swapped
      // two of them would fail below.
      e.mPriority = 9;
      e.mContentsPoolID = 3;
      e.GNo = 4;
      e.mIsEnable = false;
      e.mIsDynamic = true;
      e.mIndex = code;
      e.mUniqueID = 0xabc;
      e.mGroupID = 2;
      e.mpExtendObj = new cZoneExtendObject();
      if (code == nZone::SHAPE_CAPSULE)
        static_cast<nZone::ShapeInfoCapsule*>(e.mpShapeInfo)->mCapsule = {{1, 2, 3}, {4, 5, 6}, 0.5f};
      // A fresh target for each code, so nothing read back can be left over from the previous
      // shape class.
      cLayoutElement back;
      ASSERT_EQ(throughFile(e, &back), &back);
      ASSERT_NE(back.mpShapeInfo, nullptr);
      EXPECT_EQ(back.mpShapeInfo->getShapeType(), code);
      EXPECT_EQ(back.mIsExternalShape, 0);
      EXPECT_EQ(back.mpShapeInfo->mDecay, 0.25f);
      EXPECT_EQ(back.mPriority, 9);
      EXPECT_EQ(back.mContentsPoolID, 3);
      EXPECT_EQ(back.GNo, 4);
      EXPECT_FALSE(back.mIsEnable);
      EXPECT_TRUE(back.mIsDynamic);
      EXPECT_EQ(back.mIndex, code);
      EXPECT_EQ(back.mUniqueID, 0xabcu);
      EXPECT_EQ(back.mGroupID, 2);
      ASSERT_NE(back.mpExtendObj, nullptr);
      // The cast holds only for this code. The 5 is the y of the second point, {4, 5, 6}, and
      // shows that the shape's own geometry is stored along with its type.
      if (code == nZone::SHAPE_CAPSULE) {
        EXPECT_EQ(static_cast<nZone::ShapeInfoCapsule*>(back.mpShapeInfo)->mCapsule.p1.y, 5);
      }
    }
  });
}

}  // namespace
