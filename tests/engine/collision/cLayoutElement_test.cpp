// Layout elements and contents pools: ids and groups, the shape's ownership,
// the type change with its conversion table, the element record and the
// contents pool's lists and object files.
#include "engine/collision/cLayoutElement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/collision/ShapeInfoAABB.h"
#include "engine/collision/ShapeInfoArea.h"
#include "engine/collision/ShapeInfoCapsule.h"
#include "engine/collision/ShapeInfoCone.h"
#include "engine/collision/ShapeInfoCylinder.h"
#include "engine/collision/ShapeInfoLine.h"
#include "engine/collision/ShapeInfoOBB.h"
#include "engine/collision/ShapeInfoPoint.h"
#include "engine/collision/ShapeInfoSphere.h"
#include "engine/collision/cContentsPool.h"
#include "engine/collision/cZoneContents.h"
#include "engine/collision/cZoneExtendObject.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSerializer.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"

namespace {

using nZone::cContentsPool;
using nZone::cLayoutElement;
using cContentsList = nZone::cContentsPool::cContentsList;

// An extension object with a field of its own.
class ZoneTestExtend : public cZoneExtendObject {
  KX_DECLARE_DTI(ZoneTestExtend)
 public:
  void registerProperties(KxPropertyList* list) override {
    // The base part is registered first, so the derived field follows the inherited ones.
    cZoneExtendObject::registerProperties(list);
    list->addField<KX_PROP_U32>("mTag", this, &mTag);
  }
  u32 mTag = 0;
};
KX_DEFINE_DTI(ZoneTestExtend, cZoneExtendObject, 0);

// Not an extension object.
class ZoneTestStranger : public KxObject {
  KX_DECLARE_DTI(ZoneTestStranger)
 public:
  // The property has the same name and type as the one in ZoneTestExtend, so a read can refuse
  // this object on its class alone and not because the data would not fit.
  void registerProperties(KxPropertyList* list) override { list->addField<KX_PROP_U32>("mTag", this, &mTag); }
  u32 mTag = 0;
};
KX_DEFINE_DTI(ZoneTestStranger, KxObject, 0);

// The record contains zero bytes, so the string is built from a pointer and a length. The writer
// is destroyed before the buffer and its position are read.
std::string recordOf(cLayoutElement& e) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  {
    KxStreamWriter w(&out);
    EXPECT_TRUE(e.writeBinary(&w));
  }
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

// Bytes left over after the record do not matter here: only readBinary's answer is returned.
bool readRecord(cLayoutElement& e, std::string bytes) {
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  KxStreamReader r(&in);
  return e.readBinary(&r);
}

// A pool of `n` heap lists of groups 10, 11, ...
void fillPool(cContentsPool& pool, u32 n) {
  for (u32 i = 0; i < n; ++i) {
    auto* list = new cContentsList();
    list->mGroupID = s32(10 + i);
    auto* c = new cZoneContents();
    c->mName.format("contents %u", i);
    list->mZoneContentsArray.push(c);
    pool.mContentsListArray.push(list);
  }
}

// A block with room for every shape class, as a zone resource gives one.
struct Block {
  alignas(16) u8 bytes[4096] = {};
  // The buffer points at this object's own bytes, so a Block must not be copied. The tests declare
  // it before the elements that use it, so the memory outlives every shape placed in it.
  KxShapeBuffer buffer{bytes, 0, sizeof bytes};
};

void expectVec(const KxVector3& got, const KxVector3& want, f32 tol = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// ---- fields, ids and groups ----

TEST(LayoutElement, NewElementDefaultsAndPropertiesInOrder) {
  cLayoutElement e;
  EXPECT_EQ(e.mPriority, 512);
  EXPECT_EQ(e.mContentsPoolID, -1);
  EXPECT_EQ(e.GNo, -1);
  EXPECT_TRUE(e.mIsEnable);
  EXPECT_FALSE(e.mIsDynamic);
  EXPECT_EQ(e.mUniqueID, 0xFFFFFFFFu);
  EXPECT_EQ(e.mGroupID, -1);
  EXPECT_EQ(e.getShapeTypeInterface(), 0u);  // no shape
  KxPropertyList list;
  e.registerProperties(&list);
  const char* names[] = {"mpOwner", "mpContentsPool", "mContentsPoolID", "mIndex", "mLayoutGroupIndex",
                         "mIndexOfLayoutGroup", "mUniqueID", "mGroupID", "GNo", "GNo(Direct)", "mIsEnable",
                         "mIsDynamic", "mpExtendObj", "mShapeType", "mpShapeInfo", "mPriority"};
  // The count is asserted first because the loop below uses every index up to 15 without checking
  // the pointer.
  ASSERT_EQ(list.getCount(), 16u);
  for (u32 i = 0; i < 16; ++i) EXPECT_STREQ(list.getProperty(i)->getName(), names[i]);
  EXPECT_EQ(KxDTI::findByName("nZone::cLayoutElement"), &cLayoutElement::DTI);
  EXPECT_EQ(KxDTI::findByName("nZone::cContentsPool"), &cContentsPool::DTI);
  EXPECT_EQ(KxDTI::findByName("nZone::cContentsPool::cContentsList"), &cContentsList::DTI);
}

TEST(LayoutElement, ContentsPoolIdKeepsToThePool) {
  struct Case {
    u32 lists;  // 99: no pool
    s32 id;
    s32 kept;
  };
  // With three lists the ids 0 to 2 are kept and 3 becomes -1; an empty pool refuses even 0.
  // Without a pool there is nothing to check against, so 7 is kept as it is and may be out of
  // range for a pool attached later.
  const Case cases[] = {{99, -1, -1}, {99, 7, 7}, {3, 2, 2}, {3, 3, -1}, {3, -1, -1}, {0, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lists << " lists, id " << c.id);
    cContentsPool pool;
    cLayoutElement e;
    if (c.lists != 99) {
      fillPool(pool, c.lists);
      e.mpContentsPool = &pool;
    }
    e.setContentsPoolID(c.id);
    EXPECT_EQ(e.getContentsPoolID(), c.kept);
  }
}

TEST(LayoutElement, GroupNumberSelectsTheFirstListOfThatGroup) {
  cContentsPool pool;
  fillPool(pool, 3);
  cLayoutElement free;
  free.setGroupNo(44);
  EXPECT_EQ(free.GNo, 44);
  cLayoutElement e;
  e.mpContentsPool = &pool;
  // The lists have the groups 10, 11 and 12, so group 12 selects index 2. An unknown group changes
  // neither field, so the number and the id go on describing the same list.
  e.setGroupNo(12);
  EXPECT_EQ(e.GNo, 12);
  EXPECT_EQ(e.mContentsPoolID, 2);
  e.setGroupNo(99);  // no list has it
  EXPECT_EQ(e.GNo, 12);
  EXPECT_EQ(e.mContentsPoolID, 2);
  // Through the property, as an editor sets it.
  KxPropertyList list;
  e.registerProperties(&list);
  // The lookup gives the type along with the name. Setting group 10 this way has to run the same
  // selection as setGroupNo, which leads to index 0.
  list.findProperty(KX_PROP_S32, "GNo(Direct)")->setS32(10);
  EXPECT_EQ(e.mContentsPoolID, 0);
}

// ---- the shape's ownership ----

TEST(LayoutElement, ReplacingABlockShapeLeavesItInPlace) {
  Block block;
  cLayoutElement e;
  ASSERT_TRUE(e.createNativeShape(block.buffer, nZone::SHAPE_SPHERE));
  EXPECT_EQ(e.mIsExternalShape, 1);
  EXPECT_EQ(block.buffer.used, sizeof(nZone::ShapeInfoSphere));
  auto* placed = static_cast<nZone::ShapeInfoSphere*>(e.mpShapeInfo);
  placed->mSphere.r = 7;
  // Setting a heap shape passes it to the element and clears the external flag. The flag is what
  // keeps the element from deleting memory inside the block, so the two must change together.
  auto* own = new nZone::ShapeInfoAABB();
  e.setShapeInfo(own);
  EXPECT_EQ(e.mpShapeInfo, own);
  EXPECT_EQ(e.mIsExternalShape, 0);
  EXPECT_EQ(placed->mSphere.r, 7);  // untouched
  // A code above 11 leaves no shape, nothing placed.
  const u32 used = block.buffer.used;
  // An unknown code is not a failure: the call returns true, yet the shape is null and the
  // external flag is set. Callers must test the pointer and not rely on the result or the flag.
  ASSERT_TRUE(e.createNativeShape(block.buffer, 12));
  EXPECT_EQ(e.mpShapeInfo, nullptr);
  EXPECT_EQ(e.mIsExternalShape, 1);
  EXPECT_EQ(block.buffer.used, used);
  // A full block refuses.
  KxShapeBuffer small{block.bytes, 0, 8};
  EXPECT_FALSE(e.createNativeShape(small, nZone::SHAPE_AREA));
  EXPECT_EQ(e.mpShapeInfo, nullptr);
}

TEST(LayoutElement, ConstructInBufferPlacesDefaultsOneAfterAnother) {
  Block block;
  auto* boxes = nZone::ShapeInfoBase::constructInBuffer<nZone::ShapeInfoAABB>(block.buffer, 3);
  ASSERT_EQ(static_cast<void*>(boxes), block.bytes);
  EXPECT_EQ(block.buffer.used, 3 * sizeof(nZone::ShapeInfoAABB));
  // Reading the third element shows that each one was constructed, not just the first: 100 is the
  // default upper y.
  EXPECT_EQ(boxes[2].mAABB.maxpos.y, 100);
  auto* none = nZone::ShapeInfoBase::constructInBuffer<nZone::ShapeInfoCone>(block.buffer, 0);
  // A count of 0 places nothing and returns the current position of the buffer. The pointer is not
  // null, but there is no object behind it.
  EXPECT_EQ(static_cast<void*>(none), block.bytes + block.buffer.used);
}

TEST(LayoutElement, SharingTakesOnlyABlockShape) {
  Block block;
  cLayoutElement native, owner, e;
  native.createNativeShape(block.buffer, nZone::SHAPE_SPHERE);
  owner.changeShapeType(nZone::SHAPE_CAPSULE);
  // The second argument asks for sharing. It is granted here because the shape lives in the block,
  // which outlasts both elements; both then point at one object, and a change through one is seen
  // by the other.
  e.setShapeFrom(&native, true);
  EXPECT_EQ(e.mpShapeInfo, native.mpShapeInfo);
  EXPECT_EQ(e.mIsExternalShape, 1);
  // Another element's own shape is copied: it dies with that element.
  e.setShapeFrom(&owner, true);
  ASSERT_NE(e.mpShapeInfo, nullptr);
  EXPECT_NE(e.mpShapeInfo, owner.mpShapeInfo);
  EXPECT_EQ(e.mIsExternalShape, 0);
  // The owner replaces its capsule and then drops its shape altogether. The element must still
  // report a capsule, which it could not do if it had kept the owner's pointer.
  owner.changeShapeType(nZone::SHAPE_POINT);
  owner.setShapeInfo(nullptr);
  EXPECT_EQ(e.mpShapeInfo->getShapeType(), nZone::SHAPE_CAPSULE);
  // From an element without a shape: none.
  cLayoutElement empty;
  e.setShapeFrom(&empty, false);
  EXPECT_EQ(e.mpShapeInfo, nullptr);
  e.setShapeFrom(nullptr, false);
}

TEST(LayoutElement, CopyTakesPriorityEnableAShapeCopyAndContents) {
  cContentsPool mine, theirs;
  fillPool(mine, 2);
  fillPool(theirs, 2);
  theirs.getList(1)->getContents(0)->mName = "copied";
  cLayoutElement from, to;
  from.mPriority = 3;
  from.mIsEnable = false;
  from.changeShapeType(nZone::SHAPE_SPHERE);
  static_cast<nZone::ShapeInfoSphere*>(from.mpShapeInfo)->mSphere = {1, 2, 3, 4};
  from.mpContentsPool = &theirs;
  to.mpContentsPool = &mine;
  // The source's own pool id stays at -1. The receiver's id, 1, picks the list in both pools: list
  // 1 of theirs is copied into list 1 of mine, and list 0 keeps its old name.
  to.mContentsPoolID = 1;
  to.copy(&from);
  EXPECT_EQ(to.mPriority, 3);
  EXPECT_FALSE(to.mIsEnable);
  ASSERT_NE(to.mpShapeInfo, nullptr);
  EXPECT_NE(to.mpShapeInfo, from.mpShapeInfo);
  EXPECT_EQ(static_cast<nZone::ShapeInfoSphere*>(to.mpShapeInfo)->mSphere.r, 4);
  EXPECT_STREQ(mine.getList(1)->getContents(0)->mName.c_str(), "copied");
  EXPECT_STREQ(mine.getList(0)->getContents(0)->mName.c_str(), "contents 0");
  to.copy(nullptr);
}

// ---- the type change ----

TEST(LayoutElement, SameTypeOnAnOwnedShapeDoesNothing) {
  cLayoutElement e;
  e.changeShapeType(nZone::SHAPE_SPHERE);
  nZone::ShapeInfoBase* s = e.mpShapeInfo;
  // Keeping the pointer matters to code that holds on to the shape: choosing the current type
  // again must not replace it or reset its values.
  e.changeShapeType(nZone::SHAPE_SPHERE);
  EXPECT_EQ(e.mpShapeInfo, s);
  e.changeShapeType(12);  // ignored
  EXPECT_EQ(e.mpShapeInfo, s);
  cLayoutElement fresh;
  fresh.changeShapeType(nZone::SHAPE_CONE);
  EXPECT_EQ(fresh.mpShapeInfo->mDecay, 1.0f);
  EXPECT_EQ(fresh.mIsExternalShape, 0);
}

TEST(LayoutElement, SameTypeOnABlockShapeMakesAnOwnedCopy) {
  Block block;
  cLayoutElement e;
  e.createNativeShape(block.buffer, nZone::SHAPE_SPHERE);
  auto* placed = static_cast<nZone::ShapeInfoSphere*>(e.mpShapeInfo);
  placed->mSphere = {5, 6, 7, 8};
  placed->mDecay = 0.5f;
  // The type is the same, but the shape sits in the block, so this is no empty operation: the
  // element gets a heap copy that it may edit, with the sphere and the decay taken over and the
  // original left as it was.
  e.setShapeTypeInterface(nZone::SHAPE_SPHERE);
  ASSERT_NE(e.mpShapeInfo, placed);
  EXPECT_EQ(e.mIsExternalShape, 0);
  EXPECT_EQ(static_cast<nZone::ShapeInfoSphere*>(e.mpShapeInfo)->mSphere.r, 8);
  EXPECT_EQ(e.mpShapeInfo->mDecay, 0.5f);
  EXPECT_EQ(placed->mSphere.x, 5);  // the block untouched
}

TEST(LayoutElement, ConversionTable) {
  using namespace nZone;
  // The make and check steps are plain function pointers, so their lambdas cannot capture
  // anything: each row has to carry its numbers in its own code.
  struct Case {
    const char* name;
    void (*make)(cLayoutElement&);
    u32 code;
    void (*check)(const ShapeInfoBase&);
  };
  const Case cases[] = {
      {"box to area, re-centred with bottom 0",
       [](cLayoutElement& e) { e.changeShapeType(SHAPE_AABB); }, SHAPE_AREA,
       [](const ShapeInfoBase& s) {
         // The default box runs from -50 to 50 in x and z and from 0 to 100 in y. Its four corners
         // become the outline, and the height of 100 with bottom 0 puts the centre at y 50, where
         // the box had it.
         const auto& a = static_cast<const ShapeInfoArea&>(s);
         expectVec(a.getVertex(0), {50, 0, 50});
         expectVec(a.getVertex(1), {50, 0, -50});
         expectVec(a.getVertex(2), {-50, 0, -50});
         expectVec(a.getVertex(3), {-50, 0, 50});
         EXPECT_EQ(a.mHeight, 100);
         EXPECT_EQ(a.mBottom, 0);
         expectVec(a.getCenterPos(), {0, 50, 0});
       }},
      {"point to sphere: defaults",
       [](cLayoutElement& e) {
         e.changeShapeType(SHAPE_POINT);
         static_cast<ShapeInfoPoint*>(e.mpShapeInfo)->mPos = {3, 4, 5};
       },
       SHAPE_SPHERE,
       [](const ShapeInfoBase& s) {
         const KxSphere& sp = static_cast<const ShapeInfoSphere&>(s).mSphere;
         // The point's position (3, 4, 5) is not carried over: the sphere has its default centre
         // at y 50 and radius 50. The next row takes the same point to a box, where the position
         // does count.
         EXPECT_EQ(sp.x, 0);
         EXPECT_EQ(sp.y, 50);
         EXPECT_EQ(sp.r, 50);
       }},
      {"point to box: its box",
       [](cLayoutElement& e) {
         e.changeShapeType(SHAPE_POINT);
         static_cast<ShapeInfoPoint*>(e.mpShapeInfo)->mPos = {3, 4, 5};
       },
       SHAPE_AABB,
       [](const ShapeInfoBase& s) {
         const KxAABB& b = static_cast<const ShapeInfoAABB&>(s).mAABB;
         // A point's box reaches 1 to each side, so 3 becomes 2 to 4, and likewise in y and z.
         expectVec(b.minpos, {2, 3, 4});
         expectVec(b.maxpos, {4, 5, 6});
       }},
      {"small sphere to capsule: K 1",
       [](cLayoutElement& e) {
         e.changeShapeType(SHAPE_SPHERE);
         static_cast<ShapeInfoSphere*>(e.mpShapeInfo)->mSphere = {0, 0, 0, 0.5f};
       },
       SHAPE_CAPSULE,
       [](const ShapeInfoBase& s) {
         const KxCapsule& c = static_cast<const ShapeInfoCapsule&>(s).mCapsule;
         // The values fit ends at three quarters of K and a radius of a quarter of K, with the
         // sphere's 0.5 raised to a K of 1. The cone row further down agrees with K 4: a height of
         // twice 3, and radii of 1.
         expectVec(c.p0, {0, -0.75f, 0});
         expectVec(c.p1, {0, 0.75f, 0});
         EXPECT_EQ(c.r, 0.25f);
       }},
      {"flat box to oriented box: extent y 1",
       [](cLayoutElement& e) {
         e.changeShapeType(SHAPE_AABB);
         static_cast<ShapeInfoAABB*>(e.mpShapeInfo)->mAABB = {{-2, 5, -3}, {2, 5, 3}};
       },
       SHAPE_OBB,
       [](const ShapeInfoBase& s) {
         const KxOBB& o = static_cast<const ShapeInfoOBB&>(s).mOBB;
         // The box has no height, and its half size of 0 is raised to 1 so that the oriented box
         // keeps some volume. The other two are half of 4 and half of 6.
         expectVec(o.extent, {2, 1, 3});
         // Row 3 of the matrix holds the position, here the middle of the flat box; the ones on
         // the diagonal show that it is not rotated.
         expectVec({o.coord.m[3][0], o.coord.m[3][1], o.coord.m[3][2]}, {0, 5, 0});
         EXPECT_EQ(o.coord.m[0][0], 1);
         EXPECT_EQ(o.coord.m[1][1], 1);
       }},
      {"line to cylinder: its ends, radius 50",
       [](cLayoutElement& e) {
         e.changeShapeType(SHAPE_LINE);
         auto* l = static_cast<ShapeInfoLine*>(e.mpShapeInfo);
         l->mP0 = {1, 2, 3};
         l->mP1 = {4, 5, 6};
       },
       SHAPE_CYLINDER,
       [](const ShapeInfoBase& s) {
         const KxCylinder& c = static_cast<const ShapeInfoCylinder&>(s).mCylinder;
         expectVec(c.p0, {1, 2, 3});
         expectVec(c.p1, {4, 5, 6});
         // A line has no radius to pass on, so the cylinder gets the default of 50.
         EXPECT_EQ(c.r, 50);
       }},
      {"capsule to line: its ends",
       [](cLayoutElement& e) {
         e.changeShapeType(SHAPE_CAPSULE);
         static_cast<ShapeInfoCapsule*>(e.mpShapeInfo)->mCapsule = {{1, 0, 0}, {9, 0, 0}, 3};
       },
       SHAPE_LINE,
       [](const ShapeInfoBase& s) {
         const auto& l = static_cast<const ShapeInfoLine&>(s);
         // The line joins the capsule's two centre points. The radius of 3 is dropped, and the
         // ends are not moved outwards by it.
         expectVec(l.mP0, {1, 0, 0});
         expectVec(l.mP1, {9, 0, 0});
       }},
      {"sphere to cone: from the bounding sphere, re-centred",
       [](cLayoutElement& e) {
         e.changeShapeType(SHAPE_SPHERE);
         static_cast<ShapeInfoSphere*>(e.mpShapeInfo)->mSphere = {10, 20, 30, 4};
       },
       SHAPE_CONE,
       [](const ShapeInfoBase& s) {
         const auto& c = static_cast<const ShapeInfoCone&>(s);
         EXPECT_EQ(c.mHeight, 6);
         EXPECT_EQ(c.mTopRadius, 1);
         EXPECT_EQ(c.mBottomRadius, 1);
         expectVec(c.getCenterPos(), {10, 20, 30});
       }},
      {"sphere to global: defaults",
       [](cLayoutElement& e) { e.changeShapeType(SHAPE_SPHERE); }, SHAPE_GLOBAL,
       [](const ShapeInfoBase& s) { EXPECT_EQ(s.getShapeType(), SHAPE_GLOBAL); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cLayoutElement e;
    // Each source is built by a type change on an empty element, so it is an owned shape and the
    // second change starts from a known state.
    c.make(e);
    e.changeShapeType(c.code);
    ASSERT_NE(e.mpShapeInfo, nullptr);
    ASSERT_EQ(e.mpShapeInfo->getShapeType(), c.code);
    EXPECT_EQ(e.mIsExternalShape, 0);
    c.check(*e.mpShapeInfo);
  }
}

TEST(LayoutElement, DecayIsClampedByTheTypeChange) {
  struct Case {
    f32 decay, want;
  };
  // Decay is held between 0.1 and 1 when the type changes. Writing the field directly is not
  // limited, so 3 stays 3 until then. The target has to be a different type, because choosing the
  // same one on an owned shape does nothing.
  for (const Case c : {Case{0.05f, 0.1f}, Case{3.0f, 1.0f}, Case{0.5f, 0.5f}, Case{0.1f, 0.1f}, Case{-1, 0.1f}}) {
    SCOPED_TRACE(c.decay);
    cLayoutElement e;
    e.changeShapeType(nZone::SHAPE_SPHERE);
    e.mpShapeInfo->mDecay = c.decay;
    e.changeShapeType(nZone::SHAPE_AABB);
    EXPECT_EQ(e.mpShapeInfo->mDecay, c.want);
  }
}

// ---- the element record ----

TEST(LayoutElement, RecordKeepsShapeIdsFlagsAndExtension) {
  cLayoutElement e;
  e.changeShapeType(nZone::SHAPE_CAPSULE);
  static_cast<nZone::ShapeInfoCapsule*>(e.mpShapeInfo)->mCapsule = {{1, 2, 3}, {4, 5, 6}, 7};
  e.mPriority = -4;
  e.mContentsPoolID = 3;
  e.GNo = 12;
  e.mIsEnable = false;
  e.mIndex = 5;
  e.mLayoutGroupIndex = 6;
  e.mIndexOfLayoutGroup = 7;
  e.mUniqueID = 0x12345678;
  e.mGroupID = -9;
  // The element takes over the extension object and deletes it, so the test does not.
  auto* ext = new ZoneTestExtend();
  ext->mTag = 77;
  e.mpExtendObj = ext;
  const std::string bytes = recordOf(e);

  Block block;
  cLayoutElement back;
  // The receiver needs a shape of the right type before it reads: the record has the shape's bytes
  // but no type code, as the size count at the end of this test shows.
  back.createNativeShape(block.buffer, nZone::SHAPE_CAPSULE);
  ASSERT_TRUE(readRecord(back, bytes));
  EXPECT_EQ(static_cast<nZone::ShapeInfoCapsule*>(back.mpShapeInfo)->mCapsule.r, 7);
  EXPECT_EQ(back.mPriority, -4);
  EXPECT_EQ(back.mContentsPoolID, 3);
  EXPECT_EQ(back.GNo, 12);
  EXPECT_FALSE(back.mIsEnable);
  EXPECT_EQ(back.mIndex, 5u);
  EXPECT_EQ(back.mLayoutGroupIndex, 6u);
  EXPECT_EQ(back.mIndexOfLayoutGroup, 7u);
  EXPECT_EQ(back.mUniqueID, 0x12345678u);
  EXPECT_EQ(back.mGroupID, -9);
  auto* got = kxCast<ZoneTestExtend>(back.mpExtendObj);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(got->mTag, 77u);
  // The owner is set to the element that did the reading, not to the one that wrote the record.
  EXPECT_EQ(got->mpOwner, &back);
  // Without a shape the record has no shape bytes.
  cLayoutElement bare;
  // That is 34 bytes: priority, pool id and group number with 4 each, 1 for the enable flag, 20
  // for the five index and id fields, and 1 for the extension flag.
  EXPECT_EQ(recordOf(bare).size(), 4u + 4 + 4 + 1 + 5 * 4 + 1);
}

// The flag byte sits last in a record without an extension object.
std::string withFlag(cLayoutElement& e, u8 flag) {
  std::string b = recordOf(e);
  b.back() = char(flag);
  return b;
}

TEST(LayoutElement, ExtensionFlagOtherThanOneReadsNoObject) {
  cLayoutElement source;
  auto* kept = new cZoneExtendObject();
  cLayoutElement e;
  e.mpExtendObj = kept;
  // Only the value 1 announces an object. With a flag of 2 the read succeeds, and the extension
  // already present stays in place instead of being deleted.
  EXPECT_TRUE(readRecord(e, withFlag(source, 2)));
  EXPECT_EQ(e.mpExtendObj, kept);
  // A record cut before the flag reads it as 0.
  std::string cut = withFlag(source, 1);
  // Dropping the last byte removes the flag of 1 itself. The read still succeeds, so the end of
  // the record at this place is tolerated, unlike a flag of 1 with nothing behind it.
  cut.pop_back();
  EXPECT_TRUE(readRecord(e, cut));
  EXPECT_EQ(e.mpExtendObj, kept);
}

TEST(LayoutElement, AnExtensionOfAnotherClassFailsTheRead) {
  cLayoutElement source;
  // The flag promises an object, and the block appended below is a well-formed object file of the
  // wrong class. The refusal must come from the class check, and the object must not end up in
  // mpExtendObj.
  std::string bytes = withFlag(source, 1);
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  {
    KxStreamWriter w(&out);
    ZoneTestStranger stranger;
    KxSerializer s;
    ASSERT_TRUE(s.writeXfs(&w, 0, &stranger, KxSerializer::MODE_NORMAL, nullptr));
  }
  bytes.append(static_cast<const char*>(out.getBuffer()), out.getPosition());
  cLayoutElement e;
  EXPECT_FALSE(readRecord(e, bytes));
  EXPECT_EQ(e.mpExtendObj, nullptr);
  // A flag of 1 with no block after it.
  EXPECT_FALSE(readRecord(e, withFlag(source, 1)));
}

TEST(LayoutElement, ReadingANewExtensionDeletesTheOldOne) {
  cLayoutElement source;
  source.mpExtendObj = new ZoneTestExtend();
  const std::string bytes = recordOf(source);
  cLayoutElement e;
  e.mpExtendObj = new ZoneTestExtend();  // asan tells a leak here
  ASSERT_TRUE(readRecord(e, bytes));
  ASSERT_NE(e.mpExtendObj, nullptr);
  // The replacement has to belong to the reading element, just as an extension read into an empty
  // element does.
  EXPECT_EQ(e.mpExtendObj->mpOwner, &e);
}

TEST(LayoutElement, ARecordsPoolIdOutsideThePoolReadsAsNone) {
  cContentsPool pool;
  fillPool(pool, 2);
  struct Case {
    s32 id, want;
  };
  for (const Case c : {Case{1, 1}, Case{2, -1}, Case{-5, -1}, Case{0x7fffffff, -1}}) {
    cLayoutElement source;
    // The id is written straight into the field of an element without a pool, so nothing corrects
    // it before it reaches the record. The receiver has its pool attached before reading, because
    // that is what the id is checked against.
    source.mContentsPoolID = c.id;
    source.GNo = 4;
    cLayoutElement e;
    e.mpContentsPool = &pool;
    ASSERT_TRUE(readRecord(e, recordOf(source)));
    EXPECT_EQ(e.mContentsPoolID, c.want) << c.id;
    // A refused id affects that field alone: the group number in the same record is still taken.
    EXPECT_EQ(e.GNo, 4);
    e.copyContents(&e);  // indexes the pool by the id: must stay inside
  }
}

TEST(LayoutElement, RestoreShapeWithoutALayoutDropsTheShape) {
  cLayoutElement e;
  // The first call runs on an element without a shape and must cope with that; the second has an
  // owned sphere to drop.
  e.restoreShape();
  EXPECT_EQ(e.mpShapeInfo, nullptr);
  e.changeShapeType(nZone::SHAPE_SPHERE);
  e.restoreShape();
  EXPECT_EQ(e.mpShapeInfo, nullptr);
}

// ---- the contents pool ----

TEST(ContentsPool, CopyFromLeavesNullRecordsAlone) {
  cContentsList from, to;
  auto* a = new cZoneContents();
  a->mName = "a";
  a->Native = true;
  from.mZoneContentsArray.push(a);
  from.mZoneContentsArray.push(nullptr);
  auto* c = new cZoneContents();
  c->mName = "c";
  from.mZoneContentsArray.push(c);
  auto* mine = new cZoneContents();
  mine->mName = "mine";
  to.mZoneContentsArray.push(nullptr);
  to.mZoneContentsArray.push(mine);
  // Slot 0 was null here and gets a new record named "a". Slot 1 is null in the source, so "mine"
  // stays, with the same pointer. Slot 2 did not exist and is added. The Native flag of "a" is not
  // taken over, since the new record belongs to this list and not to native data.
  to.copyFrom(&from);
  ASSERT_EQ(to.getZoneContentsNum(), 3u);
  EXPECT_STREQ(to.getContents(0)->mName.c_str(), "a");
  EXPECT_FALSE(to.getContents(0)->Native);
  EXPECT_EQ(to.getContents(1), mine);
  EXPECT_STREQ(mine->mName.c_str(), "mine");
  EXPECT_STREQ(to.getContents(2)->mName.c_str(), "c");
  // Shrinking deletes this list's own records beyond the count.
  cContentsList one;
  one.mZoneContentsArray.push(new cZoneContents());
  to.copyFrom(&one);
  EXPECT_EQ(to.getZoneContentsNum(), 1u);
  to.copyFrom(nullptr);
}

TEST(ContentsPool, ClearKeepsTheNativeFlagAndPlacedListsStayInTheBlock) {
  cContentsPool heap;
  fillPool(heap, 3);
  heap.clear();
  EXPECT_EQ(heap.getListNum(), 0u);
  // clear() empties the pool without changing where its lists are said to live: false stays false
  // here, and the placed pool below stays true.
  EXPECT_FALSE(heap.mFlgNativeData);

  alignas(16) u8 block[3 * cContentsList::RECORD_SIZE];
  cContentsPool pool;
  u8* cursor = block;
  // The call moves the caller's cursor past what it used: three records fill the block exactly and
  // leave the cursor at its end. The second list starts one RECORD_SIZE after the first.
  ASSERT_TRUE(pool.placeLists(&cursor, sizeof block, 3));
  EXPECT_EQ(cursor, block + sizeof block);
  EXPECT_TRUE(pool.mFlgNativeData);
  ASSERT_EQ(pool.getListNum(), 3u);
  EXPECT_EQ(static_cast<void*>(pool.getList(1)), block + cContentsList::RECORD_SIZE);
  pool.getList(2)->mZoneContentsArray.push(new cZoneContents());  // deleted by the list's destructor
  // The lists lie in the stack block, so clearing may run their destructors, which release the
  // record pushed above, but must not free the lists themselves.
  pool.clear();
  EXPECT_EQ(pool.getListNum(), 0u);
  EXPECT_TRUE(pool.mFlgNativeData);
  // No room: emptied and refused; no count only marks the pool.
  cursor = block;
  // Four records do not fit into room for three, so the call returns false and leaves no partly
  // filled pool behind.
  EXPECT_FALSE(pool.placeLists(&cursor, sizeof block, 4));
  EXPECT_EQ(pool.getListNum(), 0u);
  cContentsPool none;
  // With a count of 0 the cursor is not needed, so null is accepted, and the call succeeds just to
  // set the native flag.
  EXPECT_TRUE(none.placeLists(nullptr, 0, 0));
  EXPECT_TRUE(none.mFlgNativeData);
}

TEST(ContentsPool, WrittenWithItsAutoDeleteKeptAndReadBack) {
  cContentsPool pool;
  fillPool(pool, 2);
  pool.getList(1)->getContents(0)->Use = true;
  for (bool autoDelete : {true, false}) {
    // Writing must give the array back with the setting it came with. Running both values shows
    // that it is restored and not simply set to one of them.
    pool.mContentsListArray.setAutoDelete(autoDelete);
    KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
    {
      KxStreamWriter w(&out);
      ASSERT_TRUE(pool.write(&w));
    }
    EXPECT_EQ(pool.mContentsListArray.isAutoDelete(), autoDelete);
    // The bytes are copied into a string of their own, so the reader works on memory separate from
    // the stream that was written.
    std::string bytes(static_cast<const char*>(out.getBuffer()), out.getPosition());
    KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    KxStreamReader r(&in);
    cContentsPool back;
    ASSERT_TRUE(back.read(&r));
    ASSERT_EQ(back.getListNum(), 2u);
    EXPECT_EQ(back.getList(1)->mGroupID, 11);
    ASSERT_EQ(back.getList(1)->getZoneContentsNum(), 1u);
    EXPECT_STREQ(back.getList(1)->getContents(0)->mName.c_str(), "contents 1");
    EXPECT_TRUE(back.getList(1)->getContents(0)->Use);
  }
  // The loop ends with auto-delete off. Without switching it on again, the pool's destructor would
  // leave the heap lists from fillPool behind.
  pool.mContentsListArray.setAutoDelete(true);
}

}  // namespace
