// The touch pick in the game's main system: the bundle's room mesh is
// registered through the handle API, the first cut of the sample camera list
// is the view, and a touch on a hot spot's centre, turned into a camera ray,
// finds that hot spot's part; a job on the job worker and the game thread
// cast at once and agree with a walk over every polygon.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/collision/sCollision.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/gui/uGUI.h"
#include "engine/model/rCameraList.h"
#include "engine/model/uMotionCamera.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "tests/support/CollisionMainFrameTest.h"

namespace {

constexpr f32 kPickLength = 400000.0f;
const KxRect kScreen(0, 0, 960, 640);
// Parts of data/collision/room.txt, in file order.
constexpr u32 kFloorPart = 0, kBackWallPart = 1;

// The part a touch on a hot spot finds once the hot spot is off; -1 none.
s32 behindOf(s32 userId) {
  switch (userId) {
    case 1: return kFloorPart;  // the desk
    case 2: return kFloorPart;  // the chest
    default: return -1;         // the picture
  }
}

struct Cast {
  KxLineSegment segment;
  u32 result = 0;
  sCollision::TriangleInfo hit;
  u32 slot = 99;
};

class uCastDriver : public cUnit {
  KX_DECLARE_DTI(uCastDriver)
 public:
  void move() override {
    if (!mArmed) return;
    mArmed = false;
    kxtest::runJobPair(this, &uCastDriver::job);
  }
  void job(u32 i) {
    for (Cast& c : mCasts[i]) {
      c.slot = sCollision::getThreadSlot();
      c.result = sCollision::get()->traceLineSegment(c.segment, true, &c.hit);
    }
  }
  std::vector<Cast> mCasts[2];
  bool mArmed = false;
};
KX_DEFINE_DTI(uCastDriver, cUnit, 0);

class CollisionSegmentMainFrameTest : public kxtest::CollisionMainFrameTest {
 protected:
  rCollision* mRooms[2] = {};
  rCameraList* mpCameras = nullptr;
  uCastDriver* mpCaster = nullptr;
};

// Every polygon of the mesh as a list record, so that the list form tests them all.
void listEverything(const rCollision& room, s32 handle, sCollision::HitList* list) {
  std::vector<sCollision::HitRecord> records;
  for (u32 part = 0; part < room.getPartNum(); ++part) {
    const SbcPart& p = room.getParts()[part];
    for (u32 k = 0; k < p.polygonNum; ++k) {
      sCollision::HitRecord r{};
      r.mSbcIndex = handle;
      r.mPartIndex = part;
      r.mPolygonIndex = k;
      r.mTriangleIndex = room.getPolygons()[p.polygonFirst + k].triangle[0];
      r.mHeightFieldIndex = -1;
      records.push_back(r);
    }
  }
  ASSERT_TRUE(sCollision::get()->growHitList(list, u32(records.size() * sCollision::kHitRecordSize)));
  std::memcpy(list->mpRecord, records.data(), records.size() * sizeof(sCollision::HitRecord));
  list->mNum = u32(records.size());
}

// The screen point of a world point, as the touch that lies over it.
KxVector2 screenOf(const KxVector3& p, const KxMatrix& view, const KxMatrix& projection) {
  const KxMatrix m = view * projection;
  f32 o[4];
  for (u32 c = 0; c < 4; ++c) o[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + m.m[3][c];
  const f32 x = o[0] / o[3], y = o[1] / o[3];
  return {(x + 1) * 0.5f * f32(kScreen.right), (1 - y) * 0.5f * f32(kScreen.bottom)};
}

// The screen's pick: a back face met first (the camera stands behind the
// back wall) lets a second segment on from just past it.
u32 pick(const KxLineSegment& segment, sCollision::TriangleInfo* hit) {
  sCollision* collision = sCollision::get();
  const KxVector3 dir = (segment.p1 - segment.p0) * (1.0f / (segment.p1 - segment.p0).length());
  u32 result = collision->traceLineSegment(segment, true, hit);
  if (result && KxVector3{hit->mPlane.nx, hit->mPlane.ny, hit->mPlane.nz}.dot(dir) > 0)
    result = collision->traceLineSegment(KxLineSegment{hit->mHitPos + dir * 0.5f, segment.p1}, true, hit);
  return result;
}

}  // namespace

TEST_F(CollisionSegmentMainFrameTest, ATouchPicksTheHotSpotUnderIt) {
  if (!mpMain) return;
  mpGame->run([this] {
    mpCameras = load<rCameraList>("camera\\sample_scene");
    mRooms[0] = load<rCollision>("collision\\sample\\room");
    mRooms[1] = load<rCollision>("collision\\sample\\room_grid");
  });
  ASSERT_NE(mpCameras, nullptr) << "no camera\\sample_scene in " KX_BUNDLE_FOLDER;
  ASSERT_NE(mRooms[0], nullptr);
  ASSERT_NE(mRooms[1], nullptr);
  EXPECT_EQ(mRooms[0]->getHeader().rootKind, 1u);
  EXPECT_EQ(mRooms[1]->getHeader().rootKind, 2u);

  for (rCollision* room : mRooms) {
    SCOPED_TRACE(room->getHeader().rootKind);
    s32 handle = -1;
    mpGame->run([&] {
      sCollision* collision = sCollision::get();
      handle = collision->registSbc(room, 0xFFFFFFFF, 1, true);
      uMotionCamera camera;
      camera.setCameraList(mpCameras);
      camera.move();
      const KxMatrix view = camera.getViewMatrix(), projection = camera.getProjectionMatrix();
      camera.setCameraList(nullptr);
      u32 picked = 0;
      for (u32 part = 0; part < room->getPartNum(); ++part) {
        const s32 id = room->getParts()[part].userId;
        if (id < 0) continue;
        const KxAABB box = room->getParts()[part].box();
        const KxVector2 touch = screenOf((box.minpos + box.maxpos) * 0.5f, view, projection);
        KxRay ray;
        calcScreenRay(&ray, touch.x, touch.y, view, projection, kScreen);
        const KxLineSegment pick{ray.from, ray.from + ray.dir * kPickLength};
        sCollision::TriangleInfo hit, listed, hinted;
        ASSERT_NE(::pick(pick, &hit), 0u) << id;
        EXPECT_EQ(room->getParts()[hit.mPartIndex].userId, id);
        ++picked;
        // One cast's first hit: the camera stands behind the back wall, so
        // the ray meets that wall's back face on its plane.
        sCollision::TriangleInfo first;
        ASSERT_NE(collision->traceLineSegment(pick, true, &first), 0u);
        EXPECT_EQ(first.mPartIndex, kBackWallPart);
        EXPECT_NEAR(first.mHitPos.z, -300.0f, 0.01f);
        EXPECT_NEAR(first.mHitRate, (-300.0f - pick.p0.z) / (pick.p1.z - pick.p0.z), 1e-7f);
        EXPECT_GT((KxVector3{first.mPlane.nx, first.mPlane.ny, first.mPlane.nz}.dot(pick.p1 - pick.p0)), 0.0f);
        // The list and hint forms give the full walk's hit.
        sCollision::HitList all;
        listEverything(*room, handle, &all);
        ASSERT_NE(collision->traceLineSegmentInCache(pick, &all, true, &listed, sCollision::Param::getDefault()), 0u);
        EXPECT_EQ(listed.mPartIndex, first.mPartIndex);
        EXPECT_EQ(listed.mHitRate, first.mHitRate);
        ASSERT_NE(collision->traceLineSegmentWithHint(pick, &first, true, &hinted, sCollision::Param::getDefault()),
                  0u);
        EXPECT_EQ(hinted.mPartIndex, first.mPartIndex);
        EXPECT_EQ(hinted.mHitRate, first.mHitRate);
        // Switched off, the hot spot lets the ray through to what lies behind
        // it: the floor under the desk and the chest; past the picture the
        // ray leaves the open room.
        collision->setSbcPartsActive(handle, part, false);
        sCollision::TriangleInfo behind;
        const s32 behindPart = behindOf(id);
        ASSERT_EQ(::pick(pick, &behind) != 0, behindPart >= 0) << id;
        if (behindPart >= 0) {
          EXPECT_EQ(behind.mPartIndex, u32(behindPart)) << id;
          EXPECT_EQ(room->getParts()[behind.mPartIndex].userId, -1) << id;
          EXPECT_GT(behind.mHitRate, hit.mHitRate) << id;
        }
        collision->setSbcPartsActive(handle, part, true);
      }
      EXPECT_EQ(picked, 3u);
    });
    // A reserved move takes effect after the next collision update.
    const KxVector3 at{1000, 0, 0};
    KxMatrix away = KxMatrix::IDENTITY;
    away.m[3][0] = at.x;
    const KxLineSegment down{{0, 1000, 0}, {0, -1000, 0}}, downThere{{1000, 1000, 0}, {1000, -1000, 0}};
    mpGame->run([&] {
      sCollision* collision = sCollision::get();
      EXPECT_EQ(collision->moveSbc(handle, away, 1), 1u);
      EXPECT_NE(collision->traceLineSegment(down, true, nullptr), 0u);
      EXPECT_EQ(collision->traceLineSegment(downThere, true, nullptr), 0u);
    });
    frame();
    mpGame->run([&] {
      sCollision* collision = sCollision::get();
      EXPECT_EQ(collision->traceLineSegment(down, true, nullptr), 0u);
      EXPECT_NE(collision->traceLineSegment(downThere, true, nullptr), 0u);
      collision->releaseSbc(u32(handle));
    });
    frame();
  }
}

TEST_F(CollisionSegmentMainFrameTest, AJobAndTheGameThreadCastAtOnce) {
  if (!mpMain) return;
  ASSERT_TRUE(startTwoJobThreads());
  s32 handle = -1;
  mpGame->run([&] {
    mRooms[0] = load<rCollision>("collision\\sample\\room");
    if (!mRooms[0]) return;
    handle = sCollision::get()->registSbc(mRooms[0], 0xFFFFFFFF, 1, true);
    mpCaster = new uCastDriver;
    // Rays from two eyes through a grid of points in the room.
    for (u32 i = 0; i < 2; ++i)
      for (s32 x = -280; x <= 280; x += 40)
        for (s32 y = 10; y <= 240; y += 40) {
          const KxVector3 eye{i ? -200.0f : 200.0f, 150, 250};
          const KxVector3 through{f32(x), f32(y), -250};
          const KxVector3 d = (through - eye) * (1.0f / (through - eye).length());
          Cast c;
          c.segment = {eye, eye + d * (x % 80 ? kPickLength : 1500.0f)};
          mpCaster->mCasts[i].push_back(c);
        }
    addDriver(mpCaster);
  });
  ASSERT_NE(mRooms[0], nullptr);
  ASSERT_GE(handle, 0);
  frame();  // the unit's setup
  mpGame->run([this] { mpCaster->mArmed = true; });
  frame();
  mpGame->run([&] {
    sCollision::HitList all;
    listEverything(*mRooms[0], handle, &all);
    EXPECT_NE(mpCaster->mCasts[0][0].slot, mpCaster->mCasts[1][0].slot) << "the two casts ran on two threads";
    u32 hits = 0;
    for (u32 i = 0; i < 2; ++i)
      for (const Cast& c : mpCaster->mCasts[i]) {
        sCollision::TriangleInfo brute;
        const u32 expect = sCollision::get()->traceLineSegment(c.segment, &all, true, &brute,
                                                                sCollision::Param::getDefault());
        ASSERT_EQ(c.result, expect);
        if (!expect) continue;
        ++hits;
        EXPECT_EQ(c.hit.mHitRate, brute.mHitRate);
        EXPECT_EQ(c.hit.mPartIndex, brute.mPartIndex);
      }
    EXPECT_GT(hits, 20u);
  });
}
