// The bundle's sample room loads through the resource manager, now and on the
// loader thread, in its BVH and grid forms, and both forms' walks find the
// same polygons: the ones whose boxes the query meets. The bundle's ground
// saves to its own file's bytes and reads back equal.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/collision/rCollision.h"
#include "engine/collision/rCollisionHeightField.h"
#include "engine/core/KxFile.h"
#include "engine/core/KxStream.h"
#include "engine/core/NativeFileSystem.h"
#include "engine/core/sResource.h"
#include "engine/geometry/KxGeometry.h"
#include "tests/engine/collision/DynamicTreeReference.h"
#include "tests/support/KxTestFileRoot.h"
#include "tools/builders/SbcBuilder.h"

namespace {

class CollisionSampleBundle : public ::testing::Test {
 protected:
  void SetUp() override {
    // The root must be set before the first request, as the paths the tests pass are relative to
    // it.
    nativeSetResourceRoot(KX_BUNDLE_FOLDER);
    mpManager = new sResource();
    // Remembers whether the traverse stacks were missing beforehand, so that TearDown frees them
    // only if this fixture was the one to make them.
    mOwnsStacks = !cBVHCollision::hasTraverseStack();
    cBVHCollision::initTraverseStack();
  }
  void TearDown() override {
    delete mpManager;
    nativeSetResourceRoot(nullptr);
    if (mOwnsStacks) cBVHCollision::termTraverseStack();
  }
  // Polls once per millisecond, for at least 5000 rounds of waiting at the outside, then returns
  // the resource whether it has settled or not. Callers therefore have to check for null and for
  // isLoaded. A request that is already settled leaves the loop at once.
  rCollision* request(const char* path, u32 flags) {
    auto* r = static_cast<rCollision*>(mpManager->requestResource(&rCollision::DTI, path, flags));
    // A background request settles on the loader thread.
    for (int i = 0; r && i < 5000 && !(r->getState() & (cResource::STATE_LOADED | cResource::STATE_FAILED)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return r;
  }
  sResource* mpManager = nullptr;
  bool mOwnsStacks = false;
};

// Every polygon a walk meets once, by (part user id, polygon box).
struct Picks {
  const rCollision* mesh;
  const KxGeometry* shape;
  // onPart stores the part here before it walks that part's polygons, because onPolygon is told
  // only the index within the part.
  u32 part = 0;
  std::vector<std::pair<s32, u32>> found;  // user id, polygon index
  // A grid item can lie in several cells and be met several times. The stamp marks it on the first
  // meeting, and later ones in the same walk return 0. A null stamp means there is nothing to
  // filter.
  s32 onPart(void*, u32 index, const GridStamp* s) {
    if (s) {
      GridItemBox& b = mesh->getRootGridBoxes()[index];
      if (b.stampOf(s->slot, s->level) == s->stamp) return 0;
      b.stampOf(s->slot, s->level) = s->stamp;
    }
    part = index;
    return mesh->traversePart(index, shape, this, &Picks::onPolygon, nullptr, false, 0);
  }
  s32 onPolygon(void*, u32 index, const GridStamp* s) {
    const SbcPart& p = mesh->getParts()[part];
    // The same filter for polygons, on the box list of the current part.
    if (s) {
      GridItemBox& b = p.pGridBoxes[index];
      if (b.stampOf(s->slot, s->level) == s->stamp) return 0;
      b.stampOf(s->slot, s->level) = s->stamp;
    }
    // The polygon's own box from its triangles' vertices.
    const SbcPolygon& poly = mesh->getPolygons()[p.polygonFirst + index];
    // Starts inside out, with the minimum above the maximum, so the first vertex sets both
    // corners.
    KxAABB box{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
    for (u32 k = 0; k < 2; ++k) {
      // A polygon has one or two triangles; the second slot may hold the marker for none.
      if (k == 1 && poly.triangle[1] == SbcPolygon::kNoTriangle) continue;
      // Triangle and vertex numbers count from the start of their part. With a triangleFirst of
      // 100, a polygon's triangle 3 is the mesh's triangle 103.
      const SbcTriangle& t = mesh->getTriangles()[p.triangleFirst + poly.triangle[k]];
      for (u16 v : t.vertex) {
        const f32* q = mesh->getVertices()[p.vertexFirst + v].pos;
        box.minpos = {std::min(box.minpos.x, q[0]), std::min(box.minpos.y, q[1]), std::min(box.minpos.z, q[2])};
        box.maxpos = {std::max(box.maxpos.x, q[0]), std::max(box.maxpos.y, q[1]), std::max(box.maxpos.z, q[2])};
      }
    }
    // The query is tested against the polygon's own box, so candidates that a walk offers beyond
    // it are not counted and both forms can be held to the same answer.
    if (!kxtree::touches(*shape, box)) return 0;
    found.emplace_back(p.userId, p.polygonFirst + index);
    return 1;
  }
};

// The two forms may meet polygons in different orders, so the result is sorted by user id and then
// polygon index before anyone compares it.
std::vector<std::pair<s32, u32>> pick(const rCollision& mesh, const KxGeometry& shape) {
  Picks p{&mesh, &shape, 0, {}};
  mesh.traverseParts(&shape, &p, &Picks::onPart, nullptr, false, 0);
  std::sort(p.found.begin(), p.found.end());
  return p.found;
}

}  // namespace

TEST_F(CollisionSampleBundle, BothFormsLoadAndFindTheSamePolygons) {
  for (u32 flags : {u32(sResource::REQUEST_NOW), u32(sResource::REQUEST_BACKGROUND)}) {
    SCOPED_TRACE(flags);
    // A manager of its own, so that the background request reads the files.
    delete mpManager;
    mpManager = new sResource();
    rCollision* bvh = request("collision\\sample\\room", flags);
    rCollision* grid = request("collision\\sample\\room_grid", flags);
    ASSERT_NE(bvh, nullptr);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(bvh->isLoaded());
    ASSERT_TRUE(grid->isLoaded());
    // Root kind 1 is the BVH form and 2 the grid. Without this check the comparison below could be
    // running one form against itself.
    EXPECT_EQ(bvh->getHeader().rootKind, 1u);
    EXPECT_EQ(grid->getHeader().rootKind, 2u);
    ASSERT_EQ(bvh->getPartNum(), 5u);
    ASSERT_EQ(grid->getPolygonNum(), bvh->getPolygonNum());

    // A camera ray down at the desk from the front meets the desk.
    KxGeomLineSegment touch;
    touch.mLineSegment = {{-40, 300, 400}, {-40, 40, -125}};
    const auto hits = pick(*bvh, touch);
    // The desk is the part with user id 1. This keeps the comparison after it from passing on two
    // empty lists.
    EXPECT_TRUE(std::any_of(hits.begin(), hits.end(), [](const auto& h) { return h.first == 1; }));
    EXPECT_EQ(pick(*grid, touch), hits);

    // A fixed seed gives the same queries in each run, so the query number in a failure message
    // can be reproduced.
    kxtree::Random rnd(9);
    for (int q = 0; q < 200; ++q) {
      for (auto& shape : kxtree::queryShapes(rnd, 320)) {
        const u32 t = shape->getType();
        // Of the seven shapes made per round only the box, the segment and the ray are used, which
        // makes 600 comparisons for each way of loading.
        if (t != KX_GEOM_AABB && t != KX_GEOM_LINE_SEGMENT && t != KX_GEOM_RAY) continue;
        ASSERT_EQ(pick(*grid, *shape), pick(*bvh, *shape)) << "query " << q << " shape " << t;
      }
    }
    mpManager->releaseResource(bvh);
    mpManager->releaseResource(grid);
  }
}

TEST_F(CollisionSampleBundle, TheGroundSavesToItsFileAndReadsBackEqual) {
  auto* ground = static_cast<rCollisionHeightField*>(
      mpManager->requestResource(&rCollisionHeightField::DTI, "collision\\sample\\ground", sResource::REQUEST_NOW));
  ASSERT_NE(ground, nullptr) << "no collision\\sample\\ground in " KX_BUNDLE_FOLDER;
  ASSERT_TRUE(ground->isLoaded());
  ASSERT_GT(ground->getCellNum(), 0u);
  char path[NATIVE_PATH_MAX];
  // The manager turns the resource back into its file path, so the bytes compared are those of the
  // very file it was loaded from.
  ASSERT_TRUE(mpManager->makePath(path, sizeof path, ground));
  KxFile file;
  ASSERT_TRUE(file.open(path, KxFile::READ)) << path;
  std::vector<u8> shipped(size_t(file.getSize()));
  ASSERT_EQ(file.read(shipped.data(), u32(shipped.size())), shipped.size());
  file.close();

  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  ASSERT_TRUE(ground->save(&out));
  const u8* p = static_cast<const u8*>(out.getBuffer());
  // Only the part up to the stream's position was written. Comparing the vectors then checks the
  // length as well as the bytes.
  std::vector<u8> saved(p, p + out.getPosition());
  EXPECT_EQ(saved, shipped);

  rCollisionHeightField again;
  // This object is on the stack and was not requested from the manager, so the test takes a
  // reference itself.
  again.addRef();
  KxMemoryStream in(saved.data(), u32(saved.size()), KxMemoryStream::READABLE);
  ASSERT_TRUE(again.load(&in));
  ASSERT_EQ(again.getCellNum(), ground->getCellNum());
  ASSERT_EQ(again.getHeightNum(), ground->getHeightNum());
  ASSERT_EQ(again.getAttributeNum(), ground->getAttributeNum());
  // Compares bits and not values: a zero that changed its sign would count as a difference.
  EXPECT_EQ(std::memcmp(again.getHeights(), ground->getHeights(), ground->getHeightNum() * sizeof(f32)), 0);
  for (u32 i = 0; i < ground->getAttributeNum(); ++i)
    EXPECT_EQ(again.getAttributes()[i].flags, ground->getAttributes()[i].flags) << i;
  for (u32 i = 0; i < ground->getCellNum(); ++i) {
    // The cells are compared field by field, with memcmp kept to the float members, so a failure
    // depends on named fields and not on the struct's whole memory.
    const SbchCell &a = ground->getCells()[i], &b = again.getCells()[i];
    EXPECT_TRUE(a.diagonal == b.diagonal && a.x0 == b.x0 && a.z0 == b.z0 && a.x1 == b.x1 && a.z1 == b.z1 &&
                a.attr0 == b.attr0 && a.attr1 == b.attr1 && a.flat == b.flat && a.planar == b.planar &&
                std::memcmp(&a.normal0, &b.normal0, sizeof a.normal0) == 0 &&
                std::memcmp(&a.normal1, &b.normal1, sizeof a.normal1) == 0 &&
                std::memcmp(a.box.min, b.box.min, sizeof a.box.min) == 0 &&
                std::memcmp(a.box.max, b.box.max, sizeof a.box.max) == 0)
        << i;
  }
  // Runs from one before the first cell to far past the last column and row, as the bound is the
  // total cell count. Coordinates outside the ground must give equal answers too. The casts keep
  // the comparison with -1 signed.
  for (s32 z = -1; z <= s32(ground->getCellNum()); ++z)
    for (s32 x = -1; x <= s32(ground->getCellNum()); ++x) ASSERT_EQ(again.getCell(x, z), ground->getCell(x, z));
  mpManager->releaseResource(ground);
}

TEST(CollisionSampleSource, BadLinesAreRefusedWithTheirNumber) {
  // Each text starts with a valid line, so the reported number shows that lines count from 1 and
  // that reading stops at the bad one. With one attribute listed, index 0 is valid and index 1 is
  // not; a box takes six numbers, so a seventh is too many.
  const struct {
    const char* text;
    const char* error;
  } rows[] = {
      {"attr 1\nbox 0 0 0 1 1 1\n", "line 2: a shape before the first part"},
      {"attr 1\npart 1 1\n", "line 2: part names an attribute not listed"},
      {"attr 1\npart 1 0\nquad 0 0 0 1 0 0 1 0 1\n", "line 3: too few numbers"},
      {"attr 1\npart 1 0\nbox 0 0 0 1 1 1 1\n", "line 3: too many numbers"},
      {"attr 1\nwall 3\n", "line 2: unknown word"},
  };
  for (const auto& r : rows) {
    kxtest::SbcBuilder b;
    std::string error;
    EXPECT_FALSE(b.readSource(r.text, &error));
    EXPECT_EQ(error, r.error);
  }
}
