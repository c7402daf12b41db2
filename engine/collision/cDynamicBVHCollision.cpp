/*
 * Keeps a binary tree of boxes over opaque user objects and answers shape queries by walking it.
 * Insertion descends to a nearby leaf and puts a branch above the pair, removal replaces the
 * parent with the sibling, and both refit the boxes above, because a query skips a whole subtree
 * when its box is missed. Nodes are taken from a reserved block first, then from the spare array,
 * then from the heap. Queries borrow their stacks from one table shared by all trees, so
 * initTraverseStack has to succeed before traverse can report a hit.
 */
#include "engine/collision/cDynamicBVHCollision.h"

#include <atomic>
#include <cmath>
#include <vector>

#include "engine/collision/sCollision.h"
#include "engine/core/KxPropertyList.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomOverlap.h"
#include "engine/geometry/KxGeometry.h"

// The registry records KxObject as the parent of both.
KX_DEFINE_DTI(cDynamicBVHCollision, KxObject, 0);
KX_DEFINE_DTI_NAMED(cDynamicBVHCollision::Node, "cDynamicBVHCollision::Node", KxObject, 0);

namespace {

using Node = cDynamicBVHCollision::Node;
using TraverseStack = cDynamicBVHCollision::TraverseStack;

constexpr u32 kTableSize = cDynamicBVHCollision::kNestLevels * cDynamicBVHCollision::kThreadSlots;

// Written only by the collision system's construction, destruction and
// reset, which no query overlaps; read by the querying threads.
std::atomic<TraverseStack*> sTable{nullptr};
// Per slot, touched only by the thread that holds the slot.
u32 sDepth[cDynamicBVHCollision::kThreadSlots];

KxAABB boxOf(const KxAABB& box) {
  // The fourth components are kept 0.
  return {{box.minpos.x, box.minpos.y, box.minpos.z}, {box.maxpos.x, box.maxpos.y, box.maxpos.z}};
}

// When one operand is NaN, fmin and fmax return the other, so a single bad coordinate does not
// spread into the boxes above.
KxAABB unionOf(const KxAABB& a, const KxAABB& b) {
  return {{std::fmin(a.minpos.x, b.minpos.x), std::fmin(a.minpos.y, b.minpos.y), std::fmin(a.minpos.z, b.minpos.z)},
          {std::fmax(a.maxpos.x, b.maxpos.x), std::fmax(a.maxpos.y, b.maxpos.y), std::fmax(a.maxpos.z, b.maxpos.z)}};
}

// An exact comparison without tolerance. NaN never equals itself, so a box holding one always
// counts as changed.
bool sameBox(const KxAABB& a, const KxAABB& b) {
  return a.minpos.x == b.minpos.x && a.minpos.y == b.minpos.y && a.minpos.z == b.minpos.z &&
         a.maxpos.x == b.maxpos.x && a.maxpos.y == b.maxpos.y && a.maxpos.z == b.maxpos.z;
}

bool encloses(const KxAABB& outer, const KxAABB& inner) {
  return outer.minpos.x <= inner.minpos.x && outer.minpos.y <= inner.minpos.y && outer.minpos.z <= inner.minpos.z &&
         outer.maxpos.x >= inner.maxpos.x && outer.maxpos.y >= inner.maxpos.y && outer.maxpos.z >= inner.maxpos.z;
}

// Only for a branch: child 0 of a leaf is the user object, not a node.
KxAABB childUnion(const Node* n) { return unionOf(n->getChild(0)->mAABB, n->getChild(1)->mAABB); }

// The node box tests of the queries; all count touching as overlapping.
struct SegmentTest {
  const KxLineSegment& s;
  bool operator()(const KxAABB& b) const { return isHitSegmentAABB(b, s, nullptr); }
};
struct RayTest {
  const KxRay& r;
  bool operator()(const KxAABB& b) const { return isHitRayAABB(b, r, nullptr); }
};
struct SphereTest {
  const KxSphere& s;
  bool operator()(const KxAABB& b) const { return isHitSphereAABB(b, s); }
};
struct CapsuleTest {
  const KxCapsule& c;
  bool operator()(const KxAABB& b) const { return isHitCapsuleAABB(c, b); }
};
struct BoxTest {
  const KxAABB& a;
  bool operator()(const KxAABB& b) const {
    // Looks for a separating axis with strict comparisons: 0 to 1 against 1 to 2 is not separated
    // and counts as a hit.
    return !(a.minpos.x > b.maxpos.x || b.minpos.x > a.maxpos.x || a.minpos.y > b.maxpos.y ||
             b.minpos.y > a.maxpos.y || a.minpos.z > b.maxpos.z || b.minpos.z > a.maxpos.z);
  }
};
struct OBBTest {
  const KxOBB& o;
  bool operator()(const KxAABB& b) const { return isHitOBBAABB(o, b); }
};
struct RayYTest {
  const KxRayY& r;
  bool operator()(const KxAABB& b) const {
    // The ray is vertical, so x and z must lie within the box before the height matters.
    if (!(r.x >= b.minpos.x && r.x <= b.maxpos.x && r.z >= b.minpos.z && r.z <= b.maxpos.z)) return false;
    // From y = 5, a box spanning 0 to 4 is missed going up (5 <= 4 fails) and hit going down (5 >=
    // 0). A dir of 0 counts as up.
    return r.dir >= 0 ? r.y <= b.maxpos.y : r.y >= b.minpos.y;
  }
};

// Depth-first walk shared by all shape tests. A callback may start another query on the same slot:
// the depth counter gives that walk a stack of its own, so the outer walk's pending nodes survive.
template <class Test>
bool walk(Node* root, const Test& test, const KxGeometry* shape, void* context, cDynamicBVHCollision::Callback callback,
          void* argument, bool firstHit, s32 slotArg) {
  // Nodes are pushed only after their box has passed, so the root is tested here. A miss returns
  // before any slot or stack is touched.
  if (!test(root->mAABB)) return false;
  const s32 slot = slotArg == cDynamicBVHCollision::kCallerSlot ? s32(sCollision::getThreadSlot()) : slotArg;
  if (slot < 0 || slot >= s32(cDynamicBVHCollision::kThreadSlots)) return false;
  const sCollision::SlotLock lock{u32(slot)};
  TraverseStack* table = sTable.load(std::memory_order_acquire);
  if (!table) return false;
  u32& depth = sDepth[slot];
  // A fourth nested walk would reach past the table.
  if (depth >= cDynamicBVHCollision::kNestLevels) return false;
  // Stacks are laid out level by level: with 7 slots, depth 1 in slot 2 uses entry 1 * 7 + 2 = 9.
  TraverseStack& stack = table[depth * cDynamicBVHCollision::kThreadSlots + u32(slot)];
  ++depth;
  // Only the count is reset; the buffer grown by earlier walks is used again.
  stack.mCount = 0;
  bool result = false;
  if (stack.push(root)) {
    while (stack.mCount) {
      Node* n = stack.mpBuffer[--stack.mCount];
      if (n->isLeaf()) {
        if (callback(context, shape, n->getUserObject(), argument)) {
          result = true;
          if (firstHit) break;
        }
        continue;
      }
      // A refused growth ends the walk with what it found so far.
      Node* c0 = n->getChild(0);
      if (test(c0->mAABB) && !stack.push(c0)) break;
      // Child 1 ends up on top of the stack, so its subtree is walked before that of child 0.
      Node* c1 = n->getChild(1);
      if (test(c1->mAABB) && !stack.push(c1)) break;
    }
  }
  stack.mCount = 0;
  --depth;
  return result;
}

}  // namespace

// ---- Node ----

Node::~Node() {
  // A leaf's child 0 is the user object, which the tree does not own.
  if (isLeaf()) return;
  std::vector<Node*> work{getChild(1), getChild(0)};
  mpChild[0] = mpChild[1] = nullptr;
  while (!work.empty()) {
    Node* n = work.back();
    work.pop_back();
    if (!n->isLeaf()) {
      work.push_back(n->getChild(1));
      work.push_back(n->getChild(0));
      // With its links cut the node looks like a leaf, so its own destructor returns at once and
      // does not free the children queued here.
      n->mpChild[0] = n->mpChild[1] = nullptr;
    }
    delete n;
  }
}

void Node::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASSREF>("mpParent", this, &mpParent);
  list->addArrayAccessor<KX_PROP_CLASSREF>("mpChild", this, &Node::getChildEntry, &Node::getChildCount, nullptr,
                                           nullptr);
  list->addField<KX_PROP_AABB>("mAABB", this, &mAABB);
}

// ---- TraverseStack ----

void TraverseStack::release() {
  if (mpBuffer) kxClassBlockFree(cDynamicBVHCollision::DTI, mpBuffer);
  mpBuffer = nullptr;
  mCount = 0;
  mCapacity = 0;
}

bool TraverseStack::grow() {
  // Capacity runs 0, 2, 6, 14, 30 and so on, computed in 64 bits so that the limit check sees the
  // true value.
  const u64 capacity = mCapacity == 0 ? 2 : u64(mCapacity) * 2 + 2;
  if (capacity > 0xffffffffu) return false;
  auto* buffer = static_cast<Node**>(kxClassBlockAlloc(cDynamicBVHCollision::DTI, capacity * sizeof(Node*)));
  // The old buffer is still in place here, so a refused growth leaves the stack and its nodes
  // intact.
  if (!buffer) return false;
  for (u32 i = 0; i < mCount; ++i) buffer[i] = mpBuffer[i];
  if (mpBuffer) kxClassBlockFree(cDynamicBVHCollision::DTI, mpBuffer);
  mpBuffer = buffer;
  mCapacity = u32(capacity);
  return true;
}

// ---- the tree ----

cDynamicBVHCollision::cDynamicBVHCollision() { mNoUseNodeArray.setElementBase(&Node::DTI); }

cDynamicBVHCollision::~cDynamicBVHCollision() {
  // The tree goes before the block, because walking it reads reserved nodes that may still be
  // linked in.
  releaseNodes();
  // Turned on only now, so that the array's own destructor deletes the spare nodes.
  mNoUseNodeArray.setAutoDelete(true);
  freeReservedBlock();
  // The spare nodes go with the array.
}

void cDynamicBVHCollision::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_CLASSREF>("mpRoot", this, &mpRoot, KX_PROP_NO_SAVE);
  list->addField<KX_PROP_U32>("mLeafNum", this, &mLeafNum, KX_PROP_NO_TABLE);
  list->addField<KX_PROP_S32>("mUpdateBackNum", this, &mUpdateBackNum);
  list->addField<KX_PROP_CLASS>("mNoUseNodeArray", this, &mNoUseNodeArray, KX_PROP_NO_SAVE);
  // Read-only views: the pool's counters index its stack, so data must not set them.
  list->addAccessor<KX_PROP_U32>("mReservedNodeNoUseNum", this, &cDynamicBVHCollision::getReservedNodeNoUseNum,
                                 nullptr, KX_PROP_NO_TABLE);
  list->addAccessor<KX_PROP_U32>("mReservedNodeNoUseMax", this, &cDynamicBVHCollision::getReservedNodeNoUseMax,
                                 nullptr, KX_PROP_NO_SAVE);
}

// ---- the pool ----

Node* cDynamicBVHCollision::allocNode() {
  // Reserved nodes are used up before spares and the heap. A reused node still carries its old
  // box, which the caller has to overwrite.
  if (mReservedNodeNoUseNum > 0) return mpReservedNodeNoUseStack[--mReservedNodeNoUseNum];
  if (const u32 n = mNoUseNodeArray.length()) {
    Node* node = static_cast<Node*>(mNoUseNodeArray.get(n - 1));
    mNoUseNodeArray.resize(n - 1);
    if (node) return node;
  }
  return new Node;
}

void cDynamicBVHCollision::freeNode(Node* node) {
  if (!node) return;
  node->mpParent = nullptr;
  // The links are cleared first, since deleting a node that still looks like a branch would free
  // its subtree too.
  node->mpChild[0] = node->mpChild[1] = nullptr;
  if (isReserved(node)) {
    // A reserved node is part of one block and cannot be deleted alone, so it goes back on the
    // block's free stack.
    if (mReservedNodeNoUseNum < mReservedNodeNoUseMax) mpReservedNodeNoUseStack[mReservedNodeNoUseNum++] = node;
    return;
  }
  if (!mNoUseNodeArray.push(node)) delete node;
}

bool cDynamicBVHCollision::reserveNode(u32 count) {
  // Equal counters mean that no reserved node is in use. Otherwise freeing the block would leave
  // the tree pointing into released memory.
  if (mReservedNodeNoUseNum != mReservedNodeNoUseMax) return false;
  // Every node of an earlier block is free here: it goes too.
  freeReservedBlock();
  if (count == 0) return true;
  const u64 bytes = u64(count) * sizeof(Node);
  auto* block = static_cast<Node*>(kxClassBlockAlloc(Node::DTI, bytes));
  auto* stack = static_cast<Node**>(kxClassBlockAlloc(cDynamicBVHCollision::DTI, u64(count) * sizeof(Node*)));
  if (!block || !stack) {
    kxClassBlockFree(Node::DTI, block);
    kxClassBlockFree(cDynamicBVHCollision::DTI, stack);
    return false;
  }
  // The stack is filled in ascending order and popped from its end, so with a count of 4 the first
  // node handed out is block + 3.
  for (u32 i = 0; i < count; ++i) {
    new (block + i) Node;
    stack[i] = block + i;
  }
  mpReservedNodeBlock = block;
  mpReservedNodeNoUseStack = stack;
  mReservedNodeNoUseNum = mReservedNodeNoUseMax = count;
  return true;
}

void cDynamicBVHCollision::freeReservedBlock() {
  if (mpReservedNodeBlock) {
    for (u32 i = mReservedNodeNoUseMax; i-- > 0;) {
      Node& n = mpReservedNodeBlock[i];
      n.mpChild[0] = n.mpChild[1] = nullptr;  // its subtree is not the block's to free
      // The nodes were constructed in place, so each is destroyed by hand and the memory is
      // released once as a whole.
      n.~Node();
    }
    kxClassBlockFree(Node::DTI, mpReservedNodeBlock);
  }
  kxClassBlockFree(cDynamicBVHCollision::DTI, mpReservedNodeNoUseStack);
  mpReservedNodeBlock = nullptr;
  mpReservedNodeNoUseStack = nullptr;
  mReservedNodeNoUseNum = mReservedNodeNoUseMax = 0;
}

void cDynamicBVHCollision::releaseNodes() {
  if (!mpRoot) return;
  // No reserved node is in use, so the whole tree is on the heap and the root's destructor can
  // free it.
  if (mReservedNodeNoUseNum == mReservedNodeNoUseMax) {
    delete mpRoot;
  } else {
    // Reserved nodes stay where they are and unused until the tree goes.
    std::vector<Node*> work{mpRoot};
    while (!work.empty()) {
      Node* n = work.back();
      work.pop_back();
      // Children are queued before the links are cut, as the node itself may be deleted at the end
      // of this step.
      if (!n->isLeaf()) {
        work.push_back(n->getChild(1));
        work.push_back(n->getChild(0));
      }
      n->mpParent = nullptr;
      n->mpChild[0] = n->mpChild[1] = nullptr;
      if (!isReserved(n)) delete n;
    }
  }
  mpRoot = nullptr;
}

// Unlike removeAll, this deletes the tree's heap nodes and the spares instead of keeping them for
// reuse.
void cDynamicBVHCollision::clear() {
  releaseNodes();
  deleteNoUseNodes();
  mLeafNum = 0;
}

void cDynamicBVHCollision::deleteNoUseNodes() { mNoUseNodeArray.deleteAll(true); }

void cDynamicBVHCollision::removeAll() {
  if (mpRoot) {
    // Pre-order; freed backwards, so children go before their branch.
    std::vector<Node*> order;
    std::vector<Node*> work{mpRoot};
    while (!work.empty()) {
      Node* n = work.back();
      work.pop_back();
      order.push_back(n);
      if (!n->isLeaf()) {
        work.push_back(n->getChild(1));
        work.push_back(n->getChild(0));
      }
    }
    // The list is complete before the first freeNode, which wipes the links that the walk above
    // follows.
    for (size_t i = order.size(); i-- > 0;) freeNode(order[i]);
  }
  mpRoot = nullptr;
  mLeafNum = 0;
}

// ---- leaves ----

Node* cDynamicBVHCollision::createLeaf(const KxAABB& box, void* userObject) {
  Node* leaf = allocNode();
  if (!leaf) return nullptr;
  leaf->mAABB = boxOf(box);
  leaf->mpChild[0] = userObject;
  // The null in child 1 is what marks a leaf, so a null user object is still a valid leaf. The
  // leaf is neither linked nor counted until insertLeaf.
  leaf->mpChild[1] = nullptr;
  leaf->mpParent = nullptr;
  return leaf;
}

Node* cDynamicBVHCollision::insert(const KxAABB& box, void* userObject) {
  Node* leaf = createLeaf(box, userObject);
  if (!leaf) return nullptr;
  // A branch is needed unless the tree is empty; a refused one refuses the leaf.
  if (mpRoot && mReservedNodeNoUseNum == 0 && mNoUseNodeArray.length() == 0) {
    // Checked after the leaf was made, since the leaf may have taken the last pooled node. The new
    // node goes through freeNode to the spares, where insertLeaf finds it for its branch.
    Node* branch = new Node;
    if (!branch) {
      freeNode(leaf);
      return nullptr;
    }
    freeNode(branch);
  }
  insertLeaf(mpRoot, leaf);
  return leaf;
}

// The descent begins at start, or at the root when start is null, and runs down to a leaf. That
// leaf and the new one become the two children of a new branch in the old leaf's place.
void cDynamicBVHCollision::insertLeaf(Node* start, Node* leaf) {
  if (!leaf) return;
  ++mLeafNum;
  if (!mpRoot) {
    mpRoot = leaf;
    leaf->mpParent = nullptr;
    return;
  }
  Node* sibling = start ? start : mpRoot;
  const KxAABB& b = leaf->mAABB;
  // Minimum plus maximum is twice the centre; costs are only compared with each other, so halving
  // is not needed. In x alone, a leaf at 0 to 2 (sum 2) costs 8 against a child at 4 to 6 (sum 10)
  // and 2 against one at 1 to 3 (sum 4), so it follows the second.
  const f32 sx = b.minpos.x + b.maxpos.x, sy = b.minpos.y + b.maxpos.y, sz = b.minpos.z + b.maxpos.z;
  auto cost = [&](const Node* n) {
    const KxAABB& c = n->mAABB;
    return std::fabs(sx - (c.minpos.x + c.maxpos.x)) + std::fabs(sy - (c.minpos.y + c.maxpos.y)) +
           std::fabs(sz - (c.minpos.z + c.maxpos.z));
  };
  while (!sibling->isLeaf()) {
    Node* c0 = sibling->getChild(0);
    Node* c1 = sibling->getChild(1);
    // Ties and unordered costs go to child 0.
    sibling = cost(c0) > cost(c1) ? c1 : c0;
  }
  Node* parent = sibling->mpParent;
  Node* branch = allocNode();
  if (!branch) {
    // Only a fresh insert can meet this; insert checked for it beforehand.
    --mLeafNum;
    return;
  }
  branch->mpParent = parent;
  branch->mpChild[0] = sibling;
  branch->mpChild[1] = leaf;
  branch->mAABB = unionOf(sibling->mAABB, b);
  sibling->mpParent = branch;
  leaf->mpParent = branch;
  if (parent) {
    parent->mpChild[parent->mpChild[0] == sibling ? 0 : 1] = branch;
    // The branch's own box is already exact, so refitting starts one level higher.
    refitFrom(parent);
  } else {
    mpRoot = branch;
  }
}

void cDynamicBVHCollision::refitFrom(Node* node) {
  for (Node* n = node; n; n = n->mpParent) {
    const KxAABB box = childUnion(n);
    // A box depends only on its two children, so once one is unchanged nothing above it can
    // change. This holds for shrinking as well as growing boxes.
    if (sameBox(box, n->mAABB)) return;
    n->mAABB = box;
  }
}

// With free false the node survives, unlinked, with its box and user object, ready for insertLeaf.
void cDynamicBVHCollision::removeLeaf(Node* leaf, bool free) {
  if (!leaf || (leaf != mpRoot && !leaf->mpParent)) return;  // not in this tree
  --mLeafNum;
  if (leaf == mpRoot) {
    mpRoot = nullptr;
    if (free) freeNode(leaf);
    else leaf->mpParent = nullptr;
    return;
  }
  Node* parent = leaf->mpParent;
  Node* grand = parent->mpParent;
  Node* sibling = parent->getChild(parent->mpChild[0] == leaf ? 1 : 0);
  if (grand) {
    // A branch always has two children, so the parent goes along with the leaf: grand{parent{leaf,
    // s}, u} becomes grand{s, u}.
    grand->mpChild[grand->mpChild[0] == parent ? 0 : 1] = sibling;
    sibling->mpParent = grand;
    freeNode(parent);
    // Starts above the parent, which has already been given back to the pool.
    refitFrom(grand);
  } else {
    mpRoot = sibling;
    sibling->mpParent = nullptr;
    freeNode(parent);
  }
  if (free) freeNode(leaf);
  else leaf->mpParent = nullptr;
}

void cDynamicBVHCollision::update(const KxAABB& box, Node* leaf, u32 mode) {
  // An unchanged box returns here whatever the mode, so even mode 2 does not reinsert the leaf.
  if (!leaf || sameBox(box, leaf->mAABB)) return;
  leaf->mAABB = boxOf(box);
  if (leaf != mpRoot && !leaf->mpParent) return;  // removed: it keeps the box for a later insert
  if (leaf == mpRoot) {
    if (mode == 2) {
      removeLeaf(leaf, false);
      insertLeaf(mpRoot, leaf);
    }
    return;
  }
  switch (mode) {
    // The tree keeps its shape and only the boxes above are recomputed, so a leaf that moves far
    // can leave large, overlapping branches.
    case 0: refitFrom(leaf->mpParent); return;
    case 1: {
      Node* ancestor = leaf->mpParent;
      while (ancestor && !encloses(ancestor->mAABB, childUnion(ancestor))) ancestor = ancestor->mpParent;
      // The parent's box still covers both children, so the tree stays correct. With a parent at 0
      // to 10 and a sibling at 8 to 10, a leaf moved to 3 to 5 needs only 3 to 10; the box is left
      // larger than necessary, which costs extra visits but misses no leaf.
      if (ancestor == leaf->mpParent) return;
      // The removal frees only the leaf's parent, never the ancestor found.
      removeLeaf(leaf, false);
      // mpRoot is read after the removal, which may have put the sibling there.
      insertLeaf(ancestor ? ancestor : mpRoot, leaf);
      return;
    }
    case 2:
      // The removal gives a node back to the pool, which the reinsertion takes.
      removeLeaf(leaf, false);
      insertLeaf(mpRoot, leaf);
      return;
    default: return;
  }
}

// ---- queries ----

bool cDynamicBVHCollision::traverse(const KxGeometry* shape, void* context, Callback callback, void* argument,
                                    bool firstHit, s32 slot) const {
  if (!shape || !callback || !mpRoot) return false;
  // The type decides the cast, so getType has to match the object's real class. The cases differ
  // only in the box test handed to walk.
  switch (shape->getType()) {
    case KX_GEOM_LINE_SEGMENT:
      return walk(mpRoot, SegmentTest{static_cast<const KxGeomLineSegment*>(shape)->mLineSegment}, shape, context,
                  callback, argument, firstHit, slot);
    case KX_GEOM_RAY:
      return walk(mpRoot, RayTest{static_cast<const KxGeomRay*>(shape)->mRay}, shape, context, callback, argument,
                  firstHit, slot);
    case KX_GEOM_SPHERE:
      return walk(mpRoot, SphereTest{static_cast<const KxGeomSphere*>(shape)->mSphere}, shape, context, callback,
                  argument, firstHit, slot);
    case KX_GEOM_CAPSULE:
      return walk(mpRoot, CapsuleTest{static_cast<const KxGeomCapsule*>(shape)->mCapsule}, shape, context, callback,
                  argument, firstHit, slot);
    case KX_GEOM_AABB:
      return walk(mpRoot, BoxTest{static_cast<const KxGeomAABB*>(shape)->mAABB}, shape, context, callback, argument,
                  firstHit, slot);
    case KX_GEOM_OBB:
      return walk(mpRoot, OBBTest{static_cast<const KxGeomOBB*>(shape)->mOBB}, shape, context, callback, argument,
                  firstHit, slot);
    case KX_GEOM_RAY_Y:
      return walk(mpRoot, RayYTest{static_cast<const KxGeomRayY*>(shape)->mRayY}, shape, context, callback,
                  argument, firstHit, slot);
    default: return false;
  }
}

// ---- the traversal stack table ----

void cDynamicBVHCollision::initTraverseStack() {
  // A second call keeps the existing table along with its grown buffers.
  if (sTable.load(std::memory_order_acquire)) return;
  for (u32& d : sDepth) d = 0;
  auto* table = static_cast<TraverseStack*>(kxClassBlockAlloc(cDynamicBVHCollision::DTI, kTableSize * sizeof(TraverseStack)));
  if (!table) return;  // queries then find nothing
  for (u32 i = 0; i < kTableSize; ++i) new (table + i) TraverseStack;
  // The table is published only once its stacks are constructed; the release store pairs with the
  // acquire load in walk, so a thread that sees the pointer also sees finished stacks.
  sTable.store(table, std::memory_order_release);
}

void cDynamicBVHCollision::termTraverseStack() {
  // Null is swapped in first, so a repeated call finds no table and returns.
  TraverseStack* table = sTable.exchange(nullptr, std::memory_order_acq_rel);
  if (!table) return;
  for (u32 i = 0; i < kTableSize; ++i) table[i].~TraverseStack();
  kxClassBlockFree(cDynamicBVHCollision::DTI, table);
}

// Gives back the buffers but keeps the table, so later walks grow theirs from 2 entries again. No
// walk may be running, as its pending nodes live in these buffers.
void cDynamicBVHCollision::freeTraverseStackBuffer() {
  TraverseStack* table = sTable.load(std::memory_order_acquire);
  if (!table) return;
  for (u32 i = 0; i < kTableSize; ++i) table[i].release();
}

bool cDynamicBVHCollision::hasTraverseStack() { return sTable.load(std::memory_order_acquire) != nullptr; }

// A slot out of range reads as 0, the same as an idle one.
u32 cDynamicBVHCollision::getTraverseDepth(u32 slot) { return slot < kThreadSlots ? sDepth[slot] : 0; }
