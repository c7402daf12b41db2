/*
 * Loads or builds a bounding-volume tree and walks it with a query shape, calling back for the
 * leaves that pass. File trees are checked once in read, so the walks follow child indices without
 * further tests. Run-time trees go through setLeafNum, then buildOnline, which builds or refits
 * over boxes the owner keeps alive. A walk passes the root box, picks a tree adapter and a child
 * test, then uses a stack from a shared pool, chosen by thread slot and nesting level. That pool
 * must exist before pooled walks can report anything.
 */
#include "engine/collision/cBVHCollision.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "engine/collision/sCollision.h"
#include "engine/core/KxStreamReader.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeometry.h"

KX_DEFINE_DTI(cBVHCollision, KxObject, 0);
KX_DEFINE_DTI_NAMED(cBVHCollision::cWorkBuildOnlineFast, "cBVHCollision::cWorkBuildOnlineFast", KxObject, 0);

namespace {

constexpr f32 kFloatMax = 3.4028235e38f;
// The bounds are inverted so that a union with any finite box gives that box back, which lets
// refit start from it without a first-child case.
constexpr KxAABB kEmptyBox{{kFloatMax, kFloatMax, kFloatMax}, {-kFloatMax, -kFloatMax, -kFloatMax}};
// Child indices are u16: no node past this can be reached.
constexpr u32 kMaxFileNodes = 0x10000;

// One level of a walk: the node and its children that passed and are still due.
struct TraverseEntry {
  u32 node;
  // Bit c stands for child c; a bit is cleared when its child is taken, so zero means the level is
  // finished.
  u32 due;
};

// 2 nesting levels times 7 slots give 14 stacks of kStackEntries each.
constexpr u32 kStackNum = cBVHCollision::kNestLevels * cBVHCollision::kThreadSlots;
// Written only by the collision system's construction and destruction.
std::atomic<TraverseEntry*> sStacks{nullptr};
// Per slot, touched only by the thread that holds the slot.
u32 sDepth[cBVHCollision::kThreadSlots];

KxAABB unionOf(const KxAABB& a, const KxAABB& b) {
  return {{std::fmin(a.minpos.x, b.minpos.x), std::fmin(a.minpos.y, b.minpos.y), std::fmin(a.minpos.z, b.minpos.z)},
          {std::fmax(a.maxpos.x, b.maxpos.x), std::fmax(a.maxpos.y, b.maxpos.y), std::fmax(a.maxpos.z, b.maxpos.z)}};
}

// ---- the child tests, all counting touching ----

struct BoxTest {
  const KxAABB& a;
  bool operator()(const KxAABB& b) const {
    // Boxes overlap unless some axis separates them. The comparisons are strict, so a box ending
    // at x = 5 touches one starting at x = 5.
    return !(a.minpos.x > b.maxpos.x || b.minpos.x > a.maxpos.x || a.minpos.y > b.maxpos.y ||
             b.minpos.y > a.maxpos.y || a.minpos.z > b.maxpos.z || b.minpos.z > a.maxpos.z);
  }
};
struct SegmentTest {
  const KxLineSegment& s;
  bool operator()(const KxAABB& b) const { return isHitSegmentAABB(b, s, nullptr); }
};
struct RayTest {
  const KxRay& r;
  bool operator()(const KxAABB& b) const { return isHitRayAABB(b, r, nullptr); }
};
struct RayYTest {
  const KxRayY& r;
  bool operator()(const KxAABB& b) const {
    if (!(r.x >= b.minpos.x && r.x <= b.maxpos.x && r.z >= b.minpos.z && r.z <= b.maxpos.z)) return false;
    // The ray runs one way from r.y, so only the far face in that direction matters. For a box
    // from y = 0 to 10, a start at -5 hits going up (-5 <= 10) and misses going down (-5 < 0).
    return r.dir >= 0 ? r.y <= b.maxpos.y : r.y >= b.minpos.y;
  }
};
// Kind 0 tests vertical rays through the shape's own box slot.
struct ShapeTest {
  const KxGeometry* g;
  bool operator()(const KxAABB& b) const { return g->isHit(b); }
};

// ---- the node kinds seen alike by the walks ----

// Kind 0: a leaf child is due without a box test; its own box decides.
template <class Test>
struct OnlineTree {
  const BvhOnlineNode* n;
  // Null when the owner gave no boxes; leaf then accepts every leaf it is asked about.
  const KxAABB* leafBox;
  const u16* leafNo;
  const KxGeometry* shape;
  Test test;
  static constexpr u32 kChildren = 2;
  u32 due(u32 i) const {
    const BvhOnlineNode& node = n[i];
    u32 mask = 0;
    for (u32 c = 0; c < 2; ++c) {
      if (node.flags & (kBvh2Leaf0 << c)) mask |= 1u << c;
      else if ((node.flags & (kBvh2Node0 << c)) && test(n[node.child[c]].box)) mask |= 1u << c;
    }
    return mask;
  }
  bool isLeaf(u32 i, u32 c) const { return n[i].flags & (kBvh2Leaf0 << c); }
  u32 child(u32 i, u32 c) const { return n[i].child[c]; }
  bool leaf(u32 i, u32 c, u32* number) const {
    // The box is looked up by the tree's own leaf index, while the callback receives the number
    // mapped through leafNo. The two must not be swapped if the table ever stops being the
    // identity.
    const u32 l = n[i].leaf[c];
    *number = leafNo ? leafNo[l] : l;
    return !leafBox || shape->isHit(leafBox[l]);
  }
};

template <class Test>
struct BinaryTree {
  const BvhNode2* n;
  Test test;
  static constexpr u32 kChildren = 2;
  u32 due(u32 i) const {
    const BvhNode2& node = n[i];
    u32 mask = 0;
    for (u32 c = 0; c < 2; ++c) {
      // The mask covers the node and leaf bits of child c: for c = 1 it is (1 | 4) << 1 = 10,
      // flags 2 and 8. A child with neither bit is an empty place whose box is not read.
      if (!(node.flags & ((kBvh2Node0 | kBvh2Leaf0) << c))) continue;
      const KxAABB box{{node.box[c][0][0], node.box[c][0][1], node.box[c][0][2]},
                       {node.box[c][1][0], node.box[c][1][1], node.box[c][1][2]}};
      if (test(box)) mask |= 1u << c;
    }
    return mask;
  }
  bool isLeaf(u32 i, u32 c) const { return n[i].flags & (kBvh2Leaf0 << c); }
  u32 child(u32 i, u32 c) const { return n[i].child[c]; }
  bool leaf(u32 i, u32 c, u32* number) const {
    *number = n[i].child[c];
    return true;
  }
};

template <class Test>
struct WideTree {
  const BvhNode4* n;
  Test test;
  static constexpr u32 kChildren = 4;
  u32 due(u32 i) const {
    const BvhNode4& node = n[i];
    u32 mask = 0;
    for (u32 c = 0; c < 4; ++c) {
      // Bit c marks a node and bit 4 + c a leaf, so 0x11 << c catches either; for c = 2 that is
      // 0x44.
      if (!(node.flags[0] & (0x11u << c))) continue;
      const KxAABB box{{node.minX[c], node.minY[c], node.minZ[c]}, {node.maxX[c], node.maxY[c], node.maxZ[c]}};
      if (test(box)) mask |= 1u << c;
    }
    return mask;
  }
  // Reads flags[c] where due reads flags[0]; both agree because validFlags4 accepts only nodes
  // with four equal bytes.
  bool isLeaf(u32 i, u32 c) const { return n[i].flags[c] & (0x10u << c); }
  u32 child(u32 i, u32 c) const { return n[i].child[c]; }
  bool leaf(u32 i, u32 c, u32* number) const {
    *number = n[i].child[c];
    return true;
  }
};

struct Report {
  void* context;
  cBVHCollision::Callback callback;
  void* user;
  bool oneHitEnd;
  s32 result = 0;
  // True when the walk is to end.
  bool leaf(u32 number) {
    const s32 r = callback(context, user, number, nullptr);
    // For callback results 1, 0, 4 the plain walk goes through all three and returns 5, while the
    // one-hit walk stops after the first and returns 1. A zero in one-hit mode lets the walk go
    // on.
    if (oneHitEnd) {
      result = r;
      return r != 0;
    }
    result |= r;
    return false;
  }
};

// Depth first in child order; one entry per level, so a tree of depth d
// needs d + 1 entries.
template <class Tree>
s32 walkStack(const Tree& tree, TraverseEntry* stack, Report& report) {
  u32 count = 0;
  // Node 0 is read unconditionally, so callers must not start a walk on a tree without nodes; walk
  // refuses a null node array.
  stack[count++] = {0, tree.due(0)};
  while (count) {
    TraverseEntry& top = stack[count - 1];
    if (!top.due) {
      --count;
      continue;
    }
    // The lowest set bit is the next child: a mask of 1010 takes child 1 and leaves 1000. It is
    // cleared before descending, so the parent resumes with the next child once the deeper level
    // is popped.
    const u32 c = u32(__builtin_ctz(top.due));
    top.due &= top.due - 1;
    const u32 node = top.node;
    if (tree.isLeaf(node, c)) {
      u32 number;
      if (tree.leaf(node, c, &number) && report.leaf(number)) break;
      continue;
    }
    // Read trees are checked for depth and run-time trees are balanced.
    if (count == cBVHCollision::kStackEntries) break;
    const u32 next = tree.child(node, c);
    stack[count++] = {next, tree.due(next)};
  }
  return report.result;
}

// The same walk without stacks; true when the walk is to end.
template <class Tree>
bool walkRecursive(const Tree& tree, u32 node, Report& report) {
  for (u32 due = tree.due(node); due; due &= due - 1) {
    const u32 c = u32(__builtin_ctz(due));
    if (tree.isLeaf(node, c)) {
      u32 number;
      if (tree.leaf(node, c, &number) && report.leaf(number)) return true;
    } else if (walkRecursive(tree, tree.child(node, c), report)) {
      return true;
    }
  }
  return false;
}

template <class Tree>
s32 runWalk(const Tree& tree, Report& report, s32 slot, bool recursionAllowed) {
  // Slots past the pool take the recursive walk, which touches neither the pool nor sDepth and
  // takes no lock. Only the four-wide tree asks for it; the other kinds return 0 for such slots.
  if (slot > s32(cBVHCollision::kThreadSlots) - 1 && recursionAllowed) {
    walkRecursive(tree, 0, report);
    return report.result;
  }
  if (slot < 0 || slot >= s32(cBVHCollision::kThreadSlots)) return 0;
  // The lock is taken before sDepth is read and held until the walk returns, so the depth and the
  // stack chosen from it stay with one holder of the slot.
  const sCollision::SlotLock lock{u32(slot)};
  TraverseEntry* stacks = sStacks.load(std::memory_order_acquire);
  if (!stacks) return 0;
  u32& depth = sDepth[slot];
  // A third nested walk would reach past the stacks.
  if (depth >= cBVHCollision::kNestLevels) return 0;
  // Stacks are grouped by nesting level, then slot: slot 3 at depth 1 starts at entry (1 * 7 + 3)
  // * 255 = 2550. A callback that starts a walk on the same slot thus leaves the outer stack
  // intact.
  TraverseEntry* stack = stacks + (depth * cBVHCollision::kThreadSlots + u32(slot)) * cBVHCollision::kStackEntries;
  ++depth;
  const s32 result = walkStack(tree, stack, report);
  --depth;
  return result;
}

bool validFlags2(u8 f) {
  if (f & ~0xFu) return false;
  // A child may be a node, a leaf or absent, but not both: 6 (leaf 0, node 1) passes, 5 (node 0
  // and leaf 0) fails.
  return !((f & kBvh2Node0) && (f & kBvh2Leaf0)) && !((f & kBvh2Node1) && (f & kBvh2Leaf1));
}

bool validFlags4(const u8* f) {
  if (f[1] != f[0] || f[2] != f[0] || f[3] != f[0]) return false;
  // Lining up the node bits with the leaf bits finds a child marked as both: 0x21 passes, 0x11
  // fails.
  return ((f[0] & 0x0F) & (f[0] >> 4)) == 0;
}

// Every node child above its node and below the count and met once, every
// leaf below the owner's count, the depth within the stacks.
template <class Node, class Flags, class IsNode, class IsLeaf>
bool checkNodes(const Node* nodes, u32 nodeNum, u32 children, u32 leafNum, Flags flagsOk, IsNode isNode,
                IsLeaf isLeaf) {
  std::vector<u8> depth(nodeNum, 0), met(nodeNum, 0);
  for (u32 i = 0; i < nodeNum; ++i) {
    const Node& n = nodes[i];
    if (!flagsOk(n)) return false;
    for (u32 c = 0; c < children; ++c) {
      const u32 index = n.child[c];
      if (isNode(n, c)) {
        // Requiring larger indices rules out cycles and makes node 0 unreachable as a child. It
        // also means a node's depth is final by the time the loop reaches it, so one forward pass
        // is enough.
        if (index <= i || index >= nodeNum || met[index]) return false;
        met[index] = 1;
        // Tested before the store, so the depth stays at 254 or less and fits the u8.
        if (depth[i] + 1u > kBvhMaxDepth) return false;
        depth[index] = u8(depth[i] + 1);
      } else if (isLeaf(n, c) && index >= leafNum) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

// ---- reading ----

bool cBVHCollision::read(KxStreamReader& reader, u32 leafNum, Cursor* cursor) {
  // The old tree goes first, so a failed read leaves an empty tree, not the previous one.
  clear();
  BvhcHeader h;
  if (!reader.readAll(&h, sizeof h)) return false;
  if (std::memcmp(h.magic, "BVHC", 4) != 0 || h.version != kBvhcVersion) return false;
  // Both bytes describe how this object holds its nodes, so the file's values are dropped;
  // external is set again below when a cursor supplied the memory.
  h.builtOnline = 0;
  h.external = 0;
  if (h.kind != 1 && h.kind != 2) {
    mHeader = h;
    return true;
  }
  if (h.nodeNum > kMaxFileNodes) return false;
  const u64 bytes = u64(h.nodeNum) * (h.kind == 1 ? sizeof(BvhNode4) : sizeof(BvhNode2));
  void* nodes = nullptr;
  u64 placedAt = 0;
  if (cursor) {
    // Nodes start on a 16-byte boundary in the block: a used count of 100 places them at 112.
    placedAt = (cursor->used + 15) & ~u64(15);
    // The start is compared with the size first because the subtraction is unsigned and would wrap
    // to a huge remainder otherwise.
    if (!cursor->block || placedAt > cursor->size || bytes > cursor->size - placedAt) return false;
    nodes = cursor->block + placedAt;
  } else if (bytes) {
    nodes = kxClassBlockAlloc(DTI, bytes);
    if (!nodes) return false;
  }
  bool ok = !bytes || reader.readAll(nodes, bytes);
  if (ok && h.kind == 2) {
    ok = checkNodes(
        static_cast<const BvhNode2*>(nodes), h.nodeNum, 2, leafNum, [](const BvhNode2& n) { return validFlags2(n.flags); },
        [](const BvhNode2& n, u32 c) { return (n.flags & (kBvh2Node0 << c)) != 0; },
        [](const BvhNode2& n, u32 c) { return (n.flags & (kBvh2Leaf0 << c)) != 0; });
  } else if (ok) {
    ok = checkNodes(
        static_cast<const BvhNode4*>(nodes), h.nodeNum, 4, leafNum, [](const BvhNode4& n) { return validFlags4(n.flags); },
        [](const BvhNode4& n, u32 c) { return (n.flags[0] & (1u << c)) != 0; },
        [](const BvhNode4& n, u32 c) { return (n.flags[0] & (0x10u << c)) != 0; });
  }
  if (!ok) {
    // Only memory allocated here is released; a cursor's block belongs to the caller, and its used
    // count has not moved yet.
    if (!cursor && nodes) kxClassBlockFree(DTI, nodes);
    return false;
  }
  if (cursor) {
    cursor->used = placedAt + bytes;
    h.external = 1;
  }
  mHeader = h;
  // With no nodes both pointers stay null, which is how walk recognises a tree with nothing to
  // visit.
  if (h.nodeNum) {
    if (h.kind == 1) mpNode4 = static_cast<BvhNode4*>(nodes);
    else mpNode2 = static_cast<BvhNode2*>(nodes);
  }
  return true;
}

// ---- the run-time tree ----

bool cBVHCollision::setLeafNum(u32 leafNum, bool makeWork) {
  if (leafNum > kBvhMaxLeafNum) return false;
  // A smaller count replaces the work object, which also forgets the leaf box pointer and the
  // built state; buildOnline must supply the boxes again.
  if (makeWork && (!mpWork || leafNum < mHeader.leafNum)) {
    delete mpWork;
    mpWork = new cWorkBuildOnlineFast;
    if (!mpWork) return false;
  }
  // An equal count is not enough on its own: after read the header can hold a count while no
  // number table exists yet.
  if (leafNum == mHeader.leafNum && (mpLeafNo || leafNum == 0)) return true;
  u16* table = nullptr;
  if (leafNum) {
    table = static_cast<u16*>(kxClassBlockAlloc(DTI, u64(leafNum) * sizeof(u16)));
    if (!table) return false;
    for (u32 i = 0; i < leafNum; ++i) table[i] = u16(i);
  }
  // The old table is released only once the new one is ready, so a failed allocation keeps the
  // former table and count.
  if (mpLeafNo) kxClassBlockFree(DTI, mpLeafNo);
  mpLeafNo = table;
  mHeader.leafNum = leafNum;
  // A tree over another count must be built again before it is refitted.
  if (mpWork) mpWork->mBuilt = false;
  return true;
}

bool cBVHCollision::buildOnline(const KxAABB& rootBox, const KxAABB* leafBox, bool rebuild) {
  if (!mpWork) return false;
  mHeader.kind = 0;
  mHeader.rootMin[0] = rootBox.minpos.x, mHeader.rootMin[1] = rootBox.minpos.y, mHeader.rootMin[2] = rootBox.minpos.z;
  mHeader.rootMax[0] = rootBox.maxpos.x, mHeader.rootMax[1] = rootBox.maxpos.y, mHeader.rootMax[2] = rootBox.maxpos.z;
  mHeader.rootMin[3] = mHeader.rootMax[3] = 0;
  // Only the pointer is kept. Refits and later walks read these boxes, so the array must outlive
  // them and hold leafNum entries.
  mpWork->mpLeafBox = leafBox;
  // Refitting keeps the node links and recomputes the boxes, which suits leaves that moved while
  // their count stayed the same.
  if (mpWork->mBuilt && !rebuild && mpOnlineNode) {
    refit();
    return true;
  }
  build();
  return mpWork->mBuilt;
}

void cBVHCollision::build() {
  const u32 leaves = mHeader.leafNum;
  u32 nodeNum = 1;
  // Each level halves the one below, rounding up, and one extra entry holds the root's copy. Five
  // leaves give levels of 3, 2 and 1, so 1 + 6 = 7 entries. Size 1 must end the loop by hand
  // because (1 + 1) / 2 is 1 again.
  for (u32 size = (leaves + 1) / 2; size; size = size == 1 ? 0 : (size + 1) / 2) nodeNum += size;
  // A pool of the same size is reused even for another leaf count: 5 and 6 leaves both need 7
  // entries.
  if (mpOnlineNode && mOnlineNodeNum != nodeNum) {
    kxClassBlockFree(DTI, mpOnlineNode);
    mpOnlineNode = nullptr;
  }
  if (!mpOnlineNode) {
    mpOnlineNode = static_cast<BvhOnlineNode*>(kxClassBlockAlloc(DTI, u64(nodeNum) * sizeof(BvhOnlineNode)));
    mpWork->mBuilt = false;
    if (!mpOnlineNode) {
      mOnlineNodeNum = 0;
      mHeader.builtOnline = 0;
      return;
    }
    mOnlineNodeNum = nodeNum;
  }
  // The pool replaces a four-wide array the tree owned.
  if (mpNode4 && !mHeader.external) kxClassBlockFree(DTI, mpNode4);
  mpNode4 = nullptr;
  if (mpNode2 && !mHeader.external) kxClassBlockFree(DTI, mpNode2);
  mpNode2 = nullptr;
  for (u32 i = 0; i < nodeNum; ++i) new (mpOnlineNode + i) BvhOnlineNode{kEmptyBox, {0, 0}, 0, {0, 0}};

  cWorkBuildOnlineFast& work = *mpWork;
  work.mLevelNum = 0;
  // Entry 0 is reserved for the root's copy. With five leaves the leaf level starts at 1, the next
  // at 4 and the top at 6.
  u32 next = 1;
  if (leaves) {
    u32 size = (leaves + 1) / 2;
    work.mLevelStart[work.mLevelNum++] = next;
    for (u32 j = 0; j < size; ++j) {
      BvhOnlineNode& n = mpOnlineNode[next + j];
      n.leaf[0] = u16(2 * j);
      n.flags = kBvh2Leaf0;
      // With an odd count the last node has a single leaf; its second flag stays clear, so walks
      // and refits skip that place.
      if (2 * j + 1 < leaves) {
        n.leaf[1] = u16(2 * j + 1);
        n.flags |= kBvh2Leaf1;
      }
    }
    u32 prev = next;
    next += size;
    while (size > 1) {
      const u32 up = (size + 1) / 2;
      work.mLevelStart[work.mLevelNum++] = next;
      for (u32 j = 0; j < up; ++j) {
        BvhOnlineNode& n = mpOnlineNode[next + j];
        n.child[0] = prev + 2 * j;
        n.flags = kBvh2Node0;
        if (2 * j + 1 < size) {
          n.child[1] = prev + 2 * j + 1;
          n.flags |= kBvh2Node1;
        }
      }
      prev = next;
      next += up;
      size = up;
    }
  }
  // One more start than there are levels closes the last level, so refit can take every level's
  // end from the following entry.
  work.mLevelStart[work.mLevelNum] = next;
  work.mNodeNum = next;
  work.mBuilt = true;
  mHeader.nodeNum = next;
  mHeader.builtOnline = 1;
  refit();
}

void cBVHCollision::refit() {
  cWorkBuildOnlineFast& work = *mpWork;
  const KxAABB rootBox{{mHeader.rootMin[0], mHeader.rootMin[1], mHeader.rootMin[2]},
                       {mHeader.rootMax[0], mHeader.rootMax[1], mHeader.rootMax[2]}};
  // Levels were laid out from the leaves upward, so going through them in order finishes the child
  // boxes before a parent unites them.
  for (u32 level = 0; level < work.mLevelNum; ++level) {
    for (u32 i = work.mLevelStart[level]; i < work.mLevelStart[level + 1]; ++i) {
      BvhOnlineNode& n = mpOnlineNode[i];
      KxAABB box = kEmptyBox;
      for (u32 c = 0; c < 2; ++c) {
        if (n.flags & (kBvh2Node0 << c)) box = unionOf(box, mpOnlineNode[n.child[c]].box);
        // Without the owner's boxes every leaf is reported, so its node stands for the root.
        else if (n.flags & (kBvh2Leaf0 << c)) box = work.mpLeafBox ? unionOf(box, work.mpLeafBox[n.leaf[c]]) : rootBox;
      }
      n.box = box;
    }
  }
  const u32 top = work.mNodeNum - 1;
  // The top node is the last one built, but walks begin at index 0. The copy is needed after every
  // refit, or walks would use the old root box. With no leaves top is 0 and the root becomes an
  // empty node.
  if (top > 0) mpOnlineNode[0] = mpOnlineNode[top];
  else mpOnlineNode[0] = BvhOnlineNode{kEmptyBox, {0, 0}, 0, {0, 0}};
}

// ---- walks ----

s32 cBVHCollision::traverse(const KxGeometry* shape, void* context, Callback callback, void* user, s32 slot) const {
  return walk(shape, context, callback, user, false, slot);
}

s32 cBVHCollision::traverseOneHitEnd(const KxGeometry* shape, void* context, Callback callback, void* user,
                                     s32 slot) const {
  return walk(shape, context, callback, user, true, slot);
}

s32 cBVHCollision::walk(const KxGeometry* shape, void* context, Callback callback, void* user, bool oneHitEnd,
                        s32 slot) const {
  if (!shape || !callback) return 0;
  const u32 type = shape->getType();
  const u32 kind = mHeader.kind;
  // Segments and boxes work on every kind, vertical rays on kinds 0 and 1, and general rays on
  // kind 1 only. The default cases below rely on this filter when they cast the shape.
  const bool supported = type == KX_GEOM_LINE_SEGMENT || type == KX_GEOM_AABB ||
                         (type == KX_GEOM_RAY_Y && kind != 2) || (type == KX_GEOM_RAY && kind == 1);
  if (!supported) return 0;
  if (kind == 0 ? !(mpOnlineNode && mHeader.builtOnline) : kind == 1 ? !mpNode4 : kind == 2 ? !mpNode2 : true)
    return 0;
  const KxAABB rootBox{{mHeader.rootMin[0], mHeader.rootMin[1], mHeader.rootMin[2]},
                       {mHeader.rootMax[0], mHeader.rootMax[1], mHeader.rootMax[2]}};
  if (!shape->isHit(rootBox)) return 0;
  // Replaced before runWalk, which would turn the negative marker away as an invalid slot.
  if (slot == kCallerSlot) slot = s32(sCollision::getThreadSlot());
  Report report{context, callback, user, oneHitEnd};
  const KxAABB* leafBox = mpWork ? mpWork->mpLeafBox : nullptr;
  switch (kind) {
    case 0:
      switch (type) {
        case KX_GEOM_AABB:
          return runWalk(OnlineTree<BoxTest>{mpOnlineNode, leafBox, mpLeafNo, shape,
                                             {static_cast<const KxGeomAABB*>(shape)->mAABB}},
                         report, slot, false);
        case KX_GEOM_LINE_SEGMENT:
          return runWalk(OnlineTree<SegmentTest>{mpOnlineNode, leafBox, mpLeafNo, shape,
                                                 {static_cast<const KxGeomLineSegment*>(shape)->mLineSegment}},
                         report, slot, false);
        default:
          // Only a vertical ray can arrive here, since the filter above lets no other remaining
          // type through for kind 0.
          return runWalk(OnlineTree<ShapeTest>{mpOnlineNode, leafBox, mpLeafNo, shape, {shape}}, report, slot, false);
      }
    case 1:
      switch (type) {
        case KX_GEOM_AABB:
          return runWalk(WideTree<BoxTest>{mpNode4, {static_cast<const KxGeomAABB*>(shape)->mAABB}}, report, slot,
                         true);
        case KX_GEOM_LINE_SEGMENT:
          return runWalk(WideTree<SegmentTest>{mpNode4, {static_cast<const KxGeomLineSegment*>(shape)->mLineSegment}},
                         report, slot, true);
        case KX_GEOM_RAY:
          return runWalk(WideTree<RayTest>{mpNode4, {static_cast<const KxGeomRay*>(shape)->mRay}}, report, slot, true);
        default:
          return runWalk(WideTree<RayYTest>{mpNode4, {static_cast<const KxGeomRayY*>(shape)->mRayY}}, report, slot,
                         true);
      }
    default:
      if (type == KX_GEOM_AABB)
        return runWalk(BinaryTree<BoxTest>{mpNode2, {static_cast<const KxGeomAABB*>(shape)->mAABB}}, report, slot,
                       false);
      return runWalk(BinaryTree<SegmentTest>{mpNode2, {static_cast<const KxGeomLineSegment*>(shape)->mLineSegment}},
                     report, slot, false);
  }
}

// ---- life ----

void cBVHCollision::freeNodes() {
  // An external array lies inside a block supplied through the cursor, so its pointer is dropped
  // without a free.
  if (!mHeader.external) {
    if (mpNode2) kxClassBlockFree(DTI, mpNode2);
    if (mpNode4) kxClassBlockFree(DTI, mpNode4);
  }
  mpNode2 = nullptr;
  mpNode4 = nullptr;
  if (mpOnlineNode) kxClassBlockFree(DTI, mpOnlineNode);
  mpOnlineNode = nullptr;
  mOnlineNodeNum = 0;
}

void cBVHCollision::clear() {
  // Must come before the header is reset, because freeNodes needs the external flag to know
  // whether the node array is owned.
  freeNodes();
  if (mpLeafNo) kxClassBlockFree(DTI, mpLeafNo);
  mpLeafNo = nullptr;
  delete mpWork;
  mpWork = nullptr;
  mHeader = BvhcHeader{};
}

void cBVHCollision::initTraverseStack() {
  // A repeated call keeps the pool already in place.
  if (sStacks.load(std::memory_order_acquire)) return;
  for (u32& d : sDepth) d = 0;
  auto* stacks = static_cast<TraverseEntry*>(
      kxClassBlockAlloc(sCollision::DTI, u64(kStackNum) * kStackEntries * sizeof(TraverseEntry)));
  if (!stacks) return;  // walks then find nothing
  // Published last with release order, so a walk that sees the pointer through its acquire load
  // also sees the zeroed depths.
  sStacks.store(stacks, std::memory_order_release);
}

void cBVHCollision::termTraverseStack() {
  // The exchange leaves null behind, so a second call frees nothing and later pooled walks return
  // 0. A walk already under way still uses the old memory, so none may be running.
  TraverseEntry* stacks = sStacks.exchange(nullptr, std::memory_order_acq_rel);
  if (stacks) kxClassBlockFree(sCollision::DTI, stacks);
}

bool cBVHCollision::hasTraverseStack() { return sStacks.load(std::memory_order_acquire) != nullptr; }

u32 cBVHCollision::getTraverseDepth(u32 slot) { return slot < kThreadSlots ? sDepth[slot] : 0; }
