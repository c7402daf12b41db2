#pragma once
// An incremental AABB tree: leaves carry an opaque user object and a box
// kept exactly as given (no fattening, no rotations). Queries walk it with
// a primitive shape on explicit per-thread stacks and call the owner back
// for every leaf whose box the shape touches.
//
// Concurrency: queries only read the tree and write their thread slot's
// stack, so threads with different slots may query one tree at once;
// insert, update, remove and clear must not overlap any query.
#include "engine/core/KxMath.h"
#include "engine/core/KxShape.h"
#include "engine/geometry/KxCollisionUtil.h"

class KxGeometry;

class cDynamicBVHCollision : public KxObject {
  KX_DECLARE_DTI(cDynamicBVHCollision)
 public:
  class Node : public KxObject {
    KX_DECLARE_DTI(Node)
   public:
    Node() { mpChild[0] = mpChild[1] = nullptr; }
    // A branch frees its whole subtree (without recursion: trees are not
    // balanced and may be deep); a leaf frees nothing.
    ~Node() override;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    void registerProperties(KxPropertyList* list) override;

    bool isLeaf() const { return mpChild[1] == nullptr; }
    void* getUserObject() const { return mpChild[0]; }
    Node* getChild(u32 i) const { return static_cast<Node*>(mpChild[i & 1]); }
    // The listed view of the links: a branch's children; a leaf's user
    // object is not the tree's to show, and files do not relink nodes.
    KxObject* getChildEntry(u32 i) const { return isLeaf() ? nullptr : getChild(i); }
    u32 getChildCount() const { return 2; }

    Node* mpParent = nullptr;
    // A branch: its two children. A leaf: the user object, then null.
    void* mpChild[2];
    KxAABB mAABB = {{kFloatMax, kFloatMax, kFloatMax}, {-kFloatMax, -kFloatMax, -kFloatMax}};

    static constexpr f32 kFloatMax = 3.4028235e38f;
  };

  // A growable stack of nodes, one per nesting level and thread slot.
  class TraverseStack {
   public:
    virtual ~TraverseStack() { release(); }
    virtual void release();
    // False when the buffer could not grow.
    bool push(Node* node) {
      if (mCount == mCapacity && !grow()) return false;
      mpBuffer[mCount++] = node;
      return true;
    }
    bool grow();

    u32 mCount = 0;
    u32 mCapacity = 0;
    Node** mpBuffer = nullptr;
  };

  static constexpr u32 kThreadSlots = 7;
  static constexpr u32 kNestLevels = 3;
  static constexpr s32 kCallerSlot = -1;

  // Called with (shape, the leaf's user object, user argument).
  using Callback = bool (*)(void* context, const KxGeometry* shape, void* userObject, void* argument);

  cDynamicBVHCollision();
  ~cDynamicBVHCollision() override;
  cDynamicBVHCollision(const cDynamicBVHCollision&) = delete;
  cDynamicBVHCollision& operator=(const cDynamicBVHCollision&) = delete;
  void registerProperties(KxPropertyList* list) override;

  // ---- tree life ----
  // Refused while any reserved node is in use.
  bool reserveNode(u32 count);
  void clear();
  void deleteNoUseNodes();
  // Every node back to the pool; user objects are untouched.
  void removeAll();
  bool hasLeaf() const { return mpRoot != nullptr; }

  // ---- leaves ----
  // Null when no node could be had.
  Node* insert(const KxAABB& box, void* userObject);
  Node* createLeaf(const KxAABB& box, void* userObject);
  void insertLeaf(Node* start, Node* leaf);
  // Mode 0 refit, 1 local reinsertion, 2 reinsertion; others only store the box.
  void update(const KxAABB& box, Node* leaf, u32 mode);
  void removeLeaf(Node* leaf, bool free);
  void remove(Node* leaf) { removeLeaf(leaf, true); }

  // ---- queries ----
  // The OR of the callbacks' results over every leaf whose box the shape
  // touches (first-hit: the first true ends the walk). False for an empty
  // tree, a missed root box, an unsupported shape type, a slot outside 0-6,
  // a fourth nested walk on one slot or no table. A stack that cannot grow
  // ends the walk with the result so far. Slot -1: the caller's own.
  bool traverse(const KxGeometry* shape, void* context, Callback callback, void* argument, bool firstHit,
                s32 slot) const;
  template <class T>
  bool traverse(const KxGeometry* shape, T* object, bool (T::*callback)(const KxGeometry*, void*, void*),
                void* argument, bool firstHit = false, s32 slot = kCallerSlot) const {
    struct Bound {
      T* object;
      bool (T::*callback)(const KxGeometry*, void*, void*);
    } bound{object, callback};
    auto thunk = [](void* c, const KxGeometry* s, void* user, void* arg) {
      Bound* b = static_cast<Bound*>(c);
      return (b->object->*b->callback)(s, user, arg);
    };
    return traverse(shape, &bound, +thunk, argument, firstHit, slot);
  }

  // ---- the traversal stack table ----
  static void initTraverseStack();
  static void termTraverseStack();
  static void freeTraverseStackBuffer();
  static bool hasTraverseStack();
  // The current nesting depth of a slot (0 when idle).
  static u32 getTraverseDepth(u32 slot);

  // ---- state ----
  Node* getRoot() const { return mpRoot; }
  u32 getLeafNum() const { return mLeafNum; }
  u32 getReservedNodeNoUseNum() const { return mReservedNodeNoUseNum; }
  u32 getReservedNodeNoUseMax() const { return mReservedNodeNoUseMax; }
  const Node* getReservedNodeBlock() const { return mpReservedNodeBlock; }
  const KxCollisionUtil::KxArrayEx& getNoUseNodeArray() const { return mNoUseNodeArray; }

  Node* allocNode();
  void freeNode(Node* node);

 private:
  bool isReserved(const Node* node) const {
    return mpReservedNodeBlock && node >= mpReservedNodeBlock && node < mpReservedNodeBlock + mReservedNodeNoUseMax;
  }
  void refitFrom(Node* node);
  void releaseNodes();
  void freeReservedBlock();

  Node* mpRoot = nullptr;
  s32 mUpdateBackNum = -1;
  u32 mLeafNum = 0;
  Node* mpReservedNodeBlock = nullptr;
  Node** mpReservedNodeNoUseStack = nullptr;
  u32 mReservedNodeNoUseNum = 0;
  u32 mReservedNodeNoUseMax = 0;
  KxCollisionUtil::KxArrayEx mNoUseNodeArray;
};
