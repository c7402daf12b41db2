// The grid: sections read from the builder's bytes in both storage forms, the
// walks of boxes, segments and rays against a brute-force scan, and stamps.
#include "engine/collision/cGridCollision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/geometry/KxGeometry.h"
#include "tests/engine/collision/DynamicTreeReference.h"
#include "tools/builders/GrcoBuilder.h"

namespace {

using kxtest::GrcoBuilder;
using Break = GrcoBuilder::Break;

// By default no item count is imposed and no cursor is given for placing tables. The local copy of
// the bytes dies on return, yet the tests go on to walk the grid, so a grid read this way must not
// point into its source.
bool readInto(cGridCollision& grid, const std::vector<u8>& bytes, u32 itemNum = cGridCollision::kAnyItemNum,
              cGridCollision::Cursor* cursor = nullptr) {
  std::vector<u8> copy = bytes;
  KxMemoryStream stream(copy.data(), u32(copy.size()), KxMemoryStream::READABLE);
  KxStreamReader reader(&stream, 4096);
  return grid.read(reader, itemNum, cursor);
}

// Records visited cells and items in order.
struct Cells {
  // Calls in a row for the same cell are merged in cells, while items and stamps get one entry per
  // call. A cell that the walk leaves and enters again is listed twice, which the test of long
  // diagonals uses to find repeats.
  std::vector<std::pair<u32, u32>> cells;
  std::vector<u32> items;
  std::vector<GridStamp> stamps;
  static s32 onCell(void* c, u32 x, u32 z, u32 item, void*, const GridStamp* s) {
    auto* self = static_cast<Cells*>(c);
    if (self->cells.empty() || self->cells.back() != std::make_pair(x, z)) self->cells.emplace_back(x, z);
    self->items.push_back(item);
    self->stamps.push_back(*s);
    return 1;
  }
};

Cells cellsOf(const cGridCollision& grid, const KxGeometry& shape, s32 slot = 0) {
  Cells c;
  grid.traverseCells(&shape, &c, &Cells::onCell, nullptr, slot);
  return c;
}

KxGeomLineSegment segment(KxVector3 a, KxVector3 b) {
  KxGeomLineSegment g;
  g.mLineSegment = {a, b};
  return g;
}
KxGeomAABB boxShape(KxAABB b) {
  KxGeomAABB g;
  g.mAABB = b;
  return g;
}
KxGeomRayY rayY(f32 x, f32 y, f32 z, f32 dir) {
  KxGeomRayY g;
  g.mRayY = {x, y, z, dir};
  return g;
}

// A 10 x 10 grid of unit cells over [0, 10] x [0, 10], height [0, 1], type 2.
struct UnitGrid : cGridCollision {
  // Index type 2 calls back once per cell without needing items, so the walk tests can see cells
  // of an empty grid. Cells are one unit wide, and a coordinate's whole part is its column or row.
  explicit UnitGrid(u32 indexType = 2) { EXPECT_TRUE(setup({{0, 0, 0}, {10, 1, 10}}, 10, 10, indexType)); }
};

using CellList = std::vector<std::pair<u32, u32>>;

// The items a walk reports, each once per walk through the boxes' stamps, and
// kept only when the shape meets the item's box: what a mesh's callback does.
struct Dedupe {
  std::vector<GridItemBox>* boxes;
  const KxGeometry* shape;
  std::vector<u32> found;
  // An item listed in several cells is offered several times in one walk. The stamp is stored
  // before the shape test, so an item that missed is not tested again either. Each walk has a new
  // stamp, so nothing needs clearing between walks, and the slot and level keep nested walks from
  // overwriting each other's marks.
  s32 onItem(void*, u32 item, const GridStamp* s) {
    GridItemBox& b = (*boxes)[item];
    u32& seen = b.stampOf(s->slot, s->level);
    if (seen == s->stamp) return 0;
    seen = s->stamp;
    if (!kxtree::touches(*shape, b.box())) return 0;
    found.push_back(item);
    return 1;
  }
};

}  // namespace

// ---- set-up ----

TEST(GridCollision, SetupRefusesBoxesWithoutArea) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
  struct Row {
    const char* name;
    KxAABB box;
    u32 nx, nz, type;
    bool ok;
  } rows[] = {
      {"good", {{0, 0, 0}, {4, 1, 4}}, 4, 4, 0, true},
      {"zero width", {{1, 0, 0}, {1, 1, 4}}, 4, 4, 0, false},
      {"inverted depth", {{0, 0, 4}, {4, 1, 0}}, 4, 4, 0, false},
      {"NaN corner", {{nan, 0, 0}, {4, 1, 4}}, 4, 4, 0, false},
      {"infinite corner", {{0, 0, 0}, {inf, 1, 4}}, 4, 4, 0, false},
      {"index type 3", {{0, 0, 0}, {4, 1, 4}}, 4, 4, 3, false},
      {"no cells, flat box", {{1, 0, 0}, {1, 1, 1}}, 0, 4, 0, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    cGridCollision g;
    EXPECT_EQ(g.setup(r.box, r.nx, r.nz, r.type), r.ok);
    EXPECT_EQ(g.isSetUp(), r.ok);
    // This box covers every grid in the table. The row with no columns is accepted in spite of its
    // flat box, and a walk over it must then find nothing and not divide by the zero width or
    // count.
    const KxGeomAABB all = boxShape({{-100, -100, -100}, {100, 100, 100}});
    if (r.ok && r.nx == 0) {
      EXPECT_TRUE(cellsOf(g, all).cells.empty());
    }
  }
}

TEST(GridCollision, ListsGrowAndKeepTheirOrder) {
  UnitGrid g(0);
  // Five items end with a capacity of 6, so the list grows in steps and not to the exact count.
  // The refused addItem names column 10, one past the last column 9.
  for (u32 i = 0; i < 5; ++i) ASSERT_TRUE(g.addItem(3, 4, 100 + i));
  EXPECT_FALSE(g.addItem(10, 0, 1));
  // Lists are stored row by row: column 3 of row 4 with ten columns is index 43.
  const GridCellList& list = g.getCellLists()[3 + 4 * 10];
  EXPECT_EQ(list.num, 5);
  EXPECT_EQ(list.capacity, 6);
  const KxGeomRayY r = rayY(3.5f, 0, 4.5f, -1);
  EXPECT_EQ(cellsOf(g, r).items, (std::vector<u32>{100, 101, 102, 103, 104}));
}

// ---- walks ----

TEST(GridCollision, WalksVisitTheCellsTheShapeCrosses) {
  const UnitGrid g;
  // Walking z = x + 0.2 from outside enters at (0, 0.2), reaches z 1 at x 0.8 and x 1 at z 1.2,
  // which gives (0,0), (0,1), (1,1), (1,2), (2,2). The segment that misses has a bounding box
  // overlapping the grid, but at x 0 its z is already about 13.7. The one-column segment climbs to
  // y 5 over a grid of height 1 and still reports all its cells, so height does not cut a segment.
  struct Row {
    const char* name;
    KxGeomLineSegment seg;
    CellList cells;
  } rows[] = {
      {"one column", segment({2.5f, 0, 1.5f}, {2.5f, 5, 4.5f}), {{2, 1}, {2, 2}, {2, 3}, {2, 4}}},
      {"one row, ends outside", segment({-5, 0, 7.5f}, {1.5f, 0, 7.5f}), {{0, 7}, {1, 7}}},
      {"column left of the grid", segment({-0.5f, 0, 1}, {-0.5f, 0, 5}), {}},
      {"ends outside, crossing", segment({-1, 0, -0.8f}, {2.5f, 0, 2.7f}), {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2}}},
      {"misses the rectangle", segment({-5, 0, 8}, {2, 0, 16}), {}},
      {"diagonal span", segment({0.5f, 0, 0.5f}, {3.5f, 0, 1.3f}), {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 1}}},
      {"same cell", segment({4.2f, 0, 4.2f}, {4.8f, 0, 4.9f}), {{4, 4}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    CellList got = cellsOf(g, r.seg).cells;
    // Both lists are sorted before comparing: the test fixes which cells are visited, not the
    // order of the visit.
    std::sort(got.begin(), got.end());
    CellList want = r.cells;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
  }
}

TEST(GridCollision, VerticalRaysAndBoxes) {
  const UnitGrid g;
  // The start height and the direction do not matter for the cell: x 3.5 and z 6.2 give (3, 6)
  // from above and from below.
  EXPECT_EQ(cellsOf(g, rayY(3.5f, 1000, 6.2f, -1)).cells, (CellList{{3, 6}}));
  EXPECT_EQ(cellsOf(g, rayY(3.5f, -1000, 6.2f, 1)).cells, (CellList{{3, 6}}));
  // Truncating -0.1 towards zero would give column 0, so points left of the grid have to be
  // refused before the conversion.
  EXPECT_TRUE(cellsOf(g, rayY(-0.1f, 0, 6, -1)).cells.empty());
  // The far edge belongs to the grid: 10 divided by the cell size is 10, one past the last index,
  // and is held at 9.
  EXPECT_EQ(cellsOf(g, rayY(10, 0, 10, -1)).cells, (CellList{{9, 9}}));
  // Partly left of the grid: from column 0.
  EXPECT_EQ(cellsOf(g, boxShape({{-4, 0, 2.5f}, {1.5f, 1, 3.5f}})).cells, (CellList{{0, 2}, {0, 3}, {1, 2}, {1, 3}}));
  EXPECT_TRUE(cellsOf(g, boxShape({{-4, 0, 2}, {-1, 1, 3}})).cells.empty());
  EXPECT_TRUE(cellsOf(g, boxShape({{1, 2, 1}, {2, 3, 2}})).cells.empty());  // above the grid box
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  // A NaN compares false with every limit and cannot be converted to a cell index, so the walk has
  // to refuse it explicitly. The sphere below lies over the grid but is not a shape that the walk
  // handles, so it reports nothing as well.
  EXPECT_TRUE(cellsOf(g, segment({nan, 0, 0}, {5, 0, 5})).cells.empty());
  EXPECT_TRUE(cellsOf(g, rayY(nan, 0, 5, 1)).cells.empty());
  KxGeomSphere sphere;
  sphere.mSphere = {5, 0, 5, 3};
  EXPECT_TRUE(cellsOf(g, sphere).cells.empty());
}

TEST(GridCollision, TypeTwoCallsOncePerCellWithNoItem) {
  for (bool packed : {true, false}) {
    SCOPED_TRACE(packed);
    GrcoBuilder b;
    b.box = KxAABB{{0, 0, 0}, {4, 1, 4}};
    b.indexType = 2;
    b.packed = packed;
    cGridCollision g;
    ASSERT_TRUE(readInto(g, b.build()));
    const Cells c = cellsOf(g, segment({0.5f, 0, 0.5f}, {0.5f, 0, 3.5f}));
    EXPECT_EQ(c.items, (std::vector<u32>(4, cGridCollision::kNoItem)));
  }
}

TEST(GridCollision, LongDiagonalsEndOnTheEndCell) {
  cGridCollision g;
  // The cell sizes are about 2.006 and 1.974, so positions along a long segment are not exact and
  // rounding can add up. A walk that steps past its end cell would show up here.
  ASSERT_TRUE(g.setup({{-1000, 0, -1000}, {1000, 1, 1000}}, 997, 1013, 2));
  kxtree::Random rnd(5);
  for (int i = 0; i < 200; ++i) {
    const KxGeomLineSegment s = segment(rnd.point(1500), rnd.point(1500));
    const Cells c = cellsOf(g, s);
    std::set<std::pair<u32, u32>> unique(c.cells.begin(), c.cells.end());
    ASSERT_EQ(unique.size(), c.cells.size());
    // A walk that moves in one direction per axis crosses at most 996 column and 1012 row borders,
    // which makes 2009 cells. The limit lies just above that, so a walk that runs on fails.
    ASSERT_LE(c.cells.size(), 997u + 1013u + 1);
  }
}

TEST(GridCollision, StampsAdvanceByOneAndNestTwice) {
  const UnitGrid g;
  const KxGeomRayY r = rayY(1.5f, 0, 1.5f, -1);
  const Cells a = cellsOf(g, r, 3), b = cellsOf(g, r, 3);
  ASSERT_EQ(a.stamps.size(), 1u);
  EXPECT_EQ(b.stamps[0].stamp, a.stamps[0].stamp + 1);
  EXPECT_EQ(a.stamps[0].slot, 3u);
  EXPECT_EQ(a.stamps[0].level, 0u);
  // Walks nested in the callback: a second level, then nothing.
  struct Nest {
    const cGridCollision* g;
    const KxGeometry* shape;
    std::vector<u32> levels;
    s32 results[3] = {};
    // The first call records level 0 and starts a walk, whose call records level 1 and starts
    // another. That third walk makes no call and returns 0, so results[2] is 0 while results[1]
    // and the outer walk return 7. The test on depth keeps the index inside results.
    static s32 onCell(void* c, u32, u32, u32, void*, const GridStamp* s) {
      auto* self = static_cast<Nest*>(c);
      self->levels.push_back(s->level);
      const u32 depth = u32(self->levels.size());
      if (depth < 3) self->results[depth] = self->g->traverseCells(self->shape, self, &Nest::onCell, nullptr, 3);
      return 7;
    }
  } nest{&g, &r, {}};
  EXPECT_EQ(g.traverseCells(&r, &nest, &Nest::onCell, nullptr, 3), 7);
  EXPECT_EQ(nest.levels, (std::vector<u32>{0, 1}));
  EXPECT_EQ(nest.results[1], 7);
  EXPECT_EQ(nest.results[2], 0);
  EXPECT_EQ(cellsOf(g, r, 3).stamps[0].level, 0u);  // levels came back down
  // Slot 3 works and slot 7 does not: a slot the grid has no stamps for gets no walk at all.
  EXPECT_TRUE(cellsOf(g, r, 7).cells.empty());
}

TEST(GridCollision, OneHitEndReturnsTheFirstResult) {
  GrcoBuilder b;
  b.box = KxAABB{{0, 0, 0}, {4, 1, 4}};
  b.items = {{{0.1f, 0, 0.1f}, {0.2f, 1, 0.2f}}, {{0.3f, 0, 0.3f}, {0.4f, 1, 0.4f}}, {{0.5f, 0, 0.5f}, {3, 1, 0.6f}}};
  cGridCollision g;
  ASSERT_TRUE(readInto(g, b.build(), 3));
  struct Count {
    std::vector<u32> seen;
    // Items 1 and 2 answer 4 and 8, which together make the 12 of the full walk. With one-hit end,
    // item 0's zero does not count as a hit, the walk goes on to item 1 and stops there, and item
    // 2 is not called.
    s32 onItem(void*, u32 item, const GridStamp*) {
      seen.push_back(item);
      return item == 1 ? 4 : item == 2 ? 8 : 0;
    }
  };
  const KxGeomAABB all = boxShape({{0, 0, 0}, {4, 1, 4}});
  Count all1, first;
  EXPECT_EQ(g.traverse(&all, &all1, &Count::onItem, nullptr, false, 0), 12);
  EXPECT_EQ(g.traverse(&all, &first, &Count::onItem, nullptr, true, 0), 4);
  EXPECT_EQ(first.seen, (std::vector<u32>{0, 1}));
}

// ---- sections ----

TEST(GridCollision, BothFormsReadWriteAndWalkAlike) {
  kxtree::Random rnd(11);
  std::vector<KxAABB> items;
  for (int i = 0; i < 60; ++i) items.push_back(rnd.box(20, 6));
  for (u32 type : {0u, 1u}) {
    for (bool packed : {true, false}) {
      SCOPED_TRACE(testing::Message() << "type " << type << " packed " << packed);
      GrcoBuilder b;
      b.items = items;
      b.indexType = type;
      b.packed = packed;
      b.cellNumX = 7;
      b.cellNumZ = 5;
      const std::vector<u8> bytes = b.build();
      alignas(16) u8 block[8192];
      // The cursor starts at 4 on purpose. Placed tables need 16-byte alignment, so a packed grid
      // first skips to 16 and then takes its bytes, while a listed grid places nothing and leaves
      // the cursor at 4.
      cGridCollision::Cursor cursor{block, 4, sizeof block};
      cGridCollision g;
      ASSERT_TRUE(readInto(g, bytes, 60, &cursor));
      EXPECT_EQ(g.isExternal(), packed);
      EXPECT_EQ(cursor.used, packed ? 16 + b.placedBytes() : 4);
      // Written back byte for byte.
      std::vector<u8> written(bytes.size() + 64);
      KxMemoryStream out(written.data(), u32(written.size()), KxMemoryStream::WRITABLE);
      {
        KxStreamWriter writer(&out);
        g.write(writer);
      }
      ASSERT_EQ(out.getPosition(), bytes.size());
      written.resize(bytes.size());
      EXPECT_EQ(written, bytes);
      // Every cell lists what the builder put there.
      const auto want = b.cells();
      for (u32 x = 0; x < 7; ++x)
        for (u32 z = 0; z < 5; ++z) {
          // The query box has no width or depth and stands in the middle of one cell, so no
          // neighbour can be touched by rounding. Its height of -100 to 100 passes through the
          // whole grid.
          const KxGeomAABB cell = boxShape({{g.getOrigin().x + (f32(x) + 0.5f) * g.getCellSize().x, -100,
                                             g.getOrigin().z + (f32(z) + 0.5f) * g.getCellSize().z},
                                            {g.getOrigin().x + (f32(x) + 0.5f) * g.getCellSize().x, 100,
                                             g.getOrigin().z + (f32(z) + 0.5f) * g.getCellSize().z}});
          EXPECT_EQ(cellsOf(g, cell).items, want[x + z * 7]);
        }
    }
  }
}

TEST(GridCollision, CorruptSectionsFailCleanly) {
  struct Row {
    const char* name;
    Break field;
    bool packed = true;
    // For index types 0 and 1 the test runs the two item widths. An itemNum below the 30 built
    // items makes the last index too large: with 29, item 29 is out of range.
    u32 type = 0;
    u32 itemNum = 30;
    size_t cut = 0;
    u64 room = 1 << 16;  // a smaller room fails only when placed there
  } rows[] = {
      {"magic", Break::Magic},
      {"version", Break::Version},
      {"index type 3", Break::IndexType},
      {"flat box", Break::FlatBox},
      {"cell past the index array", Break::CellPastIndex},
      {"packed item past the count", Break::ItemPastCount},
      {"half item past the count", Break::ItemPastCount, true, 1},
      {"listed item past the count", Break::ItemPastCount, false},
      {"list count past the bytes", Break::ListCount, false},
      {"index count past the bytes", Break::IndexNum},
      {"cut in the header", Break::None, true, 0, 30, 20},
      {"cut in the cells", Break::None, true, 0, 30, 60},
      {"cut in a list", Break::None, false, 1, 30, 70},
      {"tables past the cursor", Break::None, true, 0, 30, 0, 64},
      {"fewer items than listed", Break::None, true, 0, 29},
  };
  kxtree::Random rnd(3);
  std::vector<KxAABB> items;
  for (int i = 0; i < 30; ++i) items.push_back(rnd.box(10, 4));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    GrcoBuilder b;
    b.items = items;
    b.packed = r.packed;
    b.indexType = r.type;
    b.breakField = r.field;
    if (r.cut) b.cutAt = r.cut;
    alignas(16) static u8 block[1 << 16];
    // The cursor starts empty for each row, and a failed read must leave it at 0, so the room it
    // had claimed is available to the next user.
    cGridCollision::Cursor cursor{block, 0, r.room};
    cGridCollision g;
    EXPECT_FALSE(readInto(g, b.build(), r.itemNum, &cursor));
    EXPECT_EQ(cursor.used, 0u);
    EXPECT_FALSE(g.isSetUp());
    EXPECT_EQ(g.getCellNumX(), 0u);
    cGridCollision own;
    // The same bytes are read again without a cursor. The damaged ones must fail here too, but the
    // row with a room of 64 has good bytes, so the right-hand side is true for it and the read
    // succeeds.
    EXPECT_EQ(readInto(own, b.build(), r.itemNum), r.room != (1 << 16));
  }
}

TEST(GridCollision, RandomWalksReportWhatTheBruteForceScanFinds) {
  for (u32 seed : {1u, 2u, 3u}) {
    kxtree::Random rnd(seed);
    std::vector<KxAABB> items;
    for (int i = 0; i < 150; ++i) items.push_back(rnd.box(30, 8));
    for (bool packed : {true, false}) {
      GrcoBuilder b;
      b.items = items;
      b.packed = packed;
      // The seeds give index types 1, 0, 1 and grids of 7 x 10, 11 x 9 and 15 x 8 cells, so that
      // both item widths and uneven shapes are covered.
      b.indexType = seed % 2;
      b.cellNumX = 3 + seed * 4;
      b.cellNumZ = 11 - seed;
      cGridCollision g;
      ASSERT_TRUE(readInto(g, b.build(), u32(items.size())));
      // The boxes also hold the stamps, and they are made anew for each grid. Marks left by one
      // grid's walks therefore cannot be taken for another's.
      std::vector<GridItemBox> boxes(items.size());
      for (size_t i = 0; i < items.size(); ++i) {
        boxes[i].min[0] = items[i].minpos.x, boxes[i].min[1] = items[i].minpos.y, boxes[i].min[2] = items[i].minpos.z;
        boxes[i].max[0] = items[i].maxpos.x, boxes[i].max[1] = items[i].maxpos.y, boxes[i].max[2] = items[i].maxpos.z;
      }
      for (int q = 0; q < 150; ++q) {
        for (auto& shape : kxtree::queryShapes(rnd, 45)) {
          const u32 t = shape->getType();
          // The comparison is limited to the shapes the grid walks. A sphere, for example, visits
          // no cell, while the brute-force scan would still find items for it.
          if (t != KX_GEOM_AABB && t != KX_GEOM_LINE_SEGMENT && t != KX_GEOM_RAY && t != KX_GEOM_RAY_Y) continue;
          SCOPED_TRACE(testing::Message() << "seed " << seed << " packed " << packed << " shape " << t << " #" << q);
          Dedupe d{&boxes, shape.get(), {}};
          g.traverse(shape.get(), &d, &Dedupe::onItem, nullptr, false, 2);
          std::vector<u32> got = d.found;
          std::sort(got.begin(), got.end());
          // A repeated item here means that the stamp changed within a walk; a missing one in the
          // next comparison means a skipped cell or a stamp used twice.
          ASSERT_EQ(std::adjacent_find(got.begin(), got.end()), got.end());
          ASSERT_EQ(got, kxtree::bruteForce(*shape, items, std::vector<bool>(items.size(), true)));
        }
      }
    }
  }
}
