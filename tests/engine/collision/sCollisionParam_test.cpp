// The query parameter (hit callbacks, surface mode, copy) and the hit records'
// fills from the table, through the collision frame that applies the moves
// and releases they read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "tests/engine/collision/SbcTestMesh.h"
#include "tests/engine/collision/CollisionTestMatrix.h"

namespace {

using kxtest::translation;

using Param = sCollision::Param;
using SbcInfo = sCollision::SbcInfo;

// Notes which method ran and with what data. Form 1 is the base onHit, 2 is onHitEx and 3 the
// override in DerivedListener, so a 1 in the results would mean that the virtual call was lost.
class Listener : public KxObject {
 public:
  virtual void onHit(SbcInfo*, void* data) { mCalls.push_back({1, data}); }
  void onHitEx(sCollision::ScrCollisionInfo*, SbcInfo*, void* data) { mCalls.push_back({2, data}); }
  struct Call {
    int form;
    void* data;
  };
  std::vector<Call> mCalls;
};
// The callback names the base's virtual function; the owner's override runs.
class DerivedListener : public Listener {
 public:
  void onHit(SbcInfo*, void* data) override { mCalls.push_back({3, data}); }
};

TEST(CollisionParam, TheHitCallbackTakesTheFirstFormBeforeTheSecondAndNeedsAnOwner) {
  struct Case {
    bool owner, first, second;
    int calledForm;  // 0 none
  };
  // With both callbacks set the plain one wins, giving form 3 and not 2. The last row has both
  // callbacks but no owner to call them on, so nothing runs.
  const Case cases[] = {
      {true, true, true, 3}, {true, false, true, 2}, {true, true, false, 3},
      {true, false, false, 0}, {false, true, true, 0},
  };
  for (const Case& c : cases) {
    DerivedListener listener;
    Param param(0x7FFFFFFF, 0x3FFFFFFF, 10, 1, 0, true);
    int data = 0;
    if (c.owner) param.mpCallbackOwner = &listener;
    // The cast turns a member pointer of Listener into the type the parameter stores. A call
    // through it is defined only when the owner object really is a Listener, as it is here.
    if (c.first) param.mHitCallback = static_cast<Param::HitCallback>(&Listener::onHit);
    if (c.second) param.mHitCallbackEx = static_cast<Param::HitCallbackEx>(&Listener::onHitEx);
    param.mpCallbackData = &data;
    SbcInfo hit;
    // The null first argument does no harm because neither listener method reads the record
    // pointers it is given.
    param.callHitCallback(nullptr, &hit);
    SCOPED_TRACE(testing::Message() << c.owner << c.first << c.second);
    if (c.calledForm == 0) {
      EXPECT_TRUE(listener.mCalls.empty());
      continue;
    }
    ASSERT_EQ(listener.mCalls.size(), 1u);
    EXPECT_EQ(listener.mCalls[0].form, c.calledForm);
    EXPECT_EQ(listener.mCalls[0].data, &data);
  }
}

TEST(CollisionParam, SetSurfaceModeKeepsBit31OnlyWhenAsked) {
  struct Case {
    u32 old, value;
    bool keep;
    u32 stored;
  };
  const Case cases[] = {
      {0x80000000u, 5, true, 0x80000005u},
      {0x80000000u, 5, false, 5},
      {0, 5, true, 5},
      {0, 0x80000005u, true, 0x80000005u},  // the new value's own bit 31 stays
  };
  for (const Case& c : cases) {
    Param param;
    // Storing the old value without keeping anything puts the field in a known state, so the
    // second call alone decides the result. With old 0x80000000, value 5 and keep set, bit 31 is
    // joined to 5 and gives 0x80000005.
    param.setSurfaceMode(c.old, false);
    param.setSurfaceMode(c.value, c.keep);
    EXPECT_EQ(param.mSurfaceMode, c.stored) << std::hex << c.old << " " << c.value << " " << c.keep;
    // The getter returns the low 16 bits, so 0x80000005 reads as 5 and bit 31 can be seen only in
    // the field itself.
    EXPECT_EQ(param.getSurfaceMode(), c.stored & 0xFFFF);
  }
}

TEST(CollisionParam, EveryConstructionStartsWithTheDefaultsAndTheCopyZeroesTheFourthComponents) {
  const Param made(0x7FFFFFFF, 0x3FFFFFFF, 10, 1, 0, true);
  // The explicit constructor and the shared default object must agree, so a default changed in one
  // place fails here unless the other follows.
  for (const Param* param : {&made, &Param::getDefault()}) {
    EXPECT_EQ(param->mTypeMask, 0x7FFFFFFFu);
    EXPECT_EQ(param->mGroupMask, 1u);
    EXPECT_EQ(param->mAttributeMask, 0x3FFFFFFFu);
    EXPECT_EQ(param->mTargetFlags, 15u);
    EXPECT_EQ(param->mSurfaceMode, 0u);
    EXPECT_EQ(param->mMaxIteration, 10);
    EXPECT_EQ(param->mMaxRetry, 3);
    EXPECT_EQ(param->mSkinWidth, 0.1f);
    // The order in this array must match the expected list below, since the values are compared by
    // position.
    const f32 floats[] = {param->mGlideCos,  param->mSpare,     param->mUnused0,
                          param->mUnused1,   param->mReturnCos, param->mReturnDistanceSq};
    EXPECT_THAT(floats, testing::ElementsAre(0.0f, 0.0f, 0.001f, 5.0f, 0.1f, 0.25f));
    EXPECT_THAT(param->mOptions, testing::ElementsAre(0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1));
    EXPECT_EQ(param->mExcludeKind, Param::EXCLUDE_NONE);
    EXPECT_EQ(param->mCallbackMode, 0);
    EXPECT_EQ(param->mpCallbackOwner, nullptr);
    EXPECT_FALSE(param->isSegmentProbe() || param->isSphereProbe());
  }

  Param source;
  source.mShapeKind = Param::PROBE_SEGMENT;
  source.mSegment = {{1, 2, 3}, {4, 5, 6}};
  // The non-zero pads make the zeroing visible: a plain memberwise copy would carry the 7 over,
  // and the pad checks at the end would fail.
  source.mSegment.p0.pad = 7;
  source.mSegment.p1.pad = 7;
  source.mSweep = {0, -1, 0};
  source.mSweep.pad = 7;
  source.mSkinWidth = 0.5f;
  Param copy;
  copy.copy(source);
  EXPECT_TRUE(copy.isSegmentProbe());
  EXPECT_EQ(copy.getSegment().p1.z, 6.0f);
  EXPECT_EQ(copy.getSweep().y, -1.0f);
  EXPECT_EQ(copy.mSkinWidth, 0.5f);
  EXPECT_EQ(copy.getSegment().p0.pad, 0.0f);
  EXPECT_EQ(copy.getSegment().p1.pad, 0.0f);
  EXPECT_EQ(copy.getSweep().pad, 0.0f);
}

// A three-part mesh registered in a live system; moves and releases are
// queued and applied by the collision frame as the game runs it.
class HitRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    mpSystem = new sCollision;
    mpMesh = kxtest::makeTestMesh({7, 8, 9});
    ASSERT_NE(mpMesh, nullptr);
    mHandle = mpSystem->registSbc(mpMesh, 0xFFFFFFFF, 1, true);
    ASSERT_GE(mHandle, 0);
  }
  void TearDown() override {
    delete mpSystem;
    if (mpMesh) mpMesh->release();
  }
  // Moves and releases are only queued when requested, so a test that reads their effect has to
  // run this first.
  void frame() {
    mpSystem->beginFrame();
    mpSystem->update();
    mpSystem->endFrame();
  }
  // The state of a record that names nothing. Its matrix pointers aim at the shared identity and
  // are not null, so a reader can use them without a check; handle and indices are -1, because 0
  // is a valid handle.
  static void expectReset(const SbcInfo& info) {
    EXPECT_EQ(info.mSbcHandle, -1);
    EXPECT_EQ(info.mSbcIndex, -1);
    EXPECT_EQ(info.mHeightFieldIndex, -1);
    EXPECT_EQ(info.mpNode, nullptr);
    EXPECT_EQ(info.mpPartData, nullptr);
    EXPECT_EQ(info.mpAttribute, nullptr);
    EXPECT_EQ(info.mTransformed, 0);
    EXPECT_EQ(info.mpMatrix, &KxMatrix::IDENTITY);
    EXPECT_EQ(info.mpInvMatrix, &KxMatrix::IDENTITY);
    EXPECT_EQ(info.mpPrevMatrix, &KxMatrix::IDENTITY);
    EXPECT_EQ(info.mpPrevInvMatrix, &KxMatrix::IDENTITY);
    EXPECT_EQ(info.getAttribute(), 0x3FFFFFFFu);
    EXPECT_FALSE(info.hasMeshTriangle());
  }

  sCollision* mpSystem = nullptr;
  rCollision* mpMesh = nullptr;
  s32 mHandle = -1;
};

TEST_F(HitRecord, AFreshRecordNamesNothing) {
  sCollision::TriangleInfo info;
  expectReset(info);
  EXPECT_EQ(info.mHitPos.pad, 0.0f);
  EXPECT_EQ(info.mHitDir.pad, 0.0f);
}

TEST_F(HitRecord, AHitOnAMovedPartNamesThePartsMatricesAndItsFacesAttribute) {
  ASSERT_EQ(mpSystem->moveSbcPart(mHandle, 1, translation(0, 5, 0), 0), 1u);
  frame();
  const sCollision::Sbc::Parts* part = mpSystem->getSbc(mHandle)->getParts(1);
  ASSERT_TRUE(part->hasTransform());

  SbcInfo hit;
  // The last two arguments choose the matrix slots: 0 supplies the current matrices and 2 the
  // previous ones, as the pointer comparisons below show.
  ASSERT_TRUE(hit.setSbcPart(mHandle, 1, 0, 2));
  EXPECT_EQ(hit.mSbcHandle, mHandle);
  EXPECT_EQ(hit.mSbcIndex, mHandle);
  EXPECT_EQ(hit.mPartIndex, 1u);
  EXPECT_EQ(hit.mpPartData, &mpMesh->getParts()[1]);
  EXPECT_EQ(hit.mpVertices, mpMesh->getVertices() + mpMesh->getParts()[1].vertexFirst);
  EXPECT_EQ(hit.mTransformed, 1);
  EXPECT_EQ(hit.mpMatrix, part->getWorldMatrix(0)) << "the part's own matrix, not a copy";
  EXPECT_EQ(hit.mpPrevInvMatrix, part->getInvWorldMatrix(2));
  EXPECT_EQ(hit.mpMatrix->m[3][1], 5.0f);

  // The face index counts within the part, not the mesh, so 1 means the mesh triangle at
  // triangleFirst + 1.
  hit.mFaceIndex = 1;
  sCollision::TriangleInfo second;
  ASSERT_TRUE(second.setFromHandle(hit));
  const SbcPart& data = mpMesh->getParts()[1];
  EXPECT_EQ(second.mpFace, &mpMesh->getTriangles()[data.triangleFirst + 1]);
  EXPECT_EQ(second.mpMatrix, part->getWorldMatrix(0));
  EXPECT_EQ(second.mpInvMatrix, part->getInvWorldMatrix(0));
  // The attribute is found in two steps: the face holds an index into the mesh's attribute table,
  // and the flags come from that entry.
  EXPECT_EQ(second.getAttribute(), mpMesh->getAttributes()[second.mpFace->attr].flags);
  EXPECT_EQ(second.getAttribute(), 1u) << "the mesh's one attribute";

  // A part without its own transform reads the entry's matrices.
  ASSERT_TRUE(hit.setPart(0));
  hit.mFaceIndex = 0;
  // The same record is filled again, so the rebuild must also drop the moved part's matrices that
  // it named a moment ago.
  ASSERT_TRUE(second.setFromHandle(hit));
  EXPECT_EQ(second.mTransformed, 0);
  EXPECT_EQ(second.mpMatrix, &KxMatrix::IDENTITY);
}

TEST_F(HitRecord, FillsOutsideTheTableOrTheMeshLeaveTheRecordReset) {
  struct Case {
    const char* what;
    s32 handle;
    u32 part, triangle;
    bool rebuilds;  // a record without a handle rebuilds as one naming nothing
  };
  const Case cases[] = {
      {"no handle", -1, 0, 0, true},
      {"handle past the table", 5, 0, 0, false},
      {"part past the count", 0, 3, 0, false},
      {"triangle past the mesh", 0, 2, 100000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A 0 in the table stands for the fixture's own handle, whatever value the registration gave
    // it.
    const s32 handle = c.handle == 0 ? mHandle : c.handle;
    SbcInfo hit;
    // This call takes no triangle, so the row with the bad triangle may fill here; the reset state
    // is checked only after a refusal. The triangle is tested through the rebuild below.
    const bool filled = hit.setSbcPart(handle, c.part, 0, 2);
    if (!filled) expectReset(hit);
    SbcInfo source;
    source.mSbcHandle = source.mSbcIndex = handle;
    source.mPartIndex = c.part;
    source.mFaceIndex = c.triangle;
    SbcInfo rebuilt;
    // A true result does not promise a hit: a source with handle -1 rebuilds successfully into an
    // empty record. Callers have to look at what the record names as well.
    EXPECT_EQ(rebuilt.setFromHandle(source), c.rebuilds);
    expectReset(rebuilt);
  }
}

TEST_F(HitRecord, AKeptRecordIsRefusedOnceTheFrameAppliesTheRelease) {
  SbcInfo hit;
  ASSERT_TRUE(hit.setSbcPart(mHandle, 2, 0, 2));
  ASSERT_EQ(mpSystem->unregistSbc(mHandle), 1u);
  SbcInfo again;
  EXPECT_TRUE(again.setFromHandle(hit)) << "the mesh is held until the frame";
  frame();
  EXPECT_FALSE(again.setFromHandle(hit));
  // A refused rebuild also clears the receiver, which held a valid fill until now, so no pointers
  // to the released mesh stay behind.
  expectReset(again);
  EXPECT_FALSE(again.setSbcPart(mHandle, 2, 0, 2));
}

TEST_F(HitRecord, TheCopiesTakeTheirShareOfTheRecord) {
  SbcInfo source;
  ASSERT_TRUE(source.setSbcPart(mHandle, 2, 0, 2));
  source.mTriangleIndex = 1;
  source.mFaceIndex = 4;
  // The address serves as a recognisable non-null value to compare. No uDynamicSbc lives there, so
  // it must not be dereferenced.
  source.mpMesh = reinterpret_cast<const uDynamicSbc*>(&source);
  source.mMeshSubIndex = 1;
  source.mMeshValid = 1;

  // The base copy: every naming field, the mesh's too, and no pointer into the data.
  SbcInfo base;
  base.copyBase(source);
  EXPECT_EQ(base.mSbcIndex, mHandle);
  EXPECT_EQ(base.mPartIndex, 2u);
  EXPECT_EQ(base.mTriangleIndex, 1u);
  EXPECT_EQ(base.mFaceIndex, 4u);
  EXPECT_EQ(base.mpMesh, source.mpMesh);
  EXPECT_EQ(base.mMeshSubIndex, 1u);
  EXPECT_EQ(base.mMeshValid, 1);
  EXPECT_EQ(base.mpPartData, nullptr);

  // The identification copy keeps the receiver's mesh fields.
  SbcInfo id;
  id.copyIdentification(source);
  EXPECT_EQ(id.mSbcIndex, mHandle);
  EXPECT_EQ(id.mFaceIndex, 4u);
  EXPECT_EQ(id.mpMesh, nullptr);
  EXPECT_EQ(id.mMeshSubIndex, 0u);
  EXPECT_EQ(id.mMeshValid, 0);

  // The triangle record's copy: every hit field, its own hit geometry kept.
  sCollision::TriangleInfo triangle;
  // These values differ from anything the source supplies, so an overwrite by the copy would show.
  triangle.mHitRate = 0.25f;
  triangle.mHitPos = {1, 2, 3};
  triangle.copy(source);
  EXPECT_EQ(triangle.mpPartData, source.mpPartData);
  EXPECT_EQ(triangle.mpMatrix, source.mpMatrix);
  EXPECT_EQ(triangle.mpMesh, source.mpMesh);
  EXPECT_EQ(triangle.mHitRate, 0.25f);
  EXPECT_EQ(triangle.mHitPos, KxVector3(1, 2, 3));

  // The appended reset slot, called through the base, clears the whole record.
  sCollision::SbcInfoBase* named = &triangle;
  named->reset();
  expectReset(triangle);
}

TEST_F(HitRecord, TheLockRecordIsMadeByItsClassRecordReset) {
  KxObject* object = sCollision::SbcLockInfo::DTI.newInstance();
  ASSERT_NE(object, nullptr);
  auto* lock = kxCast<sCollision::SbcLockInfo>(object);
  ASSERT_NE(lock, nullptr);
  expectReset(*lock);
  for (const KxVector3& v : lock->mLock) EXPECT_EQ(v.pad, 0.0f);
  // The instance made through the class record belongs to the test, which deletes it through its
  // base pointer.
  delete object;
}

TEST_F(HitRecord, AGeometryHitNamesTheUnitAndItsMatricesOrTheIdentity) {
  uScrollCollisionGeometry unit;
  SbcInfo hit;
  ASSERT_TRUE(hit.setGeometry(&unit, 0, 2));
  EXPECT_EQ(hit.mpGeometry, &unit);
  EXPECT_EQ(hit.mTransformed, 0);
  EXPECT_EQ(hit.mpMatrix, &KxMatrix::IDENTITY) << "no transform: the engine's identity";
  EXPECT_EQ(hit.getAttribute(), 0x3FFFFFFFu);

  unit.reserveMatrix(translation(0, 3, 0), true);
  unit.update();
  ASSERT_TRUE(unit.isMatrixSet());
  // The record picks its matrices when it is filled. The earlier fill named the identity, so the
  // unit has to be set again after the update gave it a transform.
  ASSERT_TRUE(hit.setGeometry(&unit, 0, 2));
  hit.setGeometryItem(2);
  EXPECT_EQ(hit.mTransformed, 1);
  EXPECT_EQ(hit.mpMatrix, unit.getMoveMatrix().getMatrix(0)) << "the unit's own matrix";
  EXPECT_EQ(hit.mpPrevInvMatrix, unit.getMoveMatrix().getInvMatrix(2));
  EXPECT_EQ(hit.mGeometryItem, 2u);
  // The item's own attribute word; an item past the records has none.
  EXPECT_EQ(hit.getAttribute(), 0x3FFFFFFFu);
  // Three records make items 0 to 2 valid, so item 2 now has a word of its own. The attribute is
  // looked up at the call: the record reads 0x24 without being filled again.
  ASSERT_TRUE(unit.setGeometryInfoNum(3));
  unit.editGeometryInfo(2)->mAttribute.Attribute = 0x24;
  unit.editGeometryInfo(0)->mAttribute.Attribute = 0x11;
  EXPECT_EQ(hit.getAttribute(), 0x24u);
  hit.setGeometryItem(0);
  EXPECT_EQ(hit.getGeometryAttribute(), 0x11u);
  hit.setGeometryItem(2);

  // A rebuild keeps the unit; a null unit names nothing.
  SbcInfo kept;
  EXPECT_TRUE(kept.setFromHandle(hit));
  EXPECT_EQ(kept.mpGeometry, &unit);
  EXPECT_FALSE(hit.setGeometry(nullptr, 0, 2));
  expectReset(hit);
  // expectReset does not look at the unit pointer, so it is checked separately.
  EXPECT_EQ(hit.mpGeometry, nullptr);
}

TEST_F(HitRecord, AnEntryWithoutATransformGivesTheEnginesIdentity) {
  SbcInfo hit;
  // This fill names the mesh entry without choosing a part, so the matrices come from the entry
  // itself.
  ASSERT_TRUE(hit.setSbc(mHandle, 0, 2));
  EXPECT_EQ(hit.mTransformed, 0);
  EXPECT_EQ(hit.mpMatrix, &KxMatrix::IDENTITY);
  EXPECT_EQ(hit.mpPrevInvMatrix, &KxMatrix::IDENTITY);
}

}  // namespace
