// Candidate gathering in the game's main system with a job thread: the
// bundle's room mesh and ground are registered, and in a unit's pass a job on
// the job worker and the game thread gather at once; both lists equal the
// brute-force gather of what their spheres touch, a geometry unit's shapes
// among them.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "engine/collision/rCollision.h"
#include "engine/collision/rCollisionHeightField.h"
#include "engine/collision/sCollision.h"
#include "engine/collision/sCollisionCollider.h"
#include "engine/collision/uScrollCollisionGeometry.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/framework/sMain.h"
#include "engine/framework/sUnit.h"
#include "engine/geometry/KxGeometry.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "tests/support/BundleMainTest.h"

namespace {

// (kind, mesh or height field, part or cell, polygon or cell triangle)
using Key = std::tuple<int, s32, u32, s32>;

// A one-shot probe: arm it, let one pass run, then read the results. Each job writes only the
// array entries of its own index, so the two jobs share no result data and need no lock.
class uGatherDriver : public cUnit {
  KX_DECLARE_DTI(uGatherDriver)
 public:
  void move() override {
    if (!mArmed) return;
    // Cleared before the work, so later passes do nothing until the test arms the unit again. The
    // found sets are not emptied here, so a second arming would add to the first one's results.
    mArmed = false;
    sMain* main = sMain::get();
    main->addJob(this, &uGatherDriver::job, 0u);
    main->addJob(this, &uGatherDriver::job, 1u);
    main->runJob(2);
  }
  void job(u32 i) {
    sCollision::HitList list;
    const sCollision::Param param;
    mSlot[i] = sCollision::getThreadSlot();
    sCollision::get()->collectCandidates(&mSphere[i], &list, param);
    for (u32 k = 0; k < list.mNum; ++k) {
      // Records are addressed by byte stride, not as an array of HitRecord: record 2 starts 2 *
      // kHitRecordSize bytes in.
      const auto* r = reinterpret_cast<const sCollision::HitRecord*>(list.mpRecord + k * sCollision::kHitRecordSize);
      // The key layout depends on the kind and must match what bruteGather inserts. A mesh key
      // names the polygon but not its triangle, and the set folds repeats, so a polygon reported
      // twice counts once.
      if (r->mKind == 1) mFound[i].insert(Key{1, 0, r->mNodeGeometryIndex, 0});
      else
        mFound[i].insert(r->mKind == 2 ? Key{2, r->mHeightFieldIndex, r->mCell, r->mCellTriangle}
                                       : Key{0, r->mSbcIndex, r->mPartIndex, s32(r->mPolygonIndex)});
    }
  }

  KxGeomSphere mSphere[2];
  std::set<Key> mFound[2];
  // Equal start values make the test's check for different slots fail if neither job ran.
  u32 mSlot[2] = {99, 99};
  bool mArmed = false;
};
KX_DEFINE_DTI(uGatherDriver, cUnit, 0);

class CollisionQueryMainFrameTest : public kxtest::BundleMainTest {
 protected:
  void releaseOnGameThread() override {
    if (mpRoom) mpRoom->release();
    if (mpGround) mpGround->release();
  }

  rCollision* mpRoom = nullptr;
  rCollisionHeightField* mpGround = nullptr;
  uGatherDriver* mpDriver = nullptr;
  uScrollCollisionGeometry* mpShapes = nullptr;
  s32 mHandle = -1;
};

// Builds the expected set by visiting each shape, polygon and cell triangle in turn. The handle is
// only copied into the mesh keys, so it has to be the one the room was registered under.
std::set<Key> bruteGather(const rCollision& room, s32 handle, const rCollisionHeightField& ground,
                          const uScrollCollisionGeometry& shapes, const KxGeometry& shape) {
  std::set<Key> out;
  // The unit's shapes sit where they were built: a gather keeps those whose box it meets.
  KxAABB query;
  shape.getAABB(&query);
  const sCollision::Node* node = shapes.getNode();
  for (u32 i = 0; node && i < node->getGeometryNum(); ++i) {
    const KxAABB& b = node->getElement(i)->GeometryAABB;
    // Only boxes are compared, and touching faces count: a shape ending at x = 2 meets a query
    // starting at x = 2. A shape near a corner of the sphere's box is therefore expected even if
    // the sphere itself misses it.
    if (b.minpos.x <= query.maxpos.x && b.maxpos.x >= query.minpos.x && b.minpos.y <= query.maxpos.y &&
        b.maxpos.y >= query.minpos.y && b.minpos.z <= query.maxpos.z && b.maxpos.z >= query.minpos.z)
      out.insert({1, 0, i, 0});
  }
  for (u32 part = 0; part < room.getPartNum(); ++part) {
    const SbcPart& p = room.getParts()[part];
    for (u32 k = 0; k < p.polygonNum; ++k) {
      // Polygon numbers in the keys are relative to the part: with polygonFirst 100 and k 3, entry
      // 103 is read but the key holds 3.
      const SbcPolygon& poly = room.getPolygons()[p.polygonFirst + k];
      // An attribute index beyond the table takes the full 0x3fffffff flags instead of reading
      // past the end.
      const u32 attr = poly.attr < room.getAttributeNum() ? room.getAttributes()[poly.attr].flags : 0x3fffffff;
      if (!sCollision::get()->checkAttribute(0x3fffffff, &attr)) continue;
      for (u32 t = 0; t < 2; ++t) {
        if (poly.triangle[t] == SbcPolygon::kNoTriangle) continue;
        // Triangle and vertex indices are also stored relative to the part, so each needs the
        // part's first index added.
        const SbcTriangle& tri = room.getTriangles()[p.triangleFirst + poly.triangle[t]];
        KxVector3 v[3];
        for (u32 j = 0; j < 3; ++j) {
          const f32* q = room.getVertices()[p.vertexFirst + tri.vertex[j]].pos;
          v[j] = {q[0], q[1], q[2]};
        }
        if (shape.isHit(KxTriangle{v[0], v[1], v[2]})) out.insert({0, handle, part, s32(k)});
      }
    }
  }
  for (u32 cell = 0; cell < ground.getCellNum(); ++cell) {
    const SbchCell& c = ground.getCells()[cell];
    for (u32 t = 0; t < 2; ++t) {
      // Unlike a mesh polygon, each half of a cell has its own presence flag, attribute and key,
      // so one cell can add two entries.
      if (!(t ? c.present1 : c.present0)) continue;
      const u32 index = t ? c.attr1 : c.attr0;
      const u32 attr = index < ground.getAttributeNum() ? ground.getAttributes()[index].flags : 0x3fffffff;
      if (!sCollision::get()->checkAttribute(0x3fffffff, &attr)) continue;
      rCollisionHeightField::Triangle tri;
      if (ground.getCellTriangle(cell, t, &tri) && shape.isHit(KxTriangle{tri.v[0], tri.v[1], tri.v[2]}))
        out.insert({2, 0, cell, s32(t)});
    }
  }
  return out;
}

}  // namespace

TEST_F(CollisionQueryMainFrameTest, AJobAndTheGameThreadGatherAtOnce) {
  if (!mpMain) return;
  mpMain->setNextJobThreadNum(2);
  frame();
  ASSERT_EQ(mpMain->getJobThreadNum(), 2u);
  const bool forced = sMain::isJobShareForced();
  // Makes the worker take a share of each batch; otherwise one thread might run both jobs and the
  // slot check would fail.
  sMain::setJobShareForced(true);

  mpGame->run([this] {
    sCollision* collision = sCollision::get();
    mpGround = static_cast<rCollisionHeightField*>(sResource::get()->requestResource(
        &rCollisionHeightField::DTI, "collision\\sample\\ground", sResource::REQUEST_NOW));
    mpRoom = static_cast<rCollision*>(
        sResource::get()->requestResource(&rCollision::DTI, "collision\\sample\\room", sResource::REQUEST_NOW));
    // This leaves only the lambda; the assertions after the run then report which resource is
    // absent.
    if (!mpGround || !mpRoom) return;
    // Index 0 is required because bruteGather writes 0 as the height field in its keys.
    EXPECT_EQ(collision->addHeightField(mpGround, 0xFFFFFFFF, 1), 0);
    mHandle = collision->registSbc(mpRoom, 0xFFFFFFFF, 1, true);
    mpDriver = new uGatherDriver;
    const SbcHeader& h = mpRoom->getHeader();
    const KxVector3 lo{h.boxMin[0], h.boxMin[1], h.boxMin[2]}, hi{h.boxMax[0], h.boxMax[1], h.boxMax[2]};
    const KxVector3 size = hi - lo;
    // The centres lie 30% and 70% along the room's box. For a box from 0 to 10 on each axis they
    // are at 3 and 7, and the radius is 17.32 * 0.2, about 3.46. The first sphere is lowered to
    // the box's bottom.
    const KxVector3 a = lo + size * 0.3f, b = lo + size * 0.7f;
    const f32 r = size.length() * 0.2f;
    mpDriver->mSphere[0].mSphere = {a.x, lo.y, a.z, r};
    mpDriver->mSphere[1].mSphere = {b.x, b.y, b.z, r};
    addTestUnit(mpDriver);
    // A ball inside the first sphere, a box across the second's edge.
    mpShapes = new uScrollCollisionGeometry;
    ASSERT_TRUE(mpShapes->setGeometryInfoNum(2));
    KxGeomSphere ball;
    ball.mSphere = {a.x, lo.y, a.z, r * 0.3f};
    mpShapes->editGeometryInfo(0)->setGeometry(&ball);
    KxGeomAABB box;
    // In x the box runs from 0.9 to 2 radii off the second centre, so it overlaps the sphere's
    // bounds only in the last tenth of the radius.
    box.mAABB = {b + KxVector3{r * 0.9f, -1, -1}, b + KxVector3{r * 2, 1, 1}};
    mpShapes->editGeometryInfo(1)->setGeometry(&box);
    // The shapes were given in world coordinates, so an identity matrix leaves them in place.
    mpShapes->reserveMatrix(KxMatrix::IDENTITY, true);
    addTestUnit(mpShapes, 20);
  });
  ASSERT_NE(mpRoom, nullptr) << "no collision\\sample\\room in " KX_BUNDLE_FOLDER;
  ASSERT_NE(mpGround, nullptr);
  ASSERT_GE(mHandle, 0);
  ASSERT_NE(mpShapes, nullptr);
  frame();  // the units' setup

  // Armed only after the setup frame, so the gather does not run before the shapes' unit has been
  // set up.
  mpGame->run([this] { mpDriver->mArmed = true; });
  frame();
  mpGame->run([this] {
    EXPECT_NE(mpDriver->mSlot[0], mpDriver->mSlot[1]) << "the two gathers ran on two threads";
    size_t found = 0, nodes = 0;
    for (u32 i = 0; i < 2; ++i) {
      EXPECT_EQ(mpDriver->mFound[i], bruteGather(*mpRoom, mHandle, *mpGround, *mpShapes, mpDriver->mSphere[i])) << i;
      found += mpDriver->mFound[i].size();
      for (const Key& k : mpDriver->mFound[i]) nodes += std::get<0>(k) == 1;
    }
    // Two empty sets would also compare equal, so these counts prove that something was gathered.
    // If exactly two shapes are found, at least one further entry must come from the room or the
    // ground.
    EXPECT_GT(found, 2u);
    EXPECT_GE(nodes, 2u) << "each sphere met a shape of the unit";
  });
  // The setting is static and outlives this test, so the earlier value is put back.
  sMain::setJobShareForced(forced);
}
