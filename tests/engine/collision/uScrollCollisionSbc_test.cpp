// The scroll collision mesh unit: its registration and release, the owner it
// follows (the move-line rule, an owner killed or deleted), and the active
// switch that follows the owner's Move flag.
#include "engine/collision/uScrollCollisionSbc.h"

#include <gtest/gtest.h>

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/core/KxPropertyList.h"
#include "engine/framework/uCoord.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "tests/engine/collision/SbcTestMesh.h"
#include "tests/engine/model/ModelTestSupport.h"

namespace {

constexpr u32 kLine = 22;

using kxtest::property;

// A resource property written as data writes it: class name and path.
void writeResource(KxObject* o, const char* type, const char* path) {
  KxPropertyList list;
  KxProperty* p = property(list, o, "Resource(rCollision)");
  ASSERT_NE(p, nullptr);
  const KxPropertyTextPair pairs[] = {{"rtype", type}, {"path", path}};
  // The write goes through the handler registered under "resource", the way loaded data would
  // reach the property, and not through setResource(). The 2 is the number of pairs.
  KxProperty::findCustomHandler("resource")->write(p, pairs, 2);
}

// An owner whose world matrix a test places (no fields of its own).
class PlacedCoord : public uCoord {
 public:
  // Tests call the mesh unit's move() right after this with no frame in between, so the matrix
  // placed here is the one the unit reads.
  void place(const KxMatrix& m) { mWorldMatrix = m; }
};

class ScrollCollisionSbcTest : public kxtest::ModelUnitFixture {
 protected:
  void SetUp() override {
    ModelUnitFixture::SetUp();
    collision = new sCollision();
    // Two parts share the ID 8, so selecting by ID can be told apart from selecting by index. The
    // other mesh has two parts, so it differs in part count as well.
    mesh = kxtest::makeTestMesh({7, 8, 8});
    other = kxtest::makeTestMesh({1, 2});
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(other, nullptr);
  }
  void afterUnits() override {
    // One test deletes the system itself and leaves this pointer null, which delete accepts. The
    // meshes are released afterwards, when the system's table has gone.
    delete collision;
    collision = nullptr;
    mesh->release();
    other->release();
  }
  uScrollCollisionSbc* unit() {
    auto* u = new uScrollCollisionSbc;
    units->addUnit(kLine, u, 0);
    return u;
  }
  uCoord* owner(u32 line) {
    auto* o = new uCoord;
    units->addUnit(line, o, 0);
    return o;
  }
  sCollision* collision = nullptr;
  rCollision* mesh = nullptr;
  rCollision* other = nullptr;
};

// The base class has no instances, so its DTI returns null from newInstance() while still serving
// as the parent in kind checks.
TEST(ScrollCollisionBase, IsRegisteredAbstract) {
  EXPECT_EQ(uScrollCollision::DTI.getParent(), &cUnit::DTI);
  EXPECT_EQ(uScrollCollision::DTI.newInstance(), nullptr);
  EXPECT_TRUE(uScrollCollisionSbc::DTI.isKindOf(&uScrollCollision::DTI));
  EXPECT_EQ(uScrollCollisionGeometry::DTI.getParent(), &uScrollCollision::DTI);
}

TEST_F(ScrollCollisionSbcTest, ANewUnitHoldsNothing) {
  uScrollCollisionSbc* u = unit();
  EXPECT_EQ(u->getSbcHandle(), -1);
  EXPECT_EQ(u->getResource(), nullptr);
  EXPECT_EQ(u->getOwner(), nullptr);
  EXPECT_TRUE(u->mOwnerMoveSyncEnable);
  // Both reset flags start true, so an update forced on a new unit goes out as a placement and not
  // as a motion from the identity.
  EXPECT_TRUE(u->mLastReset);
  EXPECT_TRUE(u->mFlgNextForceResetset);
  EXPECT_EQ(u->mQt, KxQuaternion::IDENTITY);
  EXPECT_EQ(u->mWMat, KxMatrix::IDENTITY);
  gameFrame();
  EXPECT_EQ(u->getBeFlag(), cUnit::STATE_ACTIVE);
}

TEST_F(ScrollCollisionSbcTest, SetResourceRegistersAFreshEntryAndNullReleases) {
  uScrollCollisionSbc* u = unit();
  const s32 refs = mesh->getRefCount();
  // The count was taken before this call, so the two references the registration adds can be
  // checked exactly. A null resource below also returns true, since releasing counts as success.
  ASSERT_TRUE(u->setResource(mesh));
  const s32 h = u->getSbcHandle();
  ASSERT_GE(h, 0);
  EXPECT_EQ(collision->getSbcResource(h), mesh);
  EXPECT_EQ(collision->getSbcType(h), 0xFFFFFFFFu);
  // The table's reference and the unit's.
  EXPECT_EQ(mesh->getRefCount(), refs + 2);
  // A second unit with the same mesh gets its own entry.
  uScrollCollisionSbc* v = unit();
  ASSERT_TRUE(v->setResource(mesh));
  // Sharing an entry would let one unit's release or switch act on the other's mesh.
  EXPECT_NE(v->getSbcHandle(), h);
  EXPECT_TRUE(u->setResource(nullptr));
  EXPECT_EQ(u->getSbcHandle(), -1);
  EXPECT_EQ(u->getResource(), nullptr);
  // The removal is queued: switched off now, gone at the collision frame.
  EXPECT_FALSE(collision->isSbcActive(h));
  collision->update();
  // Four references were held for the two units. The released unit's two are gone after the
  // update, and the second unit's two remain.
  EXPECT_EQ(mesh->getRefCount(), refs + 2);
  EXPECT_EQ(collision->getSbcResource(h), nullptr);
}

TEST_F(ScrollCollisionSbcTest, WithoutTheSystemTheRegistrationIsRefusedAndNothingHeld) {
  uScrollCollisionSbc* u = unit();
  // The fixture's pointer is cleared before the delete, or afterUnits() would delete the system a
  // second time.
  sCollision* keep = collision;
  collision = nullptr;
  delete keep;
  const s32 refs = mesh->getRefCount();
  EXPECT_FALSE(u->setResource(mesh));
  EXPECT_EQ(u->getSbcHandle(), -1);
  EXPECT_EQ(u->getResource(), nullptr);
  // A refused registration must not keep a reference, since the unit has no entry left through
  // which it could give one back.
  EXPECT_EQ(mesh->getRefCount(), refs);
}

// A handle kept by game code after a release names no entry; once the slot
// is taken again, it reaches only the new mesh, and the old unit holds -1.
TEST_F(ScrollCollisionSbcTest, AKeptHandleIsDeadAfterTheReleaseAndReusedOnlyByTheNewMesh) {
  uScrollCollisionSbc* u = unit();
  ASSERT_TRUE(u->setResource(mesh));
  const s32 kept = u->getSbcHandle();
  u->releaseSbc();
  EXPECT_EQ(u->getSbcHandle(), -1);
  // The slot becomes free only here, when the queued removal is applied. Without this update the
  // second unit would get a different handle.
  collision->update();
  // Using the dead handle must do nothing. The entry that takes the slot later must start with its
  // parts on, which the checks on part 0 and part 1 below depend on.
  collision->setSbcPartActive(kept, 1, false);
  EXPECT_EQ(collision->getSbc(kept), nullptr);
  EXPECT_FALSE(u->setSbcActive(true));
  uScrollCollisionSbc* v = unit();
  ASSERT_TRUE(v->setResource(other));
  // The rest of the test means something only if the slot is reused, so a different handle stops
  // it here.
  ASSERT_EQ(v->getSbcHandle(), kept);
  collision->setSbcPartActive(kept, 1, false);
  const sCollision::Sbc* entry = collision->getSbc(kept);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->mpResource, other);
  EXPECT_EQ(entry->mpParts[0].mActive, 1);
  EXPECT_EQ(entry->mpParts[1].mActive, 0);
  EXPECT_EQ(u->getSbcHandle(), -1);
  EXPECT_EQ(u->getResource(), nullptr);
}

TEST_F(ScrollCollisionSbcTest, ResourceForUIKeepsTheSameMeshAndCarriesTypeAndGroupToAnother) {
  uScrollCollisionSbc* u = unit();
  ASSERT_TRUE(u->setResource(mesh));
  const s32 h = u->getSbcHandle();
  const s32 refs = mesh->getRefCount();
  // Setting the mesh already held must not register it again: the handle and the reference count
  // stay, and with them the settings made on the entry.
  u->setResourceForUI(mesh);
  EXPECT_EQ(u->getSbcHandle(), h);
  EXPECT_EQ(mesh->getRefCount(), refs);
  collision->setSbcType(h, 0x30);
  collision->setSbcGroup(1u << 3, h);
  // The group number is read back and not written out as a constant, so the test does not depend
  // on how numbers are given to group masks.
  const u32 groupNo = collision->getSbcGroupNo(h);
  u->setResourceForUI(other);
  ASSERT_GE(u->getSbcHandle(), 0);
  EXPECT_EQ(u->getResource(), other);
  collision->update();
  // The count in refs was taken while the mesh was registered, so it includes the table's and the
  // unit's references. Both must be gone.
  EXPECT_EQ(mesh->getRefCount(), refs - 2);
  // setResource() would have left the fresh entry at 0xFFFFFFFF, so 0x30 shows that the type was
  // carried over from the old entry.
  EXPECT_EQ(collision->getSbcType(u->getSbcHandle()), 0x30u);
  EXPECT_EQ(collision->getSbcGroupNo(u->getSbcHandle()), groupNo);
  u->setResourceForUI(nullptr);
  EXPECT_EQ(u->getSbcHandle(), -1);
}

TEST_F(ScrollCollisionSbcTest, AnOwnerMustMoveOnAnEarlierLineOrOnNone) {
  // The owner's line must be lower than the unit's, so that the owner has already moved when the
  // unit reads it. 127 stands for an owner on no line, which is accepted too.
  struct Case {
    u32 line;
    bool accepted;
  } cases[] = {{18, true}, {kLine, false}, {kLine + 1, false}, {127, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    uScrollCollisionSbc* u = unit();
    auto* o = new uCoord;
    if (c.line == 127)
      o->setMoveLine(127);
    else
      units->addUnit(c.line, o, 0);
    // The position is set before setOwner() because an accepted owner's transform is taken at
    // once, without waiting for a move. A refused owner leaves the unit's position at 0.
    o->mPos = {1, 2, 3};
    u->setOwner(o);
    EXPECT_EQ(u->getOwner(), c.accepted ? o : nullptr);
    EXPECT_EQ(u->mOwnerBound, c.accepted);
    EXPECT_EQ(u->mPos.x, c.accepted ? 1.0f : 0.0f);
    // An owner that was never added to a line is not cleaned up with the units, so the test
    // deletes it.
    if (c.line == 127) delete o;
  }
}

// The owner is held by a weak reference: an owner killed and deleted while
// the mesh unit does not move reads as gone at its next move.
TEST_F(ScrollCollisionSbcTest, AnOwnerGoneEndsTheUnitUnlessFixed) {
  for (bool fix : {false, true}) {
    SCOPED_TRACE(fix);
    uScrollCollisionSbc* u = unit();
    // The unit may be deleted during the frames below. This weak reference lets the last loop see
    // that without touching the raw pointer.
    cUnitRef<uScrollCollisionSbc> ref = u;
    u->setFix(fix);
    ASSERT_TRUE(u->setResource(mesh));
    uCoord* o = owner(18);
    u->setOwner(o);
    gameFrame();
    units->getMoveLine(kLine)->setPause(true);
    o->kill();
    // The frames give the killed owner time to be deleted while the paused line keeps the mesh
    // unit from noticing.
    for (int f = 0; f < 4; ++f) gameFrame();
    EXPECT_EQ(u->getOwner(), nullptr);
    units->getMoveLine(kLine)->setPause(false);
    u->move();
    EXPECT_EQ(u->getBeFlag(), fix ? cUnit::STATE_ACTIVE : cUnit::STATE_KILL);
    // The fixed unit is still alive here and has to be ended by hand. The loop after it waits up
    // to four frames for the unit to go, so the next round starts without it.
    u->kill();
    for (int f = 0; f < 4 && ref.get(); ++f) gameFrame();
  }
}

TEST_F(ScrollCollisionSbcTest, TheEntryIsActiveWhileTheOwnerMoves) {
  uScrollCollisionSbc* u = unit();
  ASSERT_TRUE(u->setResource(mesh));
  uCoord* o = owner(18);
  u->setOwner(o);
  o->mPos = {4, 0, 0};
  gameFrame();
  const s32 h = u->getSbcHandle();
  // On, off and on again checks the switch in both directions.
  for (bool moving : {true, false, true}) {
    SCOPED_TRACE(moving);
    o->setMove(moving);
    // The owner's position changes in every round, even while its Move flag is off. With the sync
    // on the unit need not follow then, so the position is compared only in the moving rounds.
    o->mPos.x += 1;
    gameFrame();
    EXPECT_EQ(collision->isSbcActive(h), moving);
    EXPECT_EQ(u->mMove, moving);
    if (moving) {
      EXPECT_EQ(u->mPos.x, o->mPos.x);
    }
  }
  // With the sync off the switch is the caller's.
  EXPECT_FALSE(u->setSbcActive(false));
  u->mOwnerMoveSyncEnable = false;
  EXPECT_TRUE(u->setSbcActive(false));
  EXPECT_FALSE(collision->isSbcActive(h));
  EXPECT_TRUE(u->setSbcActive(true));
  // Switching the entry on asks for a forced update, so the next move sends the transform even if
  // it has not changed since the entry was switched off.
  EXPECT_TRUE(u->mFlgNextForceUpdate);
}

TEST_F(ScrollCollisionSbcTest, LimitModeTwoSwitchesThePartsOfOneID) {
  uScrollCollisionSbc* u = unit();
  ASSERT_TRUE(u->setResource(mesh));  // part IDs 7, 8, 8
  // The owner's switch now reaches only the parts whose ID is mTargetPartsID. Parts 1 and 2 carry
  // ID 8 and follow the owner, while part 0 with ID 7 stays on throughout.
  u->mLimitMode = 2;
  u->mTargetPartsID = 8;
  uCoord* o = owner(18);
  u->setOwner(o);
  // The pointer can be kept across the frames because the unit does not change its resource, so
  // its entry stays in place.
  const sCollision::Sbc* entry = collision->getSbc(u->getSbcHandle());
  ASSERT_NE(entry, nullptr);
  for (bool moving : {false, true}) {
    SCOPED_TRACE(moving);
    o->setMove(moving);
    gameFrame();
    EXPECT_EQ(entry->mpParts[0].mActive, 1);
    EXPECT_EQ(entry->mpParts[1].mActive, moving ? 1 : 0);
    EXPECT_EQ(entry->mpParts[2].mActive, moving ? 1 : 0);
  }
}

// Position-and-rotation mode: what reaches the collision system for each
// owner state, last sent transform and forced update.
TEST_F(ScrollCollisionSbcTest, PositionModeSendsByTheTruthTable) {
  uScrollCollisionSbc* u = unit();
  ASSERT_TRUE(u->setResource(mesh));
  uCoord* o = owner(18);
  u->setOwner(o);
  u->mOwnerMoveSyncEnable = false;  // the transform is updated without G too
  gameFrame();
  // g is the owner's Move flag for this move and move is the one the unit recorded last. A change
  // while both are on goes out as motion. The first unchanged move after it is sent once more as a
  // placement, and then nothing follows. An owner at the origin gives a reset instead of a move.
  struct Case {
    const char* name;
    bool g, move;
    f32 x, sentX;  // the owner's x and the last sent one
    bool force, forceReset, lastReset;
    int resets, moves;
    bool resetFlag;
  } cases[] = {
      {"moving on", true, true, 2, 1, false, true, false, 0, 1, false},
      {"one more after stopping", true, true, 2, 2, false, true, false, 0, 1, true},
      {"then nothing", true, true, 2, 2, false, true, true, 0, 0, true},
      {"at rest at the origin", true, true, 0, 0, false, true, true, 1, 0, true},
      {"starts moving", true, false, 2, 2, false, true, true, 0, 1, true},
      {"starts at the origin", true, false, 0, 0, false, true, true, 1, 0, true},
      {"not moving, changed", false, true, 3, 2, false, true, true, 0, 1, true},
      {"not moving, same", false, false, 3, 3, false, true, true, 0, 0, true},
      {"forced placement", true, true, 4, 3, true, true, true, 0, 1, true},
      {"forced motion", true, true, 4, 4, true, false, true, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    o->setMove(c.g);
    o->mPos = {c.x, 0, 0};
    // The state that earlier moves would have left behind is written by hand, so each row stands
    // alone and does not depend on the one before.
    u->mPos = {c.sentX, 0, 0};
    u->mMove = c.move;
    u->mLastReset = c.lastReset;
    u->mFlgNextForceUpdate = c.force;
    u->mFlgNextForceResetset = c.forceReset;
    // Nothing applies the queue inside this loop, so requests pile up from row to row. Each row
    // therefore compares how much the counts grew and not the counts themselves.
    const s32 moves = collision->getPendingNum(sCollision::RESERVE_MOVE_ALL);
    const s32 resets = collision->getPendingNum(sCollision::RESERVE_MOVE_RESET_ALL);
    u->move();
    EXPECT_EQ(collision->getPendingNum(sCollision::RESERVE_MOVE_ALL) - moves, c.moves);
    EXPECT_EQ(collision->getPendingNum(sCollision::RESERVE_MOVE_RESET_ALL) - resets, c.resets);
    EXPECT_EQ(u->mLastReset, c.resetFlag);
    EXPECT_EQ(u->mMove, c.g);
    // The owner's position is recorded even in rows where nothing is sent, so the next comparison
    // is made against the current value.
    EXPECT_EQ(u->mPos.x, c.x);
    // A forced update lasts for one move only.
    EXPECT_FALSE(u->mFlgNextForceUpdate);
  }
}

// World-matrix mode places the mesh without motion unless a forced update
// asks for motion; the matrix source takes the offset and drops the scale.
TEST_F(ScrollCollisionSbcTest, WorldMatrixModeSendsPlacements) {
  uScrollCollisionSbc* u = unit();
  ASSERT_TRUE(u->setResource(mesh));
  auto* o = new PlacedCoord;
  units->addUnit(18, o, 0);
  u->setOwner(o);
  u->setUseWorldMatrix(true);
  u->mOwnerMoveSyncEnable = false;
  // One ordinary frame runs first, so whatever the first move sends falls before the counts that
  // the rows take.
  gameFrame();
  KxMatrix scaled = KxMatrix::IDENTITY;
  // The scale of 2 is on the x row and the translation of 5 is along x, so the two fields checked
  // below show both the scale and the offset.
  scaled.m[0][0] = 2;
  scaled.m[3][0] = 5;
  // With the offset (1, 0, 0), mode 0 leaves x at 5. Mode 1 adds it directly: 5 + 1 = 6, with the
  // scale still 2. Mode 2 carries it along the matrix rows, and 6 shows that the scale was erased
  // first, as the scaled row would have given 5 + 2 = 7.
  struct Case {
    const char* name;
    bool g, move;
    KxMatrix world, sent;
    bool force, forceReset;
    u32 offsetMode;
    bool erase;
    int resets, moves;
    bool resetFlag;
    f32 sentX, sentScale;
  } cases[] = {
      {"changed", true, true, scaled, KxMatrix::IDENTITY, false, true, 0, false, 0, 1, true, 5, 2},
      {"same", true, true, scaled, scaled, false, true, 0, false, 0, 0, true, 5, 2},
      {"identity at rest", true, true, KxMatrix::IDENTITY, KxMatrix::IDENTITY, false, true, 0, false, 1, 0, true, 0, 1},
      {"forced motion", true, true, scaled, scaled, true, false, 0, false, 0, 1, false, 5, 2},
      {"offset along the rows, scale erased", true, true, scaled, KxMatrix::IDENTITY, false, true, 2, true, 0, 1,
       true, 6, 1},
      {"offset added", false, false, scaled, KxMatrix::IDENTITY, false, true, 1, false, 0, 1, true, 6, 2},
  };
  u->mOffset = {1, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    o->setMove(c.g);
    o->place(c.world);
    u->mWMat = c.sent;
    u->mMove = c.move;
    // It is true in every row, so the extra send that follows a motion in position mode cannot
    // blur the counts here.
    u->mLastReset = true;
    u->mFlgNextForceUpdate = c.force;
    u->mFlgNextForceResetset = c.forceReset;
    u->mOffsetMode = c.offsetMode;
    u->mEraseWorldMatrixScale = c.erase;
    const s32 moves = collision->getPendingNum(sCollision::RESERVE_MOVE_ALL);
    const s32 resets = collision->getPendingNum(sCollision::RESERVE_MOVE_RESET_ALL);
    u->move();
    EXPECT_EQ(collision->getPendingNum(sCollision::RESERVE_MOVE_ALL) - moves, c.moves);
    EXPECT_EQ(collision->getPendingNum(sCollision::RESERVE_MOVE_RESET_ALL) - resets, c.resets);
    EXPECT_EQ(u->mLastReset, c.resetFlag);
    EXPECT_EQ(u->mWMat.m[3][0], c.sentX);
    EXPECT_EQ(u->mWMat.m[0][0], c.sentScale);
  }
}

TEST_F(ScrollCollisionSbcTest, AnUnknownLimitModeMovesNothingButRecords) {
  uScrollCollisionSbc* u = unit();
  ASSERT_TRUE(u->setResource(mesh));
  uCoord* o = owner(18);
  u->setOwner(o);
  u->mLimitMode = 3;
  gameFrame();
  // With a known mode and the sync on, this would switch the entry off. With mode 3 the entry must
  // stay on, although the unit still records the new position and flag.
  o->setMove(false);
  o->mPos = {7, 0, 0};
  const s32 moves = collision->getPendingNum(sCollision::RESERVE_MOVE_ALL);
  u->move();
  EXPECT_EQ(collision->getPendingNum(sCollision::RESERVE_MOVE_ALL), moves);
  EXPECT_TRUE(collision->isSbcActive(u->getSbcHandle()));
  EXPECT_EQ(u->mPos.x, 7.0f);
  EXPECT_FALSE(u->mMove);
}

// The joint followed: by index (255 and out of range are none) or by joint
// number through the model's table (its low byte); none follows the model.
TEST_F(ScrollCollisionSbcTest, JointSelectionFallsBackToTheOwner) {
  rModel* model = load<rModel>(kxtest::jointChain(), "model\\sbcowner");  // joints 5, 7, 9
  ASSERT_NE(model, nullptr);
  uModel* m = addModelUnit(18, model);
  ASSERT_EQ(m->getJointNum(), 3u);
  // The model stands at x 1 and its joints are given 10, 20 and 30 below, so the x that the unit
  // takes tells which of them it followed.
  m->mPos = {1, 0, 0};
  uScrollCollisionSbc* u = unit();
  u->setOwner(m);
  // Index 1 and number 7 both mean the second joint, so 20. 0x109 has the low byte 9, the third
  // joint's number, so 30. Index 3 is one past the last joint and number 6 is not in the chain, so
  // both fall back to the model's 1, as does a row with connect off.
  struct Case {
    bool connect, byIndex;
    u32 index;
    bool byNo;
    u32 no;
    f32 x;
  } cases[] = {
      {true, true, 1, false, 0, 20},   {true, true, 255, false, 0, 1}, {true, true, 3, false, 0, 1},
      {true, false, 0, true, 7, 20},   {true, false, 0, true, 0x109, 30}, {true, false, 0, true, 6, 1},
      {true, false, 0, false, 0, 1},   {false, true, 1, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.index << " " << c.no);
    for (u32 i = 0; i < 3; ++i) m->getJoint(i)->mWorldMatrix.m[3][0] = f32(10 * (i + 1));
    u->mConnectEnable = c.connect;
    u->mUseJointIndexFlag = c.byIndex;
    u->mJointIndex = c.index;
    u->mUseJointNoFlag = c.byNo;
    u->mUseJointNo = c.no;
    // The owner is cleared and set again so that the transform is taken anew with this row's joint
    // settings.
    u->setOwner(nullptr);
    u->setOwner(m);
    EXPECT_EQ(u->mPos.x, c.x);
  }
}

// The moves queued before a release point into the old entry's parts: the
// entry stays until the collision frame has applied them, so the new mesh
// gets another slot and none of the old moves.
TEST_F(ScrollCollisionSbcTest, MovesQueuedBeforeAReplacementStayOnTheOldEntry) {
  // These are the modes that queue moves for single parts, counted under RESERVE_MOVE, and not for
  // the whole mesh. The index and the ID are both set below, so the same setup serves either mode.
  for (u32 mode : {1u, 2u}) {
    SCOPED_TRACE(mode);
    uScrollCollisionSbc* u = unit();
    ASSERT_TRUE(u->setResource(mesh));  // part IDs 7, 8, 8
    u->mLimitMode = mode;
    u->mTargetPartsIndex = 1;
    u->mTargetPartsID = 8;
    uCoord* o = owner(18);
    u->setOwner(o);
    o->mPos = {5, 0, 0};
    gameFrame();
    // The first transform is applied here, so the queue checked further down holds only the move
    // to x 9.
    collision->update();
    const s32 old = u->getSbcHandle();
    o->mPos = {9, 0, 0};
    u->move();
    // Without a queued move the replacement would have nothing to mix up, and the test would pass
    // without proving anything.
    ASSERT_GT(collision->getPendingNum(sCollision::RESERVE_MOVE), 0);
    ASSERT_TRUE(u->setResource(other));
    // The old slot is still taken at this point. A new entry in the same slot would receive the
    // queued moves.
    EXPECT_NE(u->getSbcHandle(), old);
    collision->update();
    EXPECT_EQ(collision->getSbc(old), nullptr);
    const sCollision::Sbc* entry = collision->getSbc(u->getSbcHandle());
    ASSERT_NE(entry, nullptr);
    // The new mesh must have no transform, because the unit has not moved again since the
    // replacement.
    for (u32 i = 0; i < entry->mPartNum; ++i) EXPECT_FALSE(entry->mpParts[i].hasTransform()) << i;
    u->setResource(nullptr);
    collision->update();
  }
}

// The list after the unit's own, in its order, with each entry's attributes.
TEST_F(ScrollCollisionSbcTest, ThePropertyListFollowsTheUnitsOwn) {
  uScrollCollisionSbc* u = unit();
  // The base unit's own list is built separately and compared first, so the index of each entry
  // below starts from its count.
  KxPropertyList base;
  u->cUnit::registerProperties(&base);
  KxPropertyList list;
  u->registerProperties(&list);
  ASSERT_GT(list.getCount(), base.getCount());
  for (u32 i = 0; i < base.getCount(); ++i) EXPECT_STREQ(list.getProperty(i)->getName(), base.getProperty(i)->getName());
  constexpr u16 A = KX_PROP_ACCESSOR;
  // A type of 0 marks a custom property. Its number is not fixed here, so the check only asks that
  // it is at least KX_PROP_CUSTOM.
  struct Entry {
    const char* name;
    u16 type, flags;
  } entries[] = {
      {"Owner", KX_PROP_CLASSREF, A | 0x10},
      {"Resource(rCollision)", 0, A},
      {"SbcHandle", KX_PROP_U32, 0x3},
      {"SbcType", KX_PROP_U32, A},
      {"SbcGroup", KX_PROP_U32, A},
      {"ConnectEnable", KX_PROP_BOOL, A},
      {"Connect ON", KX_PROP_EVENT, 0xa},
      {"Connect OFF", KX_PROP_EVENT, 0xa},
      {"UseJointNo(Flag)", KX_PROP_BOOL, A},
      {"UseJointIndex(Flag)", KX_PROP_BOOL, A},
      {"UseJointNo", KX_PROP_U32, 0x2},
      {"JointIndex", KX_PROP_U32, 0x2},
      {"UseJointWorldMatrix", KX_PROP_BOOL, A},
      {"EraseWorldMatrixScale", KX_PROP_BOOL, 0},
      {"OffsetMode", KX_PROP_U32, 0},
      {"Offset", KX_PROP_VECTOR3, 0},
      {"LimitMode", KX_PROP_U32, 0},
      {"TargetPartsIndex", KX_PROP_U32, 0},
      {"TargetPartsID", KX_PROP_U32, 0},
      {"OwnerMoveSyncEnable", KX_PROP_BOOL, A},
      {"Sbc Active", KX_PROP_BOOL, A},
      {"mFlgNextForceUpdate", KX_PROP_BOOL, 0x3},
      {"mFlgNextForceResetset", KX_PROP_BOOL, 0x3},
      {"Move", KX_PROP_BOOL, 0x1},
      {"Pos", KX_PROP_VECTOR3, 0x1},
      {"Qt", KX_PROP_QUATERNION, 0x1},
      {"WMat", KX_PROP_MATRIX44, 0x1},
      {"ConnectModelJoint(IO)", KX_PROP_BOOL, 0x1},
      {"ConnectModelJointIndex(IO)", KX_PROP_BOOL, 0x1},
      {"UseJointIndex(IO)", KX_PROP_U32, 0x1},
      {"ConnectJointNo(IO)", KX_PROP_BOOL, 0x1},
      {"UseJointNo(IO)", KX_PROP_U32, 0x1},
  };
  ASSERT_EQ(list.getCount(), base.getCount() + std::size(entries));
  for (u32 i = 0; i < std::size(entries); ++i) {
    const KxProperty* p = list.getProperty(base.getCount() + i);
    SCOPED_TRACE(entries[i].name);
    EXPECT_STREQ(p->getName(), entries[i].name);
    if (entries[i].type) EXPECT_EQ(p->getType(), entries[i].type);
    else EXPECT_GE(p->getType(), KX_PROP_CUSTOM);
    EXPECT_EQ(p->getFlags(), entries[i].flags);
  }
}

// The joint flags exclude each other through their setters; the "(IO)"
// names write the fields without that.
TEST_F(ScrollCollisionSbcTest, JointPropertiesClearEachOtherButTheSecondNamesDoNot) {
  uScrollCollisionSbc* u = unit();
  // Switching one joint flag on clears the other flag and its number: with 3 and 5 set before, by
  // number leaves index 0 and number 5, and by index leaves 3 and 0. Switching either off clears
  // everything. A plain write to ConnectEnable changes nothing, and the "(IO)" names change only
  // their own field.
  struct Case {
    const char* what;
    const char* name;
    bool value;  // for bool entries; events ignore it
    bool connect, byIndex, byNo;
    u32 index, no;
  } cases[] = {
      {"by number on", "UseJointNo(Flag)", true, true, false, true, 0, 5},
      {"by number off", "UseJointNo(Flag)", false, false, false, false, 0, 0},
      {"by index on", "UseJointIndex(Flag)", true, true, true, false, 3, 0},
      {"by index off", "UseJointIndex(Flag)", false, false, false, false, 0, 0},
      {"connect on", "Connect ON", false, true, false, true, 0, 0},
      {"connect off", "Connect OFF", false, false, false, false, 0, 0},
      {"connect ignores a write", "ConnectEnable", true, true, true, true, 3, 5},
      {"index flag, second name", "ConnectModelJointIndex(IO)", false, true, false, true, 3, 5},
      {"connect, second name", "ConnectJointNo(IO)", false, false, true, true, 3, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts with all flags on and both numbers set, a state the setters themselves would
    // not leave, so any field a property clears shows up.
    u->mConnectEnable = u->mUseJointIndexFlag = u->mUseJointNoFlag = true;
    u->mJointIndex = 3;
    u->mUseJointNo = 5;
    KxPropertyList list;
    KxProperty* p = property(list, u, c.name);
    ASSERT_NE(p, nullptr);
    // An event property has no value to write, so it is called instead, and the row's value is not
    // used.
    if (p->getType() == KX_PROP_EVENT)
      p->callEvent();
    else
      p->setBool(c.value);
    EXPECT_EQ(u->mConnectEnable, c.connect);
    EXPECT_EQ(u->mUseJointIndexFlag, c.byIndex);
    EXPECT_EQ(u->mUseJointNoFlag, c.byNo);
    EXPECT_EQ(u->mJointIndex, c.index);
    EXPECT_EQ(u->mUseJointNo, c.no);
  }
  KxPropertyList list;
  property(list, u, "UseJointIndex(IO)")->setU32(9);
  EXPECT_EQ(u->mJointIndex, 9u);
  // The number keeps the 5 from the last row, so writing the index under its second name did not
  // clear it.
  EXPECT_EQ(u->mUseJointNo, 5u);
}

// The entry's words read 0 without an entry; with the sync on a write of
// the active switch is ignored.
TEST_F(ScrollCollisionSbcTest, EntryPropertiesReachTheCollisionSystem) {
  uScrollCollisionSbc* u = unit();
  KxPropertyList list;
  // The list is made once, before the unit has an entry, and used to the end, so the properties
  // must read the unit's current state and not values taken at registration.
  u->registerProperties(&list);
  EXPECT_EQ(list.findProperty("SbcType")->getU32(), 0u);
  EXPECT_EQ(list.findProperty("SbcGroup")->getU32(), 0u);
  EXPECT_FALSE(list.findProperty("Sbc Active")->getBool());
  ASSERT_TRUE(u->setResource(mesh));
  const s32 h = u->getSbcHandle();
  EXPECT_EQ(list.findProperty("SbcHandle")->getU32(), u32(h));
  list.findProperty("SbcType")->setU32(0x44);
  // The group is written as a mask with bit 5 set and must read back as the same mask, both from
  // the system and through the property.
  list.findProperty("SbcGroup")->setU32(1u << 5);
  EXPECT_EQ(collision->getSbcType(h), 0x44u);
  EXPECT_EQ(collision->getSbcGroup(h), 1u << 5);
  EXPECT_EQ(list.findProperty("SbcGroup")->getU32(), 1u << 5);
  EXPECT_TRUE(list.findProperty("Sbc Active")->getBool());
  list.findProperty("Sbc Active")->setBool(false);
  EXPECT_TRUE(collision->isSbcActive(h)) << "the owner's sync decides";
  list.findProperty("OwnerMoveSyncEnable")->setBool(false);
  EXPECT_FALSE(u->mOwnerMoveSyncEnable);
  list.findProperty("Sbc Active")->setBool(false);
  EXPECT_FALSE(collision->isSbcActive(h));
  // The owner through its entry; an object that is no coordinate unit is none.
  uCoord* o = owner(18);
  list.findProperty("Owner")->setClass(o);
  EXPECT_EQ(u->getOwner(), o);
  EXPECT_EQ(list.findProperty("Owner")->getClass(), o);
  KxPropertyList notAUnit;
  // The object passed is valid but of an unrelated class. The write does not keep the old owner
  // but clears it.
  list.findProperty("Owner")->setClass(&notAUnit);
  EXPECT_EQ(u->getOwner(), nullptr);
}

// The mesh named by data comes through the resource manager: a path that
// leaves the resource root loads nothing, and a resource of another class
// is refused and leaves the mesh held.
TEST_F(ScrollCollisionSbcTest, AResourceFromDataIsConfinedAndMustBeACollision) {
  rCollision* named = load<rCollision>(kxtest::boxRow({4, 5}), "collision\\probe");
  ASSERT_NE(named, nullptr);
  // A model really exists under the path used in the "another class" row, so that row is refused
  // for its class and not because nothing was found.
  ASSERT_NE(load<rModel>(kxtest::jointChain(), "model\\probe"), nullptr);
  uScrollCollisionSbc* u = unit();
  // The rows run in order on one unit. "named" finds the mesh although it is written with the
  // other slash, and "another class" must leave that mesh held. The last row has a valid path, but
  // cUnit is no resource class, so the write ends with no mesh held.
  struct Case {
    const char* what;
    const char* type;
    const char* path;
    bool held;
  } cases[] = {
      {"out of the root", "rCollision", "..\\..\\collision\\probe", false},
      {"absolute", "rCollision", "/collision/probe", false},
      {"a scheme", "rCollision", "file://collision/probe", false},
      {"named", "rCollision", "collision/probe", true},
      {"another class", "rModel", "model\\probe", true},
      {"no class", "cUnit", "collision\\probe", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeResource(u, c.type, c.path);
    EXPECT_EQ(u->getResource(), c.held ? named : nullptr);
    // The handle has to agree with the resource in every row: either both are held or neither is.
    EXPECT_EQ(u->getSbcHandle() >= 0, c.held);
    if (c.held) {
      EXPECT_EQ(collision->getSbcResource(u->getSbcHandle()), named);
    }
  }
}

}  // namespace
