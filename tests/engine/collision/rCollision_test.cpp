// The collision mesh: files from the builder, a table of broken fields, and
// walks over random meshes in BVH and grid form against a brute-force scan.
#include "engine/collision/rCollision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/geometry/KxGeometry.h"
#include "tests/engine/collision/DynamicTreeReference.h"
#include "tools/builders/SbcBuilder.h"

namespace {

using kxtest::SbcBuilder;
using Break = SbcBuilder::Break;

// The stream takes a writable pointer, so it gets a copy and the caller's bytes stay as built.
// That copy dies on return, before the tests read the tables, so the mesh must not keep pointers
// into it.
bool loadInto(rCollision& mesh, const std::vector<u8>& bytes) {
  std::vector<u8> copy = bytes;
  KxMemoryStream stream(copy.data(), u32(copy.size()), KxMemoryStream::READABLE);
  return mesh.load(&stream);
}

// The state that a failed load and unload() both have to reach: zero counts, no part table and a
// block size of zero.
void expectEmpty(const rCollision& mesh) {
  EXPECT_EQ(mesh.getPartNum(), 0u);
  EXPECT_EQ(mesh.getAttributeNum(), 0u);
  EXPECT_EQ(mesh.getPolygonNum(), 0u);
  EXPECT_EQ(mesh.getTriangleNum(), 0u);
  EXPECT_EQ(mesh.getVertexNum(), 0u);
  EXPECT_EQ(mesh.getParts(), nullptr);
  EXPECT_EQ(mesh.getBlockSize(), 0u);
}

// Two parts: a floor quad and a wall of two single triangles, and a box.
SbcBuilder smallStage() {
  SbcBuilder b;
  b.attributes.resize(2);
  b.attributes[1].flags = 0x40000002;
  SbcBuilder::Part floor;
  floor.userId = 7;
  // Both triangles hold the diagonal (0,0,0)-(4,0,4) and use attribute 0, which lets them become
  // one quad polygon.
  floor.triangles = {{{{0, 0, 0}, {0, 0, 4}, {4, 0, 4}}, 0}, {{{0, 0, 0}, {4, 0, 4}, {4, 0, 0}}, 0}};
  SbcBuilder::Part wall;
  wall.userId = -1;
  // One triangle spans x 0 to 4 and the other x 8 to 9, so they have no edge in common and stay
  // two polygons. They use attribute 1, the one with the flags set above.
  wall.triangles = {{{{0, 0, 0}, {4, 0, 0}, {4, 3, 0}}, 1}, {{{8, 0, 0}, {9, 0, 0}, {9, 3, 0}}, 1}};
  SbcBuilder::Part crate;
  crate.userId = 3;
  std::string error;
  SbcBuilder boxSource;
  // EXPECT rather than ASSERT, because a gtest ASSERT can't be used in a function that returns a
  // value.
  EXPECT_TRUE(boxSource.readSource("attr 1\npart 3 0\nbox 1 0 1 2 1 2\n", &error)) << error;
  crate.triangles = boxSource.parts[0].triangles;
  b.parts = {floor, wall, crate};
  return b;
}

// What a mesh's users do: each polygon once per walk (grid stamps), kept
// when the shape meets its box; reported as global polygon indices.
struct MeshWalk {
  const rCollision* mesh;
  const KxGeometry* shape;
  // Picks the stamp set in the grid boxes; it must be the slot given to the traversal, as the
  // callbacks compare against that walk's stamp.
  s32 slot;
  std::vector<KxAABB>* polyBox;  // by global index
  // Set by onPart before it walks the part, because onPolygon is only told an index local to that
  // part.
  u32 part = 0;
  std::vector<u32> found;

  // Runs for a part the root walk reports and returns the result of the nested polygon walk. With
  // grid stamps the part may come up again from another cell, and the cell alone doesn't prove
  // that the shape meets its box; without stamps (s is null) neither check is done.
  s32 onPart(void*, u32 index, const GridStamp* s) {
    if (s) {
      GridItemBox& b = mesh->getRootGridBoxes()[index];
      u32& seen = b.stampOf(s->slot, s->level);
      if (seen == s->stamp) return 0;
      // Stamped before the box test, so a part that fails the test is not tested again from the
      // next cell. The stamp lives in the mesh's own box, not in this walker.
      seen = s->stamp;
      if (!kxtree::touches(*shape, b.box())) return 0;
    }
    part = index;
    return mesh->traversePart(index, shape, this, &MeshWalk::onPolygon, nullptr, false, slot);
  }
  // Returns 1 for a polygon that is kept and 0 for a repeat or a miss.
  s32 onPolygon(void*, u32 index, const GridStamp* s) {
    const SbcPart& p = mesh->getParts()[part];
    if (s) {
      GridItemBox& b = p.pGridBoxes[index];
      u32& seen = b.stampOf(s->slot, s->level);
      if (seen == s->stamp) return 0;
      seen = s->stamp;
    }
    // The local index becomes global by adding the part's first polygon. In smallStage the crate
    // follows one floor polygon and two wall polygons, so its local polygon 2 is global 3 + 2 = 5.
    const u32 global = p.polygonFirst + index;
    // Tested with or without stamps, so that the result means the same as the brute-force scan,
    // which goes by the polygon boxes too.
    if (!kxtree::touches(*shape, (*polyBox)[global])) return 0;
    found.push_back(global);
    return 1;
  }
};

// The traverse stacks are static state of cBVHCollision, shared beyond one test. The fixture frees
// them only if they did not exist when the test began.
class CollisionMesh : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to be read before initTraverseStack(), after which the answer no longer tells who made
    // the stacks.
    mOwnsStacks = !cBVHCollision::hasTraverseStack();
    cBVHCollision::initTraverseStack();
  }
  void TearDown() override {
    if (mOwnsStacks) cBVHCollision::termTraverseStack();
  }
  bool mOwnsStacks = false;
};

// Joins the boxes in part order, so that position i matches the global index polygonFirst + local
// that MeshWalk reports.
std::vector<KxAABB> allPolygonBoxes(const SbcBuilder& b) {
  std::vector<KxAABB> out;
  for (u32 i = 0; i < b.parts.size(); ++i) {
    const auto boxes = b.polygonBoxes(i);
    out.insert(out.end(), boxes.begin(), boxes.end());
  }
  return out;
}

// Sorted because the order of a walk depends on the structure being walked. Repeats are left in on
// purpose, so a caller can detect a polygon reported twice.
std::vector<u32> walkMesh(const rCollision& mesh, const KxGeometry& shape, std::vector<KxAABB>& boxes, s32 slot = 0) {
  MeshWalk w{&mesh, &shape, slot, &boxes, 0, {}};
  mesh.traverseParts(&shape, &w, &MeshWalk::onPart, nullptr, false, slot);
  std::vector<u32> v = w.found;
  std::sort(v.begin(), v.end());
  return v;
}

}  // namespace

// The accepted versions differ only in their last two digits. 2015021599 and 2015021700 lie one
// step outside that range at either end and must leave the mesh without parts.
TEST_F(CollisionMesh, VersionsOfTheFamilyLoad) {
  const struct {
    u32 version;
    bool ok;
  } rows[] = {{2015021600, true}, {2015021699, true}, {2015021700, false}, {2015021599, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.version);
    SbcBuilder b = smallStage();
    b.version = r.version;
    rCollision mesh;
    EXPECT_EQ(loadInto(mesh, b.build()), r.ok);
    EXPECT_EQ(mesh.getPartNum(), r.ok ? 3u : 0u);
  }
}

TEST_F(CollisionMesh, LoadsTheTablesAsBuilt) {
  // Kind 1 gives the parts a BVH and kind 2 a grid; the tables must come out the same for both.
  for (u32 kind : {1u, 2u}) {
    SCOPED_TRACE(kind);
    SbcBuilder b = smallStage();
    b.partKind = b.rootKind = kind;
    b.boxFourth = 5;
    rCollision mesh;
    ASSERT_TRUE(loadInto(mesh, b.build()));
    EXPECT_EQ(mesh.getPartNum(), 3u);
    EXPECT_EQ(mesh.getAttributeNum(), 2u);
    // Floor and wall give 2 + 2 triangles, the crate 12. As polygons that is one floor quad, two
    // single wall triangles and six crate faces.
    EXPECT_EQ(mesh.getTriangleNum(), 4u + 12u);
    EXPECT_EQ(mesh.getPolygonNum(), 1u + 2u + 6u);
    // The builder was given 5 for boxFourth, yet both fourth components must read 0 once loaded.
    EXPECT_EQ(mesh.getHeader().boxMin[3], 0.0f);
    EXPECT_EQ(mesh.getHeader().boxMax[3], 0.0f);
    EXPECT_EQ(mesh.getParts()[0].userId, 7);
    EXPECT_EQ(mesh.getParts()[1].userId, -1);
    EXPECT_EQ(mesh.getAttributes()[1].flags, 0x40000002u);
    // The floor is one quad; the wall's triangles do not share an edge.
    const SbcPolygon& quad = mesh.getPolygons()[0];
    EXPECT_EQ(quad.triangle[1], 1u);
    EXPECT_EQ(mesh.getPolygons()[1].triangle[1], SbcPolygon::kNoTriangle);
    EXPECT_EQ(mesh.getPolygons()[2].triangle[1], SbcPolygon::kNoTriangle);
    // Corners A, B on the shared diagonal, whose edge bytes are inner.
    const SbcTriangle& t0 = mesh.getTriangles()[0];
    EXPECT_EQ(t0.edge[2], SbcTriangle::kEdgeInner);  // V2V0: (4,0,4)-(0,0,0)
    // Edge i starts at corner i, so edge 0 is (0,0,0)-(0,0,4), on the outline of the floor and not
    // shared.
    EXPECT_EQ(t0.edge[0], SbcTriangle::kEdgeActive);
    EXPECT_EQ(t0.degenerate, 0);
    EXPECT_EQ(kind == 1 ? mesh.getParts()[0].pBVH != nullptr : mesh.getParts()[0].pGrid != nullptr, true);
    std::vector<KxAABB> boxes = allPolygonBoxes(b);
    KxGeomLineSegment down;
    // A vertical line at x = z = 1.5 from above the crate to below the floor; it stays clear of
    // the crate's side faces and of the wall at z = 0.
    down.mLineSegment = {{1.5f, 5, 1.5f}, {1.5f, -1, 1.5f}};
    // The crate's top and bottom and the floor quad.
    const std::vector<u32> hits = walkMesh(mesh, down, boxes);
    EXPECT_EQ(hits.size(), 3u);
    // The floor quad has the lowest global index, so it is first after the sort.
    EXPECT_EQ(hits[0], 0u);
  }
}

// With a single part the root kind does not matter: even 7, which is neither BVH nor grid, loads,
// and the part is still found by its box.
TEST_F(CollisionMesh, OnePartIsWalkedThroughItsBox) {
  for (u32 rootKind : {1u, 2u, 7u}) {
    SCOPED_TRACE(rootKind);
    SbcBuilder b = smallStage();
    b.parts.resize(1);
    b.rootKind = rootKind;
    rCollision mesh;
    ASSERT_TRUE(loadInto(mesh, b.build()));
    std::vector<KxAABB> boxes = allPolygonBoxes(b);
    KxGeomAABB in, out;
    in.mAABB = {{1, -1, 1}, {2, 1, 2}};
    // The floor ends at x = z = 4, so a box from 5 to 6 misses it, while the first box straddles
    // it at y = 0.
    out.mAABB = {{5, -1, 5}, {6, 1, 6}};
    EXPECT_EQ(walkMesh(mesh, in, boxes), (std::vector<u32>{0}));
    EXPECT_TRUE(walkMesh(mesh, out, boxes).empty());
  }
}

// Unknown kinds are no load error. With three parts and no root structure the walk reaches none of
// them, even for a shape that covers the whole stage.
TEST_F(CollisionMesh, PartsWithoutStructureFindNothing) {
  SbcBuilder b = smallStage();
  b.partKind = 3;
  b.rootKind = 4;
  rCollision mesh;
  ASSERT_TRUE(loadInto(mesh, b.build()));
  KxGeomAABB all;
  all.mAABB = {{-10, -10, -10}, {10, 10, 10}};
  struct Count {
    u32 n = 0;
    // Returns a rising count, so a single stray call would show both in the walk's result and in
    // n.
    s32 on(void*, u32, const GridStamp*) { return s32(++n); }
  } c;
  EXPECT_EQ(mesh.traverseParts(&all, &c, &Count::on, nullptr, false, 0), 0);
  EXPECT_EQ(mesh.traversePart(0, &all, &c, &Count::on, nullptr, false, 0), 0);
  // Index 3 equals the part count, the first one out of range, and must give 0 as well.
  EXPECT_EQ(mesh.traversePart(3, &all, &c, &Count::on, nullptr, false, 0), 0);
  EXPECT_EQ(c.n, 0u);
  EXPECT_EQ(mesh.getParts()[0].pBVH, nullptr);
  EXPECT_EQ(mesh.getParts()[0].pGrid, nullptr);
}

TEST_F(CollisionMesh, ZeroLengthEdgesAreMarkedDegenerate) {
  SbcBuilder b = smallStage();
  // Collapses the wall's second triangle. The floor holds triangles 0 and 1, so this is global
  // triangle 3, and its intact neighbour 2 serves as the control.
  b.parts[1].triangles[1].v[1] = b.parts[1].triangles[1].v[0];
  rCollision mesh;
  ASSERT_TRUE(loadInto(mesh, b.build()));
  EXPECT_EQ(mesh.getTriangles()[2].degenerate, 0);
  EXPECT_EQ(mesh.getTriangles()[3].degenerate, 1);
}

TEST_F(CollisionMesh, CorruptFilesLeaveTheMeshEmpty) {
  const struct Row {
    const char* name;
    Break field;
    u32 kind;
    // 0 keeps the whole file, 1 is a marker for taking three bytes off the end, and a larger value
    // is the number of bytes to keep.
    size_t cut = 0;
    u32 gridIndexType = 0;
  } rows[] = {
      {"grid cells without items", Break::None, 2, 0, 2},
      {"magic", Break::Magic, 1},
      {"polygon run", Break::PolygonRun, 1},
      {"triangle number", Break::TriangleNumber, 1},
      {"second triangle", Break::SecondTriangle, 2},
      {"vertex number", Break::VertexNumber, 1},
      {"polygon attribute", Break::PolygonAttr, 2},
      {"triangle attribute", Break::TriangleAttr, 1},
      {"corner selector", Break::Corner, 1},
      {"data size short", Break::DataSizeLow, 1},
      {"data size long", Break::DataSizeHigh, 2},
      {"grid data size short", Break::DataSizeLow, 2},
      {"count past the file", Break::CountPastFile, 1},
      {"part BVH section", Break::PartSection, 1},
      {"part grid section", Break::PartSection, 2},
      {"root BVH section", Break::RootSection, 1},
      {"root grid section", Break::RootSection, 2},
      {"cut in the header", Break::None, 1, 40},
      {"cut in the parts", Break::None, 1, 200},
      {"cut at the end", Break::None, 1, 1},
      {"cut in a grid", Break::None, 2, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    SbcBuilder b = smallStage();
    b.partKind = b.rootKind = r.kind;
    b.breakField = r.field;
    b.gridIndexType = r.gridIndexType;
    std::vector<u8> bytes = b.build();
    if (r.cut == 1) bytes.resize(bytes.size() - 3);
    else if (r.cut) bytes.resize(r.cut);
    rCollision mesh;
    EXPECT_FALSE(loadInto(mesh, bytes));
    expectEmpty(mesh);
    // The same resource then loads a good file.
    SbcBuilder good = smallStage();
    good.partKind = good.rootKind = r.kind;
    // Loads into the object that has just failed, so anything left over from the broken file would
    // show here.
    EXPECT_TRUE(loadInto(mesh, good.build()));
    EXPECT_EQ(mesh.getPartNum(), 3u);
    mesh.unload();
    expectEmpty(mesh);
  }
}

TEST_F(CollisionMesh, RandomMeshesReportWhatTheBruteForceScanFinds) {
  const struct Form {
    u32 partKind, rootKind, indexType;
    bool packed;
  } forms[] = {{1, 1, 0, true}, {2, 2, 0, true}, {2, 2, 1, false}, {1, 2, 1, true}, {2, 1, 0, false}};
  for (u32 seed : {21u, 22u}) {
    for (const Form& f : forms) {
      // Built anew for each form from the same seed, so the forms of a seed differ in structure
      // and not in their triangles.
      SbcBuilder b = SbcBuilder::randomScene(seed, 600, 9, 50);
      b.partKind = f.partKind;
      b.rootKind = f.rootKind;
      b.gridIndexType = f.indexType;
      b.gridPacked = f.packed;
      rCollision mesh;
      ASSERT_TRUE(loadInto(mesh, b.build()));
      std::vector<KxAABB> boxes = allPolygonBoxes(b);
      // The brute-force scan wants a mask of live entries; a loaded mesh has no removed polygons,
      // so all are set.
      const std::vector<bool> live(boxes.size(), true);
      kxtree::Random rnd(seed * 7);
      size_t total = 0;
      for (int q = 0; q < 60; ++q) {
        for (auto& shape : kxtree::queryShapes(rnd, 50)) {
          const u32 t = shape->getType();
          // The generator makes other shapes as well; only boxes, segments and rays are walked
          // here.
          if (t != KX_GEOM_AABB && t != KX_GEOM_LINE_SEGMENT && t != KX_GEOM_RAY) continue;
          SCOPED_TRACE(testing::Message() << "seed " << seed << " kinds " << f.partKind << f.rootKind << " shape "
                                          << t << " #" << q);
          // Slot 1, where the other tests use the default 0, so the stamps of a second slot are
          // exercised.
          const std::vector<u32> got = walkMesh(mesh, *shape, boxes, 1);
          // In a sorted list equal indices are neighbours, so this catches a polygon reported
          // twice before the lists are compared.
          ASSERT_EQ(std::adjacent_find(got.begin(), got.end()), got.end());
          ASSERT_EQ(got, kxtree::bruteForce(*shape, boxes, live));
          total += got.size();
        }
      }
      EXPECT_GT(total, 50u);  // the walks meet polygons at all
    }
  }
}
