// The scroll collision mesh unit on the game's main system: the bundle's room
// mesh follows the sample figure through the real frame (moving tree while
// it moves, at rest once it stops, untransformed at the origin), switches
// the parts of one ID with the figure's Move flag, is found by a camera ray,
// and ends itself with the figure, leaving its slot to the next mesh.
#include <gtest/gtest.h>

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/uScrollCollisionSbc.h"
#include "engine/core/sResource.h"
#include "engine/framework/cUnitRef.h"
#include "engine/framework/sUnit.h"
#include "engine/model/rModel.h"
#include "engine/model/uModel.h"
#include "game/framework/sAppUnit.h"
#include "tests/game/framework/BundleRoad.h"

namespace {

constexpr const char* kFigure = "chara\\sample\\figure";
constexpr const char* kRoom = "collision\\sample\\room";
constexpr u32 kFigureLine = 18;
// The desk of data/collision/room.txt: part 2, ID 1.
constexpr u32 kDeskPart = 2;
constexpr u32 kDeskID = 1;

// What the collision system holds of the entry after a frame.
struct Seen {
  s32 treeKind = -2;
  bool transformed = false;
  f32 x = 0;
  u8 deskActive = 0, floorActive = 0;
};

class ScrollCollisionFrameRoad : public kxtest::BundleRoad {
 protected:
  void SetUp() override {
    BundleRoad::SetUp();
    if (notStarted()) return;
    h.onGame([&] {
      sResource* resources = sResource::get();
      auto* model = static_cast<rModel*>(resources->requestResource(&rModel::DTI, kFigure, sResource::REQUEST_NOW));
      room = static_cast<rCollision*>(resources->requestResource(&rCollision::DTI, kRoom, sResource::REQUEST_NOW));
      ASSERT_NE(model, nullptr);
      ASSERT_NE(room, nullptr);
      auto* u = new uModel;
      u->setModel(model);
      model->release();
      ASSERT_TRUE(sUnit::get()->addUnit(kFigureLine, u, sAppUnit::MASK_STATIC));
      auto* unit = new uScrollCollisionSbc;
      ASSERT_TRUE(sUnit::get()->addUnit(sAppUnit::LINE_ETC, unit, 1ull << sAppUnit::GROUP_COLLISION));
      ASSERT_TRUE(unit->setResource(room));
      unit->setOwner(u);
      ASSERT_EQ(unit->getOwner(), u);
      figure = u;
      mesh = unit;
    });
    h.frames(2);
  }
  void TearDown() override {
    h.onGame([&] {
      if (mesh) mesh->kill();
      if (figure) figure->kill();
      if (room) room->release();
    });
    h.frames(3);
  }
  // One frame with the figure at x and its Move flag, then the entry.
  Seen frameAt(f32 x, bool moving) {
    h.onGame([&] {
      figure->mPos = {x, 0, 0};
      figure->setMove(moving);
    });
    h.frames(1);
    return h.onGameValue([&] {
      Seen s;
      const sCollision::Sbc* entry = mesh ? sCollision::get()->getSbc(mesh->getSbcHandle()) : nullptr;
      if (!entry) return s;
      s.treeKind = entry->mTreeKind;
      s.transformed = entry->hasTransform();
      if (s.transformed) s.x = entry->getWorldMatrix(0)->m[3][0];
      s.deskActive = entry->mpParts[kDeskPart].mActive;
      s.floorActive = entry->mpParts[0].mActive;
      return s;
    });
  }
  // The ID of the part a ray from the camera's side down -z meets at (x, 40).
  s32 pickAt(f32 x) {
    return h.onGameValue([&] {
      sCollision::TriangleInfo hit;
      const KxLineSegment ray{{x, 40, 500}, {x, 40, -500}};
      if (!sCollision::get()->traceLineSegment(ray, false, &hit)) return -2;
      if (hit.mSbcIndex != mesh->getSbcHandle() || hit.mPartIndex >= room->getPartNum()) return -3;
      return room->getParts()[hit.mPartIndex].userId;
    });
  }

  rCollision* room = nullptr;
  cUnitRef<uModel> figure;
  cUnitRef<uScrollCollisionSbc> mesh;
};

TEST_F(ScrollCollisionFrameRoad, TheEntryFollowsTheFigure) {
  Seen s = frameAt(0, true);
  EXPECT_FALSE(s.transformed) << "at the origin the mesh is untransformed";
  EXPECT_EQ(pickAt(-40), s32(kDeskID));
  for (f32 x : {100.0f, 150.0f, 200.0f}) {
    SCOPED_TRACE(x);
    s = frameAt(x, true);
    EXPECT_EQ(s.treeKind, 1) << "the moving tree while it moves";
    EXPECT_EQ(s.x, x);
  }
  // Stopped at 200: one more move, a placement, rests it there.
  for (int f = 0; f < 2; ++f) {
    SCOPED_TRACE(f);
    s = frameAt(200, true);
    EXPECT_EQ(s.treeKind, 0);
    EXPECT_EQ(s.x, 200.0f);
  }
  EXPECT_EQ(pickAt(160), s32(kDeskID)) << "the desk went with the figure";
  EXPECT_EQ(pickAt(-100), -1) << "only the floor is left where it stood";
  // Moved back to the origin, then, at rest there, reset to its own place.
  s = frameAt(0, true);
  EXPECT_EQ(s.treeKind, 1);
  EXPECT_EQ(s.x, 0.0f);
  s = frameAt(0, true);
  EXPECT_FALSE(s.transformed);
  EXPECT_EQ(s.treeKind, -1);
  EXPECT_EQ(pickAt(-40), s32(kDeskID));
}

TEST_F(ScrollCollisionFrameRoad, LimitModeTwoSwitchesTheDeskWithTheFiguresMoveFlag) {
  h.onGame([&] {
    mesh->mLimitMode = 2;
    mesh->mTargetPartsID = kDeskID;
  });
  struct Case {
    bool moving;
    u8 desk;
  } cases[] = {{true, 1}, {false, 0}, {false, 0}, {true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moving);
    const Seen s = frameAt(0, c.moving);
    EXPECT_EQ(s.deskActive, c.desk);
    EXPECT_EQ(s.floorActive, 1) << "other IDs stay as they were";
    EXPECT_EQ(pickAt(-40), c.desk ? s32(kDeskID) : -1);
  }
}

TEST_F(ScrollCollisionFrameRoad, TheUnitEndsWithTheFigureAndItsSlotGoesToTheNextMesh) {
  const s32 handle = h.onGameValue([&] { return mesh->getSbcHandle(); });
  ASSERT_GE(handle, 0);
  h.onGame([&] { figure->kill(); });
  h.frames(4);
  EXPECT_FALSE(h.onGameValue([&] { return mesh.get() != nullptr; })) << "the mesh unit asked for its own kill";
  EXPECT_EQ(h.onGameValue([&] { return sCollision::get()->getSbc(handle) != nullptr; }), false);
  h.onGame([&] {
    auto* next = new uScrollCollisionSbc;
    ASSERT_TRUE(sUnit::get()->addUnit(sAppUnit::LINE_ETC, next, 1ull << sAppUnit::GROUP_COLLISION));
    ASSERT_TRUE(next->setResource(room));
    EXPECT_EQ(next->getSbcHandle(), handle);
    mesh = next;
  });
}

}  // namespace
