// The static BVH: sections read from the builder's bytes, the run-time build
// and refit, and every walk against a brute-force scan.
#include "engine/collision/cBVHCollision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/geometry/KxGeometry.h"
#include "tests/engine/collision/DynamicTreeReference.h"
#include "tools/builders/BvhcBuilder.h"

namespace {

using kxtest::BvhcBuilder;
using Break = BvhcBuilder::Break;

// Checks a static bounding-volume tree by filling it and then comparing the leaf numbers its walks
// report with known lists or a brute-force scan. Kind 0 trees are built at run time through
// buildOnline, while kinds 1 and 2 are read from builder bytes through readInto. The walk helper
// collects leaf numbers through Leaves and sorts them, so expected lists do not depend on the
// order in which nodes are visited. Walks rely on traversal stacks shared by the whole class,
// which the fixture sets up before a test and takes down only if they were absent before it.
KxAABB around(f32 x, f32 y = 0, f32 z = 0, f32 half = 0.5f) {
  return {{x - half, y - half, z - half}, {x + half, y + half, z + half}};
}

// The stream takes a writable pointer, hence the copy of the bytes. Copy, stream and reader all
// end with this call, so a tree walked afterwards must keep its nodes in its own memory or in the
// cursor's block.
bool readInto(cBVHCollision& tree, const std::vector<u8>& bytes, u32 leafNum, cBVHCollision::Cursor* cursor = nullptr) {
  std::vector<u8> copy = bytes;
  KxMemoryStream stream(copy.data(), u32(copy.size()), KxMemoryStream::READABLE);
  KxStreamReader reader(&stream, 4096);
  return tree.read(reader, leafNum, cursor);
}

// Gathers the leaf numbers a walk reports.
struct Leaves {
  std::vector<u32> found;
  // Returns 1 for each leaf, which would end a one-hit walk at its first report; walk() passes
  // false for that flag and so gathers them all.
  s32 onLeaf(void*, u32 leaf, void*) {
    found.push_back(leaf);
    return 1;
  }
  // Duplicates survive the sort: found {4, 2, 2} gives {2, 2, 4}, so a leaf reported twice fails
  // the comparison with the expected list.
  std::vector<u32> sorted() const {
    std::vector<u32> v = found;
    std::sort(v.begin(), v.end());
    return v;
  }
};

std::vector<u32> walk(const cBVHCollision& tree, const KxGeometry& shape, s32 slot = cBVHCollision::kCallerSlot) {
  Leaves l;
  tree.traverse(&shape, &l, &Leaves::onLeaf, nullptr, false, slot);
  return l.sorted();
}

KxGeomAABB boxShape(const KxAABB& b) {
  KxGeomAABB g;
  g.mAABB = b;
  return g;
}

KxGeomLineSegment segmentShape(const KxVector3& a, const KxVector3& b) {
  KxGeomLineSegment g;
  g.mLineSegment = {a, b};
  return g;
}

// A run-time tree over the boxes, which the caller keeps.
void buildOnline(cBVHCollision& tree, const std::vector<KxAABB>& boxes) {
  // The leaf count has to be set before buildOnline, which refuses a tree that has none. A failed
  // ASSERT here leaves only this helper, and the calling test runs on.
  ASSERT_TRUE(tree.setLeafNum(u32(boxes.size()), true));
  BvhcBuilder b;
  b.boxes = boxes;
  ASSERT_TRUE(tree.buildOnline(b.rootBox(), boxes.data(), false));
}

class BvhTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be asked before initTraverseStack, since afterwards stacks exist either way and
    // TearDown could not tell whether they were there before the test.
    mOwnsStacks = !cBVHCollision::hasTraverseStack();
    cBVHCollision::initTraverseStack();
  }
  void TearDown() override {
    if (mOwnsStacks) cBVHCollision::termTraverseStack();
  }
  bool mOwnsStacks = false;
};

const std::vector<KxAABB> kRow = {around(0), around(2), around(4), around(6), around(8)};

}  // namespace

// ---- sections ----

TEST_F(BvhTree, AKindZeroSectionFindsNothingUntilBuilt) {
  BvhcBuilder b;
  b.kind = 0;
  b.boxes = kRow;
  cBVHCollision tree;
  ASSERT_TRUE(readInto(tree, b.build(), 5));
  EXPECT_EQ(tree.getKind(), 0u);
  const KxGeomAABB all = boxShape({{-10, -10, -10}, {10, 10, 10}});
  EXPECT_TRUE(walk(tree, all).empty());
  // Builds on the same object the section was read into, so the read must leave it in a state that
  // setLeafNum and buildOnline accept.
  buildOnline(tree, kRow);
  EXPECT_EQ(walk(tree, all), (std::vector<u32>{0, 1, 2, 3, 4}));
}

TEST_F(BvhTree, FileKindsReadWithAndWithoutACursor) {
  for (u32 kind : {1u, 2u}) {
    SCOPED_TRACE(kind);
    BvhcBuilder b;
    b.kind = kind;
    b.boxes = kRow;
    const std::vector<u8> bytes = b.build();
    cBVHCollision own;
    ASSERT_TRUE(readInto(own, bytes, 5));
    EXPECT_FALSE(own.isExternal());
    alignas(16) u8 block[4096];
    // Starting at 3 makes the read round up to the next multiple of 16: the nodes land at block +
    // 16, and used ends at 16 plus the node bytes. The placed tree points into block, which is
    // declared first and therefore outlives it.
    cBVHCollision::Cursor cursor{block, 3, sizeof block};
    cBVHCollision placed;
    ASSERT_TRUE(readInto(placed, bytes, 5, &cursor));
    EXPECT_TRUE(placed.isExternal());
    const u64 recordSize = kind == 1 ? sizeof(BvhNode4) : sizeof(BvhNode2);
    EXPECT_EQ(cursor.used, 16 + b.nodeNum() * recordSize);
    const void* nodes = kind == 1 ? static_cast<const void*>(placed.getNodes4()) : placed.getNodes2();
    EXPECT_EQ(nodes, block + 16);
    // The segment starts at x = 3, past leaf 1, which ends at 2.5, and crosses leaves 2, 3 and 4
    // before it stops at 9.
    const KxGeomLineSegment seg = segmentShape({3, 0, 0}, {9, 0, 0});
    EXPECT_EQ(walk(own, seg), (std::vector<u32>{2, 3, 4}));
    EXPECT_EQ(walk(placed, seg), (std::vector<u32>{2, 3, 4}));
  }
}

TEST_F(BvhTree, CorruptSectionsFailCleanly) {
  struct Row {
    const char* name;
    Break field;
    bool chain = false;
    u32 boxes = 9;
    std::optional<u32> nodeNumField = {};
    std::optional<size_t> cutAt = {};
    // Room in bytes for the cursor's block.
    u64 cursorRoom = 1 << 16;  // a smaller room fails only when placed there
  };
  const Row rows[] = {
      {"magic", Break::Magic},
      {"version", Break::Version},
      {"back pointer", Break::BackPointer},
      {"index past the count", Break::IndexPastCount},
      {"a node met twice", Break::SharedChild},
      {"leaf past the count", Break::LeafPastCount},
      {"unknown flag bits", Break::Flags},
      {"too deep", Break::None, true, 257},
      {"node count past the u16 indices", Break::None, false, 9, 0x10001},
      {"node count past the data", Break::None, false, 9, 40},
      {"cut in the header", Break::None, false, 9, {}, 30},
      {"cut in the nodes", Break::None, false, 9, {}, 64 + 100},
      {"array past the cursor", Break::None, false, 9, {}, {}, 64},
  };
  for (u32 kind : {1u, 2u}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << ": " << r.name);
      BvhcBuilder b;
      b.kind = kind;
      for (u32 i = 0; i < r.boxes; ++i) b.boxes.push_back(around(f32(i) * 2));
      b.chain = r.chain;
      b.breakField = r.field;
      b.nodeNumField = r.nodeNumField;
      b.cutAt = r.cutAt;
      const std::vector<u8> bytes = b.build();
      for (bool withCursor : {false, true}) {
        // A row with too little room has sound bytes, so without a cursor the read would succeed;
        // it is tried only with one.
        if (!withCursor && r.cursorRoom < bytes.size()) continue;
        std::vector<u8> block(r.cursorRoom);
        cBVHCollision::Cursor cursor{block.data(), 0, block.size()};
        cBVHCollision tree;
        EXPECT_FALSE(readInto(tree, bytes, r.boxes, withCursor ? &cursor : nullptr));
        // A failed read must leave the cursor where it was, so that no room is lost to a section
        // that was refused.
        EXPECT_EQ(cursor.used, 0u);
        EXPECT_EQ(tree.getNodeNum(), 0u);
        EXPECT_EQ(tree.getNodes2(), nullptr);
        EXPECT_EQ(tree.getNodes4(), nullptr);
        // The box is far larger than the row of leaves, at most 257 boxes spaced 2 apart, so an
        // empty result means the tree holds no nodes and not that the probe missed.
        const KxGeomAABB all = boxShape({{-1e6f, -1e6f, -1e6f}, {1e6f, 1e6f, 1e6f}});
        EXPECT_TRUE(walk(tree, all).empty());
      }
    }
  }
}

TEST_F(BvhTree, TheDeepestTreeTheStacksHoldIsWalkedWhole) {
  for (u32 kind : {1u, 2u}) {
    SCOPED_TRACE(kind);
    BvhcBuilder b;
    b.kind = kind;
    b.chain = true;
    // The chain's depth grows with its box count, so the count follows kBvhMaxDepth and the test
    // keeps to the limit if that constant changes.
    for (u32 i = 0; i < kBvhMaxDepth + 2; ++i) b.boxes.push_back(around(f32(i)));
    cBVHCollision tree;
    ASSERT_TRUE(readInto(tree, b.build(), u32(b.boxes.size())));
    const KxGeomAABB all = boxShape({{-1e6f, -1e6f, -1e6f}, {1e6f, 1e6f, 1e6f}});
    EXPECT_EQ(walk(tree, all).size(), b.boxes.size());
    // With slot 9, kind 1 still reports each leaf while kind 2 reports none, so the result of a
    // kind 2 walk depends on the slot it is given.
    EXPECT_EQ(walk(tree, all, 9).size(), kind == 1 ? b.boxes.size() : 0u);
  }
}

// ---- the run-time tree ----

TEST_F(BvhTree, RunTimeTreesOverFewLeaves) {
  const KxGeomAABB all = boxShape({{-100, -100, -100}, {100, 100, 100}});
  {
    cBVHCollision tree;
    // Zero is a valid leaf count once it is set: the build succeeds and leaves node 0 without
    // flags, so a walk has nothing to follow.
    buildOnline(tree, {});
    EXPECT_EQ(tree.getOnlineNodes()[0].flags, 0);
    EXPECT_TRUE(walk(tree, all).empty());
  }
  {
    const std::vector<KxAABB> one = {around(3)};
    cBVHCollision tree;
    buildOnline(tree, one);
    // A single leaf sits in the first slot of node 0 itself, with no child node in between.
    EXPECT_EQ(tree.getOnlineNodes()[0].flags, kBvh2Leaf0);
    EXPECT_EQ(tree.getOnlineNodes()[0].leaf[0], 0);
    EXPECT_EQ(walk(tree, all), (std::vector<u32>{0}));
  }
}

TEST_F(BvhTree, OddCountsAreCarriedUpUnchanged) {
  // Five leaves: three nodes (the last with one leaf), two (the last carrying
  // the third), then the top.
  cBVHCollision tree;
  buildOnline(tree, kRow);
  const BvhOnlineNode* n = tree.getOnlineNodes();
  // Node 0 is the root, nodes 1 to 3 hold the leaves, 4 and 5 the level above and 6 the top: 1 + 3
  // + 2 + 1 = 7. Leaf 4 has no partner, so it is alone in node 3, which is in turn alone in node
  // 5.
  ASSERT_EQ(tree.getNodeNum(), 7u);
  EXPECT_EQ(n[3].flags, kBvh2Leaf0);
  EXPECT_EQ(n[3].leaf[0], 4);
  EXPECT_TRUE(kxtree::sameBox(n[3].box, kRow[4]));
  EXPECT_EQ(n[5].flags, kBvh2Node0);
  EXPECT_EQ(n[5].child[0], 3u);
  EXPECT_TRUE(kxtree::sameBox(n[5].box, n[3].box));
  EXPECT_EQ(n[6].flags, kBvh2Node0 | kBvh2Node1);
  // The root at index 0 repeats the top node, so its box must span the whole row, from -0.5 to 8.5
  // in x.
  EXPECT_EQ(n[0].child[0], n[6].child[0]);
  const KxAABB whole{{-0.5f, -0.5f, -0.5f}, {8.5f, 0.5f, 0.5f}};
  EXPECT_TRUE(kxtree::sameBox(n[0].box, whole));
}

TEST_F(BvhTree, ARefitFollowsTheOwnersBoxes) {
  std::vector<KxAABB> boxes = kRow;
  cBVHCollision tree;
  buildOnline(tree, boxes);
  const KxGeomAABB probe = boxShape(around(20));
  EXPECT_TRUE(walk(tree, probe).empty());
  boxes[1] = around(20);
  BvhcBuilder b;
  b.boxes = boxes;
  // The second call has no setLeafNum before it, because the count is unchanged. The root box is
  // computed again, since the old one ended at x = 8.5 and leaf 1 now lies around 20.
  ASSERT_TRUE(tree.buildOnline(b.rootBox(), boxes.data(), false));
  EXPECT_EQ(walk(tree, probe), (std::vector<u32>{1}));
}

TEST_F(BvhTree, LeafCountsAndWorkAreChecked) {
  cBVHCollision tree;
  // No leaf count has been set yet, so the build is refused.
  EXPECT_FALSE(tree.buildOnline(around(0), nullptr, false));
  // The limit is inclusive: kBvhMaxLeafNum is accepted and one more is refused.
  EXPECT_FALSE(tree.setLeafNum(kBvhMaxLeafNum + 1, true));
  EXPECT_TRUE(tree.setLeafNum(kBvhMaxLeafNum, true));
  // Shrinking rebuilds: the refit never reads boxes of the old count.
  std::vector<KxAABB> many(10, around(0)), few = {around(0), around(1)};
  ASSERT_TRUE(tree.setLeafNum(10, true));
  ASSERT_TRUE(tree.buildOnline(around(0, 0, 0, 5), many.data(), false));
  ASSERT_TRUE(tree.setLeafNum(2, false));
  ASSERT_TRUE(tree.buildOnline(around(0, 0, 0, 5), few.data(), false));
  // Two leaves need one node plus the root at index 0. Ten leaves would take 5 + 3 + 2 + 1 nodes
  // and the root, 12 in all, so a count of 2 shows that the old layout is gone.
  EXPECT_EQ(tree.getNodeNum(), 2u);
  EXPECT_EQ(walk(tree, boxShape(around(0, 0, 0, 5))), (std::vector<u32>{0, 1}));
}

// ---- walks ----

TEST_F(BvhTree, UnsupportedKindsAndShapesFindNothing) {
  struct Row {
    u32 kind;
    bool ray, rayY;
  };
  // Kind 0 answers the vertical ray but not the general one, kind 1 answers both and kind 2
  // neither.
  for (const Row& r : {Row{0, false, true}, Row{1, true, true}, Row{2, false, false}}) {
    SCOPED_TRACE(r.kind);
    cBVHCollision tree;
    BvhcBuilder b;
    b.kind = r.kind;
    b.boxes = kRow;
    if (r.kind == 0) buildOnline(tree, kRow);
    else ASSERT_TRUE(readInto(tree, b.build(), 5));
    KxGeomRay ray;
    // This ray runs along the row through all five boxes, and the vertical one comes down at x = 4
    // through leaf 2 alone.
    ray.mRay = {{-5, 0, 0}, {1, 0, 0}};
    KxGeomRayY rayY;
    rayY.mRayY = {4, 10, 0, -1};
    KxGeomSphere sphere;
    // The sphere reaches from x = 1 to 7 and overlaps leaves 1 to 3, so an empty result shows an
    // unsupported shape and not a miss.
    sphere.mSphere = {4, 0, 0, 3};
    EXPECT_EQ(walk(tree, ray).size(), r.ray ? 5u : 0u);
    EXPECT_EQ(walk(tree, rayY), r.rayY ? std::vector<u32>{2} : std::vector<u32>{});
    EXPECT_TRUE(walk(tree, sphere).empty());
  }
}

TEST_F(BvhTree, ABoxTouchingOnOneFaceCounts) {
  const KxGeomAABB touching = boxShape({{8.5f, -0.5f, -0.5f}, {9.5f, 0.5f, 0.5f}});
  // Starts 0.01 past the row's end at 8.5, so leaf boxes widened by that much would be reported
  // here.
  const KxGeomAABB apart = boxShape({{8.51f, -0.5f, -0.5f}, {9.5f, 0.5f, 0.5f}});
  for (u32 kind : {0u, 1u, 2u}) {
    SCOPED_TRACE(kind);
    cBVHCollision tree;
    BvhcBuilder b;
    b.kind = kind;
    b.boxes = kRow;
    if (kind == 0) buildOnline(tree, kRow);
    else ASSERT_TRUE(readInto(tree, b.build(), 5));
    EXPECT_EQ(walk(tree, touching), (std::vector<u32>{4}));
    EXPECT_TRUE(walk(tree, apart).empty());
  }
}

TEST_F(BvhTree, RandomTreesReportWhatTheBruteForceScanFinds) {
  constexpr u32 kBoxes = 5000;
  for (u32 kind : {0u, 1u, 2u}) {
    SCOPED_TRACE(kind);
    // A fixed seed for each kind gives it boxes of its own that are the same on each run.
    kxtree::Random rnd(1234 + kind);
    std::vector<KxAABB> boxes;
    for (u32 i = 0; i < kBoxes; ++i) boxes.push_back(rnd.box(100, 6));
    cBVHCollision tree;
    BvhcBuilder b;
    b.kind = kind;
    b.boxes = boxes;
    if (kind == 0) buildOnline(tree, boxes);
    else ASSERT_TRUE(readInto(tree, b.build(), kBoxes));
    const std::vector<bool> live(kBoxes, true);
    u32 found = 0;
    for (int q = 0; q < 60; ++q) {
      for (const auto& shape : kxtree::queryShapes(rnd, 100)) {
        const u32 type = shape->getType();
        // Shapes a kind does not support are left out, because a walk reports nothing for them
        // while the brute-force scan would still find boxes.
        const bool supported = type == KX_GEOM_AABB || type == KX_GEOM_LINE_SEGMENT ||
                               (type == KX_GEOM_RAY && kind == 1) || (type == KX_GEOM_RAY_Y && kind != 2);
        if (!supported) continue;
        SCOPED_TRACE(testing::Message() << "query " << q << " type " << type);
        const std::vector<u32> want = kxtree::bruteForce(*shape, boxes, live);
        ASSERT_EQ(walk(tree, *shape), want);
        if (kind == 1) {
          ASSERT_EQ(walk(tree, *shape, 8), want);  // the recursive walk
        }
        found += u32(want.size());
      }
    }
    // Guards against a run in which both sides agree merely because the queries hit nothing.
    EXPECT_GT(found, 100u);
  }
}

TEST_F(BvhTree, OneHitEndReturnsTheFirstNonzeroResult) {
  for (u32 kind : {0u, 1u, 2u}) {
    SCOPED_TRACE(kind);
    cBVHCollision tree;
    BvhcBuilder b;
    b.kind = kind;
    b.boxes = kRow;
    if (kind == 0) buildOnline(tree, kRow);
    else ASSERT_TRUE(readInto(tree, b.build(), 5));
    struct Picky {
      std::vector<u32> seen;
      s32 onLeaf(void*, u32 leaf, void*) {
        seen.push_back(leaf);
        // Leaves 0 and 1 answer 0, and leaves 2, 3 and 4 answer 32, 48 and 64. Without the one-hit
        // flag the answers are ORed into 112.
        return leaf >= 2 ? s32(leaf) * 16 : 0;
      }
    };
    const KxGeomAABB all = boxShape({{-10, -10, -10}, {10, 10, 10}});
    Picky all1, one;
    const s32 ored = tree.traverse(&all, &all1, &Picky::onLeaf, nullptr);
    EXPECT_EQ(all1.seen.size(), 5u);
    EXPECT_EQ(ored, 32 | 48 | 64);
    const s32 first = tree.traverse(&all, &one, &Picky::onLeaf, nullptr, true);
    ASSERT_FALSE(one.seen.empty());
    // Which leaf ends the walk depends on the visiting order, so the result is checked against the
    // last leaf seen. At most three are seen: 0, 1 and the one that answers nonzero.
    EXPECT_EQ(first, s32(one.seen.back()) * 16);
    EXPECT_NE(first, 0);
    // Every leaf before the one that ended it answered 0.
    for (size_t i = 0; i + 1 < one.seen.size(); ++i) EXPECT_LT(one.seen[i], 2u);
    EXPECT_LT(one.seen.size(), 5u);
  }
}

TEST_F(BvhTree, AWalkNestsOnceInsideItsCallbackAndNoFurther) {
  cBVHCollision outer, inner;
  buildOnline(outer, kRow);
  BvhcBuilder b;
  b.kind = 1;
  b.boxes = kRow;
  ASSERT_TRUE(readInto(inner, b.build(), 5));
  struct Nest {
    const cBVHCollision* tree;
    const KxGeometry* shape;
    std::vector<u32> innerFound;
    // Starts at -1 so that the 0 expected later has to come from the refused third walk; had that
    // walk run, onThird would have made it 1.
    s32 third = -1;
    u32 depthInside = 0;
    s32 onThird(void*, u32, void*) { return 1; }
    s32 onInner(void*, u32 leaf, void*) {
      innerFound.push_back(leaf);
      depthInside = cBVHCollision::getTraverseDepth(2);
      third = tree->traverse(shape, this, &Nest::onThird, nullptr, false, 2);
      return 1;
    }
    s32 onOuter(void*, u32, void*) { return tree->traverse(shape, this, &Nest::onInner, nullptr, false, 2); }
  };
  // The probe touches leaf 2 alone, so the outer and the inner callback each run once.
  const KxGeomAABB probe = boxShape(around(4));
  Nest n;
  n.tree = &inner;
  n.shape = &probe;
  EXPECT_EQ(outer.traverse(&probe, &n, &Nest::onOuter, nullptr, false, 2), 1);
  EXPECT_EQ(n.innerFound, (std::vector<u32>{2}));
  EXPECT_EQ(n.depthInside, 2u);
  EXPECT_EQ(n.third, 0);
  // Both walks must give their level back, or later walks on slot 2 would find it taken.
  EXPECT_EQ(cBVHCollision::getTraverseDepth(2), 0u);
}

TEST_F(BvhTree, ThreadsWalkOneTreeOnTheirOwnSlots) {
  kxtree::Random rnd(77);
  std::vector<KxAABB> boxes;
  for (u32 i = 0; i < 2000; ++i) boxes.push_back(rnd.box(50, 4));
  BvhcBuilder b;
  b.kind = 1;
  b.boxes = boxes;
  cBVHCollision tree;
  ASSERT_TRUE(readInto(tree, b.build(), u32(boxes.size())));
  const KxGeomAABB probe = boxShape({{-20, -20, -20}, {20, 20, 20}});
  const std::vector<u32> want = kxtree::bruteForce(probe, boxes, std::vector<bool>(boxes.size(), true));
  // Sized before the threads start, so the outer vector never reallocates under them; each thread
  // writes only the element of its own slot.
  std::vector<std::vector<u32>> got(4);
  std::vector<std::thread> threads;
  for (s32 slot = 0; slot < 4; ++slot)
    threads.emplace_back([&, slot] {
      for (int i = 0; i < 20; ++i) got[u32(slot)] = walk(tree, probe, slot);
    });
  for (std::thread& t : threads) t.join();
  for (const auto& g : got) EXPECT_EQ(g, want);
}
