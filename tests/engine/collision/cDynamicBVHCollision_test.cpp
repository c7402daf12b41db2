// The dynamic AABB tree: insertion, updates, removal, its node pool and its
// queries on the per-slot stacks.
#include "engine/collision/cDynamicBVHCollision.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/collision/sCollision.h"
#include "engine/core/KxMemoryRoot.h"
#include "engine/core/KxPropertyList.h"
#include "tests/engine/collision/DynamicTreeReference.h"
#include "tests/support/KxAllocatorTestSupport.h"
#include "tests/support/KxTestAllocator.h"

namespace {

using Node = cDynamicBVHCollision::Node;
using kxtree::Collector;
using kxtree::userOf;

// Builds a cube by centre and half extent. With the default half of 0.5, boxes whose centres lie 1
// apart share a face: around(0) ends at x 0.5, where around(1) begins.
KxAABB around(f32 x, f32 y = 0, f32 z = 0, f32 half = 0.5f) {
  return {{x - half, y - half, z - half}, {x + half, y + half, z + half}};
}

// The traverse stacks are static state outside any single tree, so the fixture sets them up before
// each test and releases them only if it created them itself.
class DynamicTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to be asked before the init call, since afterwards the answer no longer tells whether
    // the table was there already.
    mOwnsTable = !cDynamicBVHCollision::hasTraverseStack();
    cDynamicBVHCollision::initTraverseStack();
  }
  void TearDown() override {
    if (mOwnsTable) cDynamicBVHCollision::termTraverseStack();
  }
  // The user objects a box query over `box` calls back with, ascending.
  static std::vector<u32> query(const cDynamicBVHCollision& tree, const KxGeometry& shape) {
    // The order in which the walk reaches leaves depends on the tree's shape. Sorting removes
    // that, so the result can be compared with a fixed list or a brute-force scan.
    Collector c;
    tree.traverse(&shape, &c, &Collector::onLeaf, nullptr);
    return c.sorted();
  }
  bool mOwnsTable = false;
};

// ---- insertion ----

TEST_F(DynamicTree, ThirdLeafPairsWithTheNearerOfTheFirstTwo) {
  // Centre 1 is 1 away from l1 and 9 away from l2, so l3 goes down child 0. There a new branch
  // takes the place of l1 and holds l1 as child 0 and l3 as child 1, while l2 stays where it was.
  cDynamicBVHCollision tree;
  Node* l1 = tree.insert(around(0), userOf(1));
  Node* l2 = tree.insert(around(10), userOf(2));
  Node* l3 = tree.insert(around(1), userOf(3));
  Node* root = tree.getRoot();
  ASSERT_FALSE(root->isLeaf());
  EXPECT_EQ(root->getChild(1), l2);
  Node* branch = root->getChild(0);
  EXPECT_EQ(branch->getChild(0), l1);
  EXPECT_EQ(branch->getChild(1), l3);
  EXPECT_EQ(l1->mpParent, branch);
  EXPECT_EQ(branch->mpParent, root);
  EXPECT_EQ(tree.getLeafNum(), 3u);
  EXPECT_EQ(kxtree::checkTree(tree), 3);
  EXPECT_EQ(l3->getUserObject(), userOf(3));
  EXPECT_TRUE(kxtree::sameBox(root->mAABB, {{-0.5f, -0.5f, -0.5f}, {10.5f, 0.5f, 0.5f}}));
}

TEST_F(DynamicTree, EqualDistancesSendTheLeafDownChildZero) {
  // The leaf at 0 is 5 away from both others, so only the tie rule decides. It must end up beside
  // the leaf at -5, the root's child 0.
  cDynamicBVHCollision tree;
  Node* a = tree.insert(around(-5), userOf(1));
  tree.insert(around(5), userOf(2));
  Node* mid = tree.insert(around(0), userOf(3));
  EXPECT_EQ(mid->mpParent->getChild(0), a);
  EXPECT_EQ(tree.getRoot()->getChild(0), mid->mpParent);
}

// ---- updates and removal ----

TEST_F(DynamicTree, UpdateWithTheSameBoxTouchesNoAncestor) {
  for (u32 mode : {0u, 1u, 2u}) {
    SCOPED_TRACE(mode);
    cDynamicBVHCollision tree;
    // The leaf at 20 pairs with the nearer one at 10, which leaves this leaf directly under the
    // root.
    Node* leaf = tree.insert(around(0), userOf(1));
    tree.insert(around(10), userOf(2));
    tree.insert(around(20), userOf(3));
    // A mark in every ancestor box that a refit would overwrite.
    const KxAABB mark = {{-100, -100, -100}, {100, 100, 100}};
    for (Node* n = leaf->mpParent; n; n = n->mpParent) n->mAABB = mark;
    Node* parent = leaf->mpParent;
    tree.update(around(0), leaf, mode);
    // The parent is compared too, because a leaf that was taken out and put back could hang under
    // a different branch with its box unchanged.
    EXPECT_EQ(leaf->mpParent, parent);
    for (Node* n = leaf->mpParent; n; n = n->mpParent) EXPECT_TRUE(kxtree::sameBox(n->mAABB, mark));
  }
}

TEST_F(DynamicTree, UpdateModesKeepEveryLeafAndTheBoxesRight) {
  struct Case {
    u32 mode;
    bool exact;  // local reinsertion may leave a parent's box larger
  };
  for (const Case c : {Case{0, true}, Case{1, false}, Case{2, true}, Case{7, false}}) {
    SCOPED_TRACE(c.mode);
    cDynamicBVHCollision tree;
    std::vector<Node*> leaves;
    for (u32 i = 0; i < 16; ++i) leaves.push_back(tree.insert(around(f32(i) * 3), userOf(i)));
    // Leaf 5 leaves the row, from x 15 to x -20. Leaf 9 shrinks and moves from x 27 into the gap
    // between leaf 2, which ends at 6.5, and leaf 3, which begins at 8.5.
    tree.update(around(-20, 4), leaves[5], c.mode);
    tree.update(around(7.5f, 0, 0, 0.1f), leaves[9], c.mode);
    EXPECT_TRUE(kxtree::sameBox(leaves[5]->mAABB, around(-20, 4)));
    EXPECT_EQ(tree.getLeafNum(), 16u);
    // Mode 7 lies outside 0 to 2. For it the test asks only that the leaf has its new box and that
    // the leaf count stays at 16; its exact value is not used.
    if (c.mode <= 2) {
      EXPECT_EQ(kxtree::checkTree(tree, c.exact), 16);
      KxGeomAABB probe;
      probe.mAABB = around(-20, 4);
      EXPECT_EQ(query(tree, probe), (std::vector<u32>{5}));
    }
  }
}

TEST_F(DynamicTree, ModeTwoOnTheOnlyLeafKeepsItTheRoot) {
  cDynamicBVHCollision tree;
  Node* leaf = tree.insert(around(0), userOf(1));
  tree.update(around(3), leaf, 2);
  EXPECT_EQ(tree.getRoot(), leaf);
  EXPECT_EQ(leaf->mpParent, nullptr);
  EXPECT_EQ(tree.getLeafNum(), 1u);
  EXPECT_TRUE(kxtree::sameBox(leaf->mAABB, around(3)));
  // Each pass moves the leaf to a new place, x 5 and then x 6, so neither update can pass as one
  // with an unchanged box.
  for (u32 mode : {0u, 1u}) {
    tree.update(around(f32(mode) + 5), leaf, mode);
    EXPECT_EQ(tree.getRoot(), leaf);
    EXPECT_TRUE(kxtree::sameBox(leaf->mAABB, around(f32(mode) + 5)));
  }
}

TEST_F(DynamicTree, RemovingTheRootEmptiesTheTree) {
  cDynamicBVHCollision tree;
  Node* leaf = tree.insert(around(0), userOf(1));
  tree.remove(leaf);
  EXPECT_FALSE(tree.hasLeaf());
  EXPECT_EQ(tree.getLeafNum(), 0u);
  Node* next = tree.insert(around(4), userOf(2));
  EXPECT_EQ(tree.getRoot(), next);
  EXPECT_EQ(next->mpParent, nullptr);
  // Removing one of two leaves makes the other the root.
  Node* other = tree.insert(around(8), userOf(3));
  // The branch above the two leaves goes as well, so the remaining leaf must become the root and
  // lose its parent pointer.
  tree.remove(next);
  EXPECT_EQ(tree.getRoot(), other);
  EXPECT_EQ(other->mpParent, nullptr);
  EXPECT_EQ(tree.getLeafNum(), 1u);
  tree.remove(next);  // no longer in the tree: nothing
  EXPECT_EQ(tree.getLeafNum(), 1u);
  // A leaf taken out without freeing keeps its box through updates, and goes back in.
  Node* kept = tree.insert(around(12), userOf(4));
  // With false the node stays out of the pool and remains the caller's to reuse. A later insert
  // therefore cannot hand it out before insertLeaf puts it back.
  tree.removeLeaf(kept, false);
  tree.update(around(30), kept, 2);
  EXPECT_EQ(tree.getLeafNum(), 1u);
  EXPECT_EQ(kept->mpParent, nullptr);
  EXPECT_TRUE(kxtree::sameBox(kept->mAABB, around(30)));
  tree.insertLeaf(tree.getRoot(), kept);
  EXPECT_EQ(kxtree::checkTree(tree), 2);
}

// ---- the node pool ----

TEST_F(DynamicTree, ReservedNodesGoOutLastFirstThenSpareThenNew) {
  // The pool has two sources, the reserved block and the list of spare nodes. The block is emptied
  // first, from its last node down to its first, and a new node is made only when both have run
  // out.
  cDynamicBVHCollision tree;
  ASSERT_TRUE(tree.reserveNode(4));
  const Node* block = tree.getReservedNodeBlock();
  ASSERT_NE(block, nullptr);
  std::vector<Node*> taken;
  for (u32 i = 0; i < 4; ++i) taken.push_back(tree.allocNode());
  EXPECT_EQ(taken, (std::vector<Node*>{const_cast<Node*>(block) + 3, const_cast<Node*>(block) + 2,
                                       const_cast<Node*>(block) + 1, const_cast<Node*>(block)}));
  EXPECT_EQ(tree.getReservedNodeNoUseNum(), 0u);
  // A node made outside the block goes to the spare list when freed, not to the reserved count,
  // and the next allocNode returns it because the block is already used up.
  Node* spare = new Node;
  tree.freeNode(spare);
  EXPECT_EQ(tree.getNoUseNodeArray().length(), 1u);
  EXPECT_EQ(tree.allocNode(), spare);
  Node* fresh = tree.allocNode();
  EXPECT_NE(fresh, spare);
  EXPECT_TRUE(fresh < block || fresh >= block + 4);
  // Freed nodes go back to where they came from: the four from the block bring the reserved count
  // back to 4, and the other two make up the spare list.
  for (Node* n : taken) tree.freeNode(n);
  tree.freeNode(spare);
  tree.freeNode(fresh);
  EXPECT_EQ(tree.getReservedNodeNoUseNum(), 4u);
  EXPECT_EQ(tree.getNoUseNodeArray().length(), 2u);
}

TEST_F(DynamicTree, ReserveIsRefusedWhileAReservedNodeIsInUse) {
  cDynamicBVHCollision tree;
  ASSERT_TRUE(tree.reserveNode(2));
  // Takes one of the two reserved nodes. The larger reserve is then refused, and the refusal must
  // leave the old block and both counters as they were.
  Node* leaf = tree.insert(around(0), userOf(1));
  EXPECT_FALSE(tree.reserveNode(8));
  EXPECT_EQ(tree.getReservedNodeNoUseMax(), 2u);
  EXPECT_EQ(tree.getReservedNodeNoUseNum(), 1u);
  tree.remove(leaf);
  EXPECT_TRUE(tree.reserveNode(8));
  EXPECT_EQ(tree.getReservedNodeNoUseNum(), 8u);
  // A reserve of zero succeeds and drops the block, which is possible here because none of its
  // nodes is in use.
  EXPECT_TRUE(tree.reserveNode(0));
  EXPECT_EQ(tree.getReservedNodeBlock(), nullptr);
  // After a clear with reserved nodes in the tree they stay out of use.
  ASSERT_TRUE(tree.reserveNode(3));
  // Five leaves need four branches, nine nodes in all, so the three reserved ones are certainly in
  // the tree when it is cleared. Unlike remove, clear does not give them back, and the next
  // reserve is refused.
  for (u32 i = 0; i < 5; ++i) tree.insert(around(f32(i)), userOf(i));
  tree.clear();
  EXPECT_FALSE(tree.hasLeaf());
  EXPECT_EQ(tree.getLeafNum(), 0u);
  EXPECT_FALSE(tree.reserveNode(3));
}

TEST_F(DynamicTree, RemoveAllGivesEveryNodeBackForTheNextInserts) {
  cDynamicBVHCollision tree;
  for (u32 i = 0; i < 5; ++i) tree.insert(around(f32(i) * 2), userOf(i));
  tree.removeAll();
  EXPECT_EQ(tree.getLeafNum(), 0u);
  EXPECT_FALSE(tree.hasLeaf());
  EXPECT_EQ(tree.getNoUseNodeArray().length(), 9u);  // five leaves, four branches
  // Inserting the same number of leaves needs the same nine nodes, whatever the shape of the tree,
  // so the spare list is used up exactly.
  for (u32 i = 0; i < 5; ++i) tree.insert(around(f32(i)), userOf(i));
  EXPECT_EQ(tree.getNoUseNodeArray().length(), 0u);
  EXPECT_EQ(kxtree::checkTree(tree), 5);
}

TEST_F(DynamicTree, ListsItsFieldsAndKeepsThePoolCountersReadOnly) {
  cDynamicBVHCollision tree;
  ASSERT_TRUE(tree.reserveNode(3));
  KxPropertyList list;
  tree.registerProperties(&list);
  expectPropertyRows(list, {{"mpRoot", KX_PROP_CLASSREF, 0x2, 0},
                            {"mLeafNum", KX_PROP_U32, 0x1, 0},
                            {"mUpdateBackNum", KX_PROP_S32, 0, -1},
                            {"mNoUseNodeArray", KX_PROP_CLASS, 0x2, 0},
                            {"mReservedNodeNoUseNum", KX_PROP_U32, 0x81, 3},
                            {"mReservedNodeNoUseMax", KX_PROP_U32, 0x82, 3}});
  // A write through the property list must have no effect here. The counter describes a block of
  // three nodes, and a value of 1000 would promise nodes that do not exist.
  list.findProperty(KX_PROP_U32, "mReservedNodeNoUseNum")->setU32(1000);
  EXPECT_EQ(tree.getReservedNodeNoUseNum(), 3u);
  Node node;
  KxPropertyList nodeList;
  node.registerProperties(&nodeList);
  expectPropertyRows(nodeList, {{"mpParent", KX_PROP_CLASSREF, 0, 0},
                                {"mpChild", KX_PROP_CLASSREF, 0xa0, 0},
                                {"mAABB", KX_PROP_AABB, 0, 0}});
  // A new node's box is inverted, with its minimum at the largest f32 and its maximum at the
  // lowest. Merging any box into it gives that box unchanged.
  EXPECT_EQ(node.mAABB.minpos.x, 3.4028235e38f);
  EXPECT_EQ(node.mAABB.maxpos.z, -3.4028235e38f);
}

// ---- queries ----

TEST_F(DynamicTree, ShapesTouchingALeafOnlyOnAFaceFindIt) {
  cDynamicBVHCollision tree;
  // Each shape below meets this unit cube without entering it: the box starts at x 1, the sphere
  // reaches back from 1.5 by 0.5 to x 1, and the segment runs within the plane x 1. A strict
  // comparison in an overlap test would lose them.
  tree.insert({{0, 0, 0}, {1, 1, 1}}, userOf(0));
  tree.insert({{5, 5, 5}, {6, 6, 6}}, userOf(1));
  KxGeomAABB box;
  box.mAABB = {{1, 0, 0}, {2, 1, 1}};
  KxGeomSphere sphere;
  sphere.mSphere = {1.5f, 0.5f, 0.5f, 0.5f};
  KxGeomLineSegment seg;
  seg.mLineSegment = {{1, -1, 0.5f}, {1, 2, 0.5f}};
  KxGeomRayY down;
  down.mRayY = {1, 0, 1, -1};  // starts on the top edge going down
  KxGeomRayY up;
  up.mRayY = {0.5f, 1, 0.5f, 1};
  for (const KxGeometry* shape : std::initializer_list<const KxGeometry*>{&box, &sphere, &seg, &down, &up}) {
    SCOPED_TRACE(shape->getType());
    EXPECT_EQ(query(tree, *shape), (std::vector<u32>{0}));
  }
}

// Gives a scripted answer for each leaf and counts the calls. The answers are looked up by user
// index, so there must be one for every leaf that can be reached.
struct Answering {
  std::vector<bool> answers;  // by user index
  u32 calls = 0;
  bool onLeaf(const KxGeometry*, void* user, void*) {
    ++calls;
    return answers[kxtree::indexOf(user)];
  }
};

TEST_F(DynamicTree, FirstHitStopsAtTheFirstTrueAndAllHitsVisitsEveryLeaf) {
  cDynamicBVHCollision tree;
  for (u32 i = 0; i < 4; ++i) tree.insert(around(f32(i) * 0.25f), userOf(i));
  KxGeomSphere everywhere;
  everywhere.mSphere = {0, 0, 0, 10};
  Answering all{{true, true, true, true}};
  EXPECT_TRUE(tree.traverse(&everywhere, &all, &Answering::onLeaf, nullptr, true));
  EXPECT_EQ(all.calls, 1u);
  // Only leaf 2 answers true. With first-hit off the walk still visits all four leaves, and one
  // true answer is enough for a true result.
  Answering one{{false, false, true, false}};
  EXPECT_TRUE(tree.traverse(&everywhere, &one, &Answering::onLeaf, nullptr, false));
  EXPECT_EQ(one.calls, 4u);
  // Overlapping boxes alone are no hit: first-hit stops on a true answer from the callback, so
  // with none the walk runs to the end and returns false.
  Answering none{{false, false, false, false}};
  EXPECT_FALSE(tree.traverse(&everywhere, &none, &Answering::onLeaf, nullptr, true));
  EXPECT_EQ(none.calls, 4u);
}

TEST_F(DynamicTree, UnsupportedShapesEmptyTreesAndMissesCallNothing) {
  cDynamicBVHCollision tree;
  // Answers true, so a wrongly visited leaf would show in both the return value and the call
  // count.
  Answering a{{true}};
  KxGeomSphere sphere;
  sphere.mSphere = {0, 0, 0, 1};
  EXPECT_FALSE(tree.traverse(&sphere, &a, &Answering::onLeaf, nullptr));  // empty
  tree.insert(around(0), userOf(0));
  KxGeomPlane plane;
  KxGeomLineSweptSphere swept;
  KxGeomLine line;
  KxGeomSphere far;
  far.mSphere = {50, 0, 0, 1};
  for (const KxGeometry* shape : std::initializer_list<const KxGeometry*>{&plane, &swept, &line, &far}) {
    SCOPED_TRACE(shape->getType());
    EXPECT_FALSE(tree.traverse(shape, &a, &Answering::onLeaf, nullptr));
  }
  EXPECT_FALSE(tree.traverse(&sphere, &a, &Answering::onLeaf, nullptr, false, 7));  // no such slot
  EXPECT_FALSE(tree.traverse(&sphere, &a, &Answering::onLeaf, nullptr, false, -2));
  EXPECT_EQ(a.calls, 0u);
  // The same sphere and tree succeed on slot 6, which shows that the calls with 7 and -2 failed
  // because of the slot and not because of a miss.
  EXPECT_TRUE(tree.traverse(&sphere, &a, &Answering::onLeaf, nullptr, false, 6));
  EXPECT_EQ(a.calls, 1u);
}

// Each callback starts one further walk of the same tree on the same slot.
struct Nesting {
  const cDynamicBVHCollision* tree;
  const KxGeometry* shape;
  s32 slot;
  u32 levels = 0;   // deepest level that called back
  u32 refused = 0;  // walks that returned false
  // The argument pointer carries the nesting level as a plain integer and is never dereferenced.
  // The outer walk passes 1, its callback starts a walk with 2, that one a walk with 3, and the
  // attempt with 4 is refused, giving levels 3 and refused 1.
  bool onLeaf(const KxGeometry*, void*, void* argument) {
    const u32 level = u32(reinterpret_cast<uintptr_t>(argument));
    levels = std::max(levels, level);
    // Bounds the recursion even if a fourth walk were accepted; levels would then show 4 and the
    // test would fail.
    if (level < 4) {
      if (!tree->traverse(shape, this, &Nesting::onLeaf, reinterpret_cast<void*>(uintptr_t(level + 1)), true, slot))
        ++refused;
    }
    // True ends each first-hit walk at its first leaf. Otherwise both leaves would start nested
    // walks and refused would count more than one.
    return true;
  }
};

TEST_F(DynamicTree, WalksNestThreeDeepPerSlotAndAFourthIsRefused) {
  cDynamicBVHCollision tree;
  tree.insert(around(0), userOf(0));
  tree.insert(around(0.5f), userOf(1));
  KxGeomSphere s;
  s.mSphere = {0, 0, 0, 2};
  for (s32 slot : {0, 4, cDynamicBVHCollision::kCallerSlot}) {
    SCOPED_TRACE(slot);
    Nesting n{&tree, &s, slot};
    EXPECT_TRUE(tree.traverse(&s, &n, &Nesting::onLeaf, reinterpret_cast<void*>(uintptr_t(1)), true, slot));
    EXPECT_EQ(n.levels, 3u);
    EXPECT_EQ(n.refused, 1u);  // the fourth
    // Every walk, the refused one included, must leave the depth at zero. For the negative caller
    // slot the depth is read from the slot this thread maps to.
    EXPECT_EQ(cDynamicBVHCollision::getTraverseDepth(slot < 0 ? sCollision::getThreadSlot() : u32(slot)), 0u);
  }
}

TEST_F(DynamicTree, ARefusedStackGrowthEndsTheWalkWithWhatItFound) {
  cDynamicBVHCollision tree;
  for (u32 i = 0; i < 64; ++i) tree.insert(around(f32(i % 8), f32(i / 8)), userOf(i));
  KxGeomSphere s;
  s.mSphere = {4, 4, 0, 100};
  // Buffers stay with their slot between walks, so they are freed first to force the next walk to
  // allocate while the allocator refuses.
  cDynamicBVHCollision::freeTraverseStackBuffer();
  KxTestAllocator failing;
  failing.fail = true;
  KxAllocator* saved = gKxMemoryRoot->getCategoryAllocator(KX_CATEGORY_COLLISION);
  gKxMemoryRoot->setCategoryAllocator(KX_CATEGORY_COLLISION, &failing);
  Collector none;
  const bool first = tree.traverse(&s, &none, &Collector::onLeaf, nullptr, false, 5);  // no buffer at all
  // Put back before anything is checked. The failing allocator is a local object, and the memory
  // root must not still point to it when the test returns.
  gKxMemoryRoot->setCategoryAllocator(KX_CATEGORY_COLLISION, saved);
  EXPECT_FALSE(first);
  EXPECT_TRUE(none.found.empty());

  // A stack of two entries that cannot grow: the walk ends early.
  cDynamicBVHCollision small;
  // Walking a one-leaf tree gives slot 5 a small buffer, which the larger tree then finds too
  // short. All the walks here use slot 5 for that reason.
  small.insert(around(0), userOf(0));
  Collector warm;
  ASSERT_TRUE(small.traverse(&s, &warm, &Collector::onLeaf, nullptr, false, 5));
  gKxMemoryRoot->setCategoryAllocator(KX_CATEGORY_COLLISION, &failing);
  Collector some;
  tree.traverse(&s, &some, &Collector::onLeaf, nullptr, false, 5);
  gKxMemoryRoot->setCategoryAllocator(KX_CATEGORY_COLLISION, saved);
  EXPECT_LT(some.found.size(), 64u);
  EXPECT_EQ(cDynamicBVHCollision::getTraverseDepth(5), 0u);
  // With the real allocator back, the same slot grows its stack and finds all 64 leaves, so the
  // failed growth left nothing behind in it.
  Collector all;
  EXPECT_TRUE(tree.traverse(&s, &all, &Collector::onLeaf, nullptr, false, 5));
  EXPECT_EQ(all.found.size(), 64u);
}

// ---- randomised against the brute-force scan ----

TEST_F(DynamicTree, RandomUpdatesKeepTheTreeAndItsQueriesRight) {
  // A tree of n leaves has n - 1 branches, so 10000 leaves take 19999 nodes and a block of twice
  // the leaf count covers them all.
  constexpr u32 kLeaves = 10000;
  constexpr f32 kExtent = 100;
  for (u32 seed : {1u, 77u}) {
    SCOPED_TRACE(seed);
    kxtree::Random r(seed);
    cDynamicBVHCollision tree;
    // As the broad phase does: one block, which the COLLISION heap holds.
    ASSERT_TRUE(tree.reserveNode(2 * kLeaves));
    // The boxes and live flags mirror the tree for the brute-force scan, so every change below has
    // to be made in both.
    std::vector<KxAABB> boxes(kLeaves);
    std::vector<bool> live(kLeaves, true);
    std::vector<Node*> leaves(kLeaves);
    for (u32 i = 0; i < kLeaves; ++i) {
      boxes[i] = r.box(kExtent, 4);
      leaves[i] = tree.insert(boxes[i], userOf(i));
      ASSERT_NE(leaves[i], nullptr);
    }
    for (u32 round = 0; round < 100; ++round) {
      SCOPED_TRACE(round);
      for (u32 k = 0; k < kLeaves / 3; ++k) {
        const u32 i = r.index(kLeaves);
        // Picks can repeat and can hit a removed leaf. Its entry in leaves still holds the old
        // node pointer, which must not be used until an insert replaces it.
        if (!live[i]) continue;
        boxes[i] = r.box(kExtent, 4);
        tree.update(boxes[i], leaves[i], 2);
      }
      for (u32 k = 0; k < kLeaves / 10; ++k) {
        const u32 i = r.index(kLeaves);
        if (live[i]) {
          tree.remove(leaves[i]);
          live[i] = false;
        } else {
          boxes[i] = r.box(kExtent, 4);
          leaves[i] = tree.insert(boxes[i], userOf(i));
          ASSERT_NE(leaves[i], nullptr);
          live[i] = true;
        }
      }
      const u32 alive = u32(std::count(live.begin(), live.end(), true));
      ASSERT_EQ(kxtree::checkTree(tree), s64(alive));
      for (const auto& shape : kxtree::queryShapes(r, kExtent)) {
        SCOPED_TRACE(shape->getType());
        ASSERT_EQ(query(tree, *shape), kxtree::bruteForce(*shape, boxes, live));
      }
    }
  }
}

// ---- thread slots ----

TEST_F(DynamicTree, ThreadsWithoutAFrameworkIndexShareTheLockedSlot) {
  EXPECT_EQ(sCollision::getThreadSlot(), sCollision::kOtherThreadSlot);
  cDynamicBVHCollision tree;
  kxtree::Random r(5);
  std::vector<KxAABB> boxes(2000);
  // Stores each box and inserts it in one expression, so the scan and the tree work on the same
  // data.
  for (u32 i = 0; i < boxes.size(); ++i) tree.insert(boxes[i] = r.box(50, 5), userOf(i));
  const std::vector<bool> live(boxes.size(), true);
  const auto shapes = kxtree::queryShapes(r, 50);
  std::vector<std::vector<u32>> expected;
  for (const auto& s : shapes) expected.push_back(kxtree::bruteForce(*s, boxes, live));
  // One counter per thread. Each thread writes only its own element, so the counters need no lock,
  // and they are read only after the joins.
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (u32 t = 0; t < 4; ++t) {
    // The index is captured by value because the loop goes on changing it while threads run.
    // Everything else is shared by reference and only read, apart from the thread's own counter.
    threads.emplace_back([&, t] {
      EXPECT_EQ(sCollision::getThreadSlot(), sCollision::kOtherThreadSlot);
      for (u32 k = 0; k < 50; ++k)
        for (u32 q = 0; q < shapes.size(); ++q)
          if (query(tree, *shapes[q]) != expected[q]) ++wrong[t];
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, (std::vector<int>(4, 0)));
}

}  // namespace
