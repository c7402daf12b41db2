// Height fields: the load with its checks against corrupt files, the save,
// the cell queries, the stamped walk against a brute-force scan, and the
// collision system's set of registered height fields.
#include "engine/collision/rCollisionHeightField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "engine/collision/rCollision.h"
#include "engine/collision/sCollision.h"
#include "engine/core/KxStream.h"
#include "engine/geometry/KxGeometry.h"
#include "tools/builders/SbchBuilder.h"

namespace {

using kxtest::SbchBuilder;

// Returns null when the load fails. Otherwise the caller holds the one reference the field was
// created with and must release it.
rCollisionHeightField* loadField(const std::vector<u8>& bytes) {
  auto* field = new rCollisionHeightField();
  // The stream takes a writable pointer, hence the copy. Both end with this function, so the field
  // may keep no pointer into them.
  std::vector<u8> copy = bytes;
  KxMemoryStream stream(copy.data(), u32(copy.size()), KxMemoryStream::READABLE);
  if (!field->load(&stream)) {
    field->release();
    return nullptr;
  }
  return field;
}

// Three by two cells: flat, sloped and bent ones, one split the other way.
SbchBuilder smallField() {
  // Three by two cells need 4 * 3 = 12 heights. With these sizes and origin the field spans x 10
  // to 16 and z -1 to 1.
  SbchBuilder b;
  b.cellNumX = 3;
  b.cellNumZ = 2;
  b.cellSizeX = 2;
  b.cellSizeZ = 1;
  b.originX = 10;
  b.originZ = -1;
  // A cell takes two neighbours from its own row and two from the next. Cell 0 has 0, 0, 0, 0 and
  // is flat; cell 1 has 0, 1 in both rows and is a plane sloping along x; cell 2 has 1, 2 over 1,
  // 0, which no plane fits.
  b.heights = {0, 0, 1, 2,   // k = 0
               0, 0, 1, 0,   // k = 1
               0, 0, 1, 3};  // k = 2
  b.attributes = {1, 2};
  b.diagonal = {0, 1, 0, 0, 0, 0};
  // Each pair gives the attribute index of triangle 0 and triangle 1. Cell 2 has {0, 1}, so its
  // triangle 0 gets flags 1 and its triangle 1 gets flags 2.
  b.cellAttr = {{0, 0}, {1, 0}, {0, 1}, {0, 0}, {0, 0}, {1, 1}};
  return b;
}

TEST(HeightField, LoadsTheLatticeAndAnswersCellQueries) {
  rCollisionHeightField* f = loadField(smallField().build());
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->getExtension(), "sbch");
  EXPECT_EQ(f->getAttr(), 18u);
  EXPECT_EQ(f->getCellNum(), 6u);
  EXPECT_EQ(f->getHeightNum(), 12u);
  EXPECT_EQ(f->getAttributeNum(), 2u);
  for (s32 z = 0; z < 2; ++z)
    for (s32 x = 0; x < 3; ++x) EXPECT_EQ(f->getCell(x, z), x + 3 * z);
  // One step outside on each of the four sides. Without the range check, x = 3 in row 0 would come
  // out as index 3, which is the first cell of row 1.
  for (auto [x, z] : std::vector<std::pair<s32, s32>>{{-1, 0}, {3, 0}, {0, 2}, {0, -1}}) {
    EXPECT_EQ(f->getCell(x, z), -1);
    EXPECT_EQ(f->getTriangleAttribute(x, z, 0), nullptr);
  }
  const SbchCell* cells = f->getCells();
  EXPECT_TRUE(cells[0].flat && cells[0].planar);         // flat
  EXPECT_TRUE(cells[1].planar && !cells[1].flat);        // sloped along x
  EXPECT_FALSE(cells[2].planar);                         // bent
  EXPECT_EQ(f->getTriangleAttribute(1, 0, 0)->flags, 2u);
  EXPECT_EQ(f->getTriangleAttribute(2, 0, 1)->flags, 2u);
  EXPECT_EQ(f->getTriangleAttribute(2, 0, 0)->flags, 1u);
  const KxVector3 n = f->getTriangleNormal(0, 0, 1);
  EXPECT_FLOAT_EQ(n.y, 1.0f);

  rCollisionHeightField::CellGeometry g;
  // Cell 1 starts at x = 10 + 1 * 2 = 12 and its far z edge is at -1 + 1 = 0. Its P10 corner is
  // height 2 of the first row, which is 1.
  ASSERT_TRUE(f->getCellGeometry(1, &g));
  EXPECT_FLOAT_EQ(g.p00.x, 12.0f);
  EXPECT_FLOAT_EQ(g.p10.y, 1.0f);
  EXPECT_FLOAT_EQ(g.p01.z, 0.0f);
  // Diagonal 1: triangle 0 is P01, P10, P00 and triangle 1 P01, P11, P10.
  rCollisionHeightField::Triangle t;
  ASSERT_TRUE(f->getCellTriangle(1, 0, &t));
  const KxVector3 order0[3] = {g.p01, g.p10, g.p00};
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(t.v[i].x == order0[i].x && t.v[i].z == order0[i].z) << i;
  ASSERT_TRUE(f->getCellTriangle(1, 1, &t));
  const KxVector3 order1[3] = {g.p01, g.p11, g.p10};
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(t.v[i].x == order1[i].x && t.v[i].z == order1[i].z) << i;
  // Diagonal 0: P00, P11, P10.
  ASSERT_TRUE(f->getCellTriangle(0, 0, &t));
  // g still holds cell 1, so it has to be filled again before the triangle of cell 0 is compared
  // with it.
  ASSERT_TRUE(f->getCellGeometry(0, &g));
  EXPECT_TRUE(t.v[1].x == g.p11.x && t.v[1].z == g.p11.z);
  // Six cells have indexes 0 to 5 and a cell has triangles 0 and 1, so both calls ask for one past
  // the end.
  EXPECT_FALSE(f->getCellTriangle(6, 0, &t));
  EXPECT_FALSE(f->getCellTriangle(0, 2, &t));
  f->release();
}

TEST(HeightField, CorruptFilesFailAndLeaveNothingLoaded) {
  using B = SbchBuilder::Break;
  // A case either has the builder break one field or cuts the bytes at a given length; the empty
  // optional means no cut.
  struct Case {
    const char* name;
    B breakField;
    std::optional<size_t> cut;
  } cases[] = {{"magic", B::Magic, {}},
               {"version", B::Version, {}},
               {"height count off the lattice", B::HeightNum, {}},
               {"corner past the lattice", B::CornerPast, {}},
               {"negative corner", B::CornerNegative, {}},
               {"attribute number past the count", B::CellAttr, {}},
               {"grid item past the cells", B::GridItem, {}},
               {"cell count past the file", B::CellNumPast, {}},
               {"grid section", B::GridSection, {}},
               {"cut in the header", B::None, 10},
               {"cut in the grid", B::None, 40},
               {"cut in the heights", B::None, smallField().build().size() - 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SbchBuilder b = smallField();
    b.breakField = c.breakField;
    b.cutAt = c.cut;
    std::vector<u8> bytes = b.build();
    rCollisionHeightField f;
    f.addRef();
    KxMemoryStream stream(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    EXPECT_FALSE(f.load(&stream));
    EXPECT_EQ(f.getGrid(), nullptr);
    EXPECT_EQ(f.getCells(), nullptr);
    // The counts have to go back to 0 along with the pointers, or a later query would index arrays
    // that are not there.
    EXPECT_EQ(f.getCellNum() + f.getAttributeNum() + f.getHeightNum(), 0u);
    EXPECT_EQ(f.getCell(0, 0), -1);
    KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
    // A field with nothing loaded refuses to save.
    EXPECT_FALSE(f.save(&out));
  }
}

TEST(HeightField, ASavedFieldReadsBackEqual) {
  const std::vector<u8> bytes = SbchBuilder::randomField(9, 7, 3).build();
  rCollisionHeightField* f = loadField(bytes);
  ASSERT_NE(f, nullptr);
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  ASSERT_TRUE(f->save(&out));
  const u8* p = static_cast<const u8*>(out.getBuffer());
  // The stream started empty, so its position after the save is the number of bytes written.
  const std::vector<u8> saved(p, p + out.getPosition());
  EXPECT_EQ(saved, bytes);
  rCollisionHeightField* again = loadField(saved);
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(again->getCellNum(), f->getCellNum());
  EXPECT_EQ(std::memcmp(again->getHeights(), f->getHeights(), f->getHeightNum() * 4), 0);
  // Equal bytes alone say nothing about the cells in memory, so the second load is compared with
  // the first cell by cell.
  for (u32 i = 0; i < f->getCellNum(); ++i) {
    const SbchCell &a = f->getCells()[i], &b = again->getCells()[i];
    EXPECT_TRUE(a.diagonal == b.diagonal && a.x1 == b.x1 && a.z1 == b.z1 && a.planar == b.planar &&
                a.normal0.y == b.normal0.y && a.box.max[1] == b.box.max[1])
        << i;
  }
  f->release();
  again->release();
}

// Counts the calls per cell; a plain set would hide a cell that was reported twice.
struct Visits {
  std::map<u32, u32> count;
  // Returning 0 lets the walk go on, which the comparisons below need since they expect every cell
  // that is met.
  s32 onCell(u32, u32, u32 cell, void*, const GridStamp*) {
    ++count[cell];
    return 0;
  }
};

// Gives the cells the walk reported. once is false if any of them came more than once, and stays
// true for a walk that met none.
std::set<u32> visited(const rCollisionHeightField& f, const KxGeometry& shape, bool* once) {
  Visits v;
  f.traverse(&shape, &v, &Visits::onCell, nullptr);
  std::set<u32> out;
  *once = true;
  for (auto [cell, n] : v.count) {
    out.insert(cell);
    *once = *once && n == 1;
  }
  return out;
}

TEST(HeightField, AWalkMeetsACellListedInTwoGridCellsOnce) {
  SbchBuilder b = smallField();
  b.shareEdges = true;
  rCollisionHeightField* f = loadField(b.build());
  ASSERT_NE(f, nullptr);
  // Cell 0 is listed in grid cells 0 and 1; the segment crosses both.
  KxGeomLineSegment seg;
  // At z = -0.5 the segment lies in the first row and runs from x 11 to 13 across the edge at 12,
  // so it meets cells 0 and 1. Cell 0 comes up in both grid cells, and only the stamp keeps its
  // count at 1.
  seg.mLineSegment = {{11, 0.5f, -0.5f}, {13, 0.5f, -0.5f}};
  bool once = false;
  EXPECT_EQ(visited(*f, seg, &once), (std::set<u32>{0, 1}));
  EXPECT_TRUE(once);
  f->release();
}

// Both ends are included, so ranges that only touch overlap: 0 to 1 and 1 to 2 do.
bool overlaps(f32 a0, f32 a1, f32 b0, f32 b1) { return a0 <= b1 && b0 <= a1; }

// The cells whose x-z rectangle the segment's x-z projection meets.
bool segmentMeetsRect(KxVector3 p, KxVector3 q, f32 x0, f32 x1, f32 z0, f32 z1) {
  // The part of the segment inside the rectangle is kept as a range of t, cut down by one axis
  // after the other. From x 11 to 13 against 12 to 14, u is 0.5 and v is 1.5, which leaves 0.5 to
  // 1.
  f32 t0 = 0, t1 = 1;
  const f32 d[2] = {q.x - p.x, q.z - p.z}, s[2] = {p.x, p.z}, lo[2] = {x0, z0}, hi[2] = {x1, z1};
  for (int a = 0; a < 2; ++a) {
    // A segment that does not move along this axis would divide by zero below. It is either
    // outside for its whole length or not limited by this axis.
    if (d[a] == 0) {
      if (s[a] < lo[a] || s[a] > hi[a]) return false;
      continue;
    }
    f32 u = (lo[a] - s[a]) / d[a], v = (hi[a] - s[a]) / d[a];
    // A segment running towards lower values meets the high side first, so the two are put in
    // order.
    if (u > v) std::swap(u, v);
    t0 = std::max(t0, u);
    t1 = std::min(t1, v);
  }
  // Equality counts as a hit, so touching a corner is a meeting, as in overlaps.
  return t0 <= t1;
}

TEST(HeightField, RandomWalksVisitEachCellOnceAndExactlyTheCellsAScanFinds) {
  for (u32 seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const SbchBuilder b = SbchBuilder::randomField(16, 12, seed);
    rCollisionHeightField* f = loadField(b.build());
    ASSERT_NE(f, nullptr);
    // The fixed seeds make the shapes come out the same on each run, so a failing index can be run
    // again.
    std::mt19937 rng(seed * 7919);
    // The ranges start 2 before the origin, so some shapes begin off the field and some may miss
    // it altogether.
    std::uniform_real_distribution<f32> px(b.originX - 2, b.originX + 18), pz(b.originZ - 2, b.originZ + 14);
    for (int i = 0; i < 200; ++i) {
      const f32 ax = px(rng), bx = px(rng), az = pz(rng), bz = pz(rng);
      std::set<u32> boxScan, segScan;
      KxGeomAABB box;
      // The two random points come in any order, while the box needs its lower corner first. The
      // scan ignores y, so the box is made tall.
      box.mAABB = {{std::min(ax, bx), -10, std::min(az, bz)}, {std::max(ax, bx), 10, std::max(az, bz)}};
      KxGeomLineSegment seg;
      seg.mLineSegment = {{ax, 0, az}, {bx, 0, bz}};
      for (u32 z = 0; z < b.cellNumZ; ++z)
        for (u32 x = 0; x < b.cellNumX; ++x) {
          // The rectangle comes from the builder and not from the loaded field, so a wrong load
          // cannot make both sides agree.
          const KxAABB c = b.cellBox(x, z);
          if (overlaps(c.minpos.x, c.maxpos.x, box.mAABB.minpos.x, box.mAABB.maxpos.x) &&
              overlaps(c.minpos.z, c.maxpos.z, box.mAABB.minpos.z, box.mAABB.maxpos.z))
            boxScan.insert(x + z * b.cellNumX);
          if (segmentMeetsRect(seg.mLineSegment.p0, seg.mLineSegment.p1, c.minpos.x, c.maxpos.x, c.minpos.z,
                               c.maxpos.z))
            segScan.insert(x + z * b.cellNumX);
        }
      bool once = false;
      EXPECT_EQ(visited(*f, box, &once), boxScan) << i;
      EXPECT_TRUE(once);
      EXPECT_EQ(visited(*f, seg, &once), segScan) << i;
      EXPECT_TRUE(once);
    }
    f->release();
  }
}

TEST(HeightField, TheSystemsSetAddsRemovesAndClears) {
  sCollision system;
  rCollisionHeightField* f = loadField(smallField().build());
  ASSERT_NE(f, nullptr);
  // A null field is refused without using up an entry: the next addition still gets index 0.
  EXPECT_EQ(system.addHeightField(nullptr, 1, 1), -1);
  const s32 a = system.addHeightField(f, 0x10, 0x6);
  const s32 b = system.addHeightField(f, 0x20, 1);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(system.getHeightFieldNum(), 2u);
  // One reference from the load and one for each of the two entries, although both hold the same
  // field.
  EXPECT_EQ(f->getRefCount(), 3);
  const sCollision::cSbcHeightField::cHeightField* e = system.getHeightField(a);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->getResource(), f);
  EXPECT_EQ(e->mActive, 1);
  EXPECT_EQ(e->getFilter().mScrType, 0x10u);
  // The entry was added with 0x6, and of its two bits only the lower one, 0x2, comes back as the
  // group.
  EXPECT_EQ(e->getFilter().getScrGroup(), 0x2u);
  // Below the range, exactly at the count of 2, and far past it.
  for (s32 bad : {-1, 2, 100}) EXPECT_EQ(system.getHeightField(bad), nullptr) << bad;
  s32 index = -1;
  EXPECT_EQ(system.getHeightField(b, &index), system.getHeightField(b));
  EXPECT_EQ(index, b);
  EXPECT_EQ(system.getSbcHeightField().getTriangleAttribute(a, 1, 0, 0), 2u);
  // Index 7 has no entry, and the answer is this fixed value instead of a read past the set.
  EXPECT_EQ(system.getSbcHeightField().getTriangleAttribute(7, 1, 0, 0), 0x3fffffffu);

  // Removal drops the reference but leaves the entry in place, empty, so the index b still finds
  // its own field.
  system.removeHeightField(a);
  EXPECT_EQ(f->getRefCount(), 2);
  EXPECT_EQ(system.getHeightField(a)->getResource(), nullptr);
  EXPECT_EQ(system.getHeightField(b)->getResource(), f);
  // The emptied entry is taken by the next addition.
  EXPECT_EQ(system.addHeightField(f, 1, 1), a);
  system.clearAll();
  EXPECT_EQ(system.getHeightFieldNum(), 0u);
  // The set held two references again, for b and the refilled a; clearing gives up both and leaves
  // the one from the load.
  EXPECT_EQ(f->getRefCount(), 1);
  f->release();
}

}  // namespace
