#pragma once
// The static bounding-volume hierarchy of a collision mesh: over a part's
// polygons or over the mesh's parts. Kinds 1 (four-wide) and 2 (binary) come
// from a "BVHC" section; kind 0 is built at run time over boxes the owner
// keeps and refits. Walks report every leaf a query shape touches.
//
// Concurrency: walks only read the tree and their slot's stacks, so threads on
// different collision thread slots may walk one tree at once; buildOnline must
// not overlap a walk of the same tree.
#include <cstddef>

#include "engine/core/KxObject.h"
#include "engine/core/KxShape.h"

class KxGeometry;
class KxStreamReader;

// ---- the section's records, as the file lays them out (little-endian) ----

struct BvhcHeader {
  u8 magic[4];  // 'B', 'V', 'H', 'C'
  u32 version;
  u32 kind;  // 0 run-time, 1 four-wide, 2 binary
  u8 pad0[4];
  f32 rootMin[4];  // x, y, z and a word not interpreted
  f32 rootMax[4];
  u32 nodeNum;
  u32 leafNum;
  u8 builtOnline;  // 0 in files
  u8 external;     // replaced by the reader
  u8 pad1[6];
};
static_assert(offsetof(BvhcHeader, version) == 4 && offsetof(BvhcHeader, kind) == 8);
static_assert(offsetof(BvhcHeader, rootMin) == 16 && offsetof(BvhcHeader, rootMax) == 32);
static_assert(offsetof(BvhcHeader, nodeNum) == 48 && offsetof(BvhcHeader, leafNum) == 52);
static_assert(offsetof(BvhcHeader, builtOnline) == 56 && offsetof(BvhcHeader, external) == 57);
static_assert(sizeof(BvhcHeader) == 64);

struct BvhNode2 {
  f32 box[2][2][4];  // per child: minimum, maximum (x, y, z, a word not interpreted)
  u16 child[2];      // node index or leaf number
  u8 flags;          // 1, 2 child 0, 1 is a node; 4, 8 child 0, 1 is a leaf
  u8 pad[11];
};
static_assert(offsetof(BvhNode2, child) == 64 && offsetof(BvhNode2, flags) == 68);
static_assert(sizeof(BvhNode2) == 80);

struct BvhNode4 {
  u8 flags[4];  // all equal: bit i child i is a node, bit 4 + i child i is a leaf
  u16 child[4];
  u8 pad[4];
  f32 minX[4], minY[4], minZ[4];
  f32 maxX[4], maxY[4], maxZ[4];
};
static_assert(offsetof(BvhNode4, child) == 4 && offsetof(BvhNode4, minX) == 16);
static_assert(offsetof(BvhNode4, minZ) == 48 && offsetof(BvhNode4, maxX) == 64 && offsetof(BvhNode4, maxZ) == 96);
static_assert(sizeof(BvhNode4) == 112);

constexpr u32 kBvhcVersion = 2008120100;
constexpr u8 kBvh2Node0 = 1, kBvh2Node1 = 2, kBvh2Leaf0 = 4, kBvh2Leaf1 = 8;
// A root at depth 0 and one stack entry per level fill the 255 entries.
constexpr u32 kBvhMaxDepth = 254;
constexpr u32 kBvhMaxLeafNum = 0xffff;

// A run-time node: children are pool indices (never 0, the root's copy).
struct BvhOnlineNode {
  KxAABB box;
  u16 leaf[2] = {0, 0};
  u8 flags = 0;  // as BvhNode2's
  u32 child[2] = {0, 0};
};

class cBVHCollision : public KxObject {
  KX_DECLARE_DTI(cBVHCollision)
 public:
  // The run-time build's work: the owner's leaf boxes (not owned) and the
  // start of every level in the pool.
  class cWorkBuildOnlineFast : public KxObject {
    KX_DECLARE_DTI(cWorkBuildOnlineFast)
   public:
    static constexpr u32 kMaxLevels = 25;
    const KxAABB* mpLeafBox = nullptr;
    u32 mNodeNum = 0;
    bool mBuilt = false;
    u32 mLevelStart[kMaxLevels + 1] = {};
    u32 mLevelNum = 0;
  };

  // Where a mesh block places the node array: it advances by what is placed.
  struct Cursor {
    u8* block = nullptr;
    u64 used = 0;
    u64 size = 0;
  };

  static constexpr u32 kThreadSlots = 7;
  static constexpr u32 kNestLevels = 2;
  static constexpr u32 kStackEntries = 255;
  static constexpr s32 kCallerSlot = -1;

  // Called with (context, user value, leaf number, null); the results are ORed.
  using Callback = s32 (*)(void* context, void* user, u32 leaf, void* unused);

  cBVHCollision() = default;
  ~cBVHCollision() override { clear(); }
  cBVHCollision(const cBVHCollision&) = delete;
  cBVHCollision& operator=(const cBVHCollision&) = delete;

  // Reads one section; `leafNum` is the owner's leaf count, which every leaf
  // number must stay below. False, with nothing kept and the cursor where it
  // was, on a wrong magic or version, a cut section, a node array that does
  // not fit the cursor or the allocator, or nodes that are not a tree: a
  // child index not above its node's or past the count, a node shared, a leaf
  // past the count, flags beyond the known bits or deeper than kBvhMaxDepth.
  // Kind 0 and unknown kinds carry no nodes and read true.
  bool read(KxStreamReader& reader, u32 leafNum, Cursor* cursor = nullptr);

  // Prepares a run-time tree of `leafNum` leaves; false above kBvhMaxLeafNum
  // or when a table or the work object cannot be had.
  bool setLeafNum(u32 leafNum, bool makeWork);
  // Builds over `leafBox` (leafNum boxes, kept by the owner), or refits a built
  // tree unless `rebuild`. False without a work object or a pool.
  bool buildOnline(const KxAABB& rootBox, const KxAABB* leafBox, bool rebuild);

  // The OR of the callback's results over every leaf the shape touches; 0 for
  // an unsupported kind and shape, a missed root box, a slot outside 0-6 for
  // the pooled walks, a third nested walk on one slot or no stacks.
  s32 traverse(const KxGeometry* shape, void* context, Callback callback, void* user, s32 slot = kCallerSlot) const;
  // The first nonzero result ends the walk and is returned.
  s32 traverseOneHitEnd(const KxGeometry* shape, void* context, Callback callback, void* user,
                        s32 slot = kCallerSlot) const;
  template <class T>
  s32 traverse(const KxGeometry* shape, T* object, s32 (T::*fn)(void*, u32, void*), void* user,
               bool oneHitEnd = false, s32 slot = kCallerSlot) const {
    struct Bound {
      T* object;
      s32 (T::*fn)(void*, u32, void*);
    } bound{object, fn};
    auto thunk = [](void* c, void* u, u32 leaf, void* n) {
      Bound* b = static_cast<Bound*>(c);
      return (b->object->*b->fn)(u, leaf, n);
    };
    return oneHitEnd ? traverseOneHitEnd(shape, &bound, +thunk, user, slot)
                     : traverse(shape, &bound, +thunk, user, slot);
  }

  static void initTraverseStack();
  static void termTraverseStack();
  static bool hasTraverseStack();
  static u32 getTraverseDepth(u32 slot);

  // Releases what the tree owns (not an external node array).
  void clear();

  const BvhcHeader& getHeader() const { return mHeader; }
  u32 getKind() const { return mHeader.kind; }
  u32 getNodeNum() const { return mHeader.nodeNum; }
  u32 getLeafNum() const { return mHeader.leafNum; }
  bool isExternal() const { return mHeader.external != 0; }
  const BvhOnlineNode* getOnlineNodes() const { return mpOnlineNode; }
  const BvhNode2* getNodes2() const { return mpNode2; }
  const BvhNode4* getNodes4() const { return mpNode4; }
  const u16* getLeafNumbers() const { return mpLeafNo; }
  const cWorkBuildOnlineFast* getWork() const { return mpWork; }

 private:
  s32 walk(const KxGeometry* shape, void* context, Callback callback, void* user, bool oneHitEnd, s32 slot) const;
  void build();
  void refit();
  void freeNodes();

  BvhcHeader mHeader{};
  BvhOnlineNode* mpOnlineNode = nullptr;
  BvhNode2* mpNode2 = nullptr;
  BvhNode4* mpNode4 = nullptr;
  u16* mpLeafNo = nullptr;
  cWorkBuildOnlineFast* mpWork = nullptr;
  u32 mOnlineNodeNum = 0;
};
