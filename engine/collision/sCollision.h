#pragma once
// The collision system: the table of registered collision meshes with its
// broad-phase trees, the queues of deferred mesh operations (reservations)
// that any thread may push and the update applies, per-thread scratch shapes
// for the queries, the pool of candidate lists and the surface settings.
// It owns the dynamic trees' and the static BVHs' traversal stacks for its
// lifetime.
// It keeps the height fields, the skinned-mesh registry, the registry of
// geometry units and the collider, and walks the registered meshes and
// height fields for the queries (sCollisionQuery.cpp). Not yet: the node and
// skinned-mesh routes of the walk, and the casts and sweeps built on it.
#include <atomic>
#include <memory>

#include "engine/collision/cDynamicBVHCollision.h"
#include "engine/collision/cScrCollisionMoveMatrix.h"
#include "engine/collision/cScrCommonFilter.h"
#include "engine/core/KxMath.h"
#include "engine/core/KxShape.h"
#include "engine/core/NativeThread.h"
#include "engine/framework/cSystem.h"
#include "engine/framework/cUnitRef.h"
#include "engine/geometry/KxCollisionUtil.h"
#include "engine/geometry/KxGeometry.h"

class rCollision;
class rCollisionHeightField;
class uDynamicSbc;
struct GridStamp;
class uScrollCollisionGeometry;
struct SbcAttribute;
struct SbcPart;
struct SbcTriangle;
struct SbcVertex;

class sCollision : public cSystem {
  KX_DECLARE_DTI(sCollision)
 public:
  static constexpr u32 kThreadSlotNum = 7;
  static constexpr u32 kGroupNum = 32;
  static constexpr u32 kTreeFamilyNum = 5;
  // Nesting levels of the per-slot scratch shapes.
  static constexpr u32 kScratchLevelNum = 6;

  // The optional argument of the constructor.
  class cSystemInitializeParam : public KxObject {
    KX_DECLARE_DTI(cSystemInitializeParam)
   public:
    cSystemInitializeParam();

    // 0 for a group of 32 or more.
    u32 getSbcReserveNodeNum(u32 group) const { return get(0, group); }
    u32 getSbcStaticReserveNodeNum(u32 group) const { return get(1, group); }
    u32 getSbcMovingReserveNodeNum(u32 group) const { return get(2, group); }
    u32 getPartsStaticReserveNodeNum(u32 group) const { return get(3, group); }
    u32 getPartsMovingReserveNodeNum(u32 group) const { return get(4, group); }
    u32 getReserveNodeNum(u32 family, u32 group) const { return get(family, group); }

    u32 mSbcNumLimit = 256;
    // Reserved node counts per tree family and collision group.
    u32 mReserveNodeNum[kTreeFamilyNum][kGroupNum];
    u32 mMoveReserveNum = 0;
    u32 mMoveResetReserveNum = 0;
    u32 mRegistReserveNum = 0;
    u32 mReleaseReserveNum = 0;
    u32 mMoveAllReserveNum = 0;
    u32 mMoveResetAllReserveNum = 0;
    u32 mColliderGroupNum = 8;

   private:
    u32 get(u32 family, u32 group) const {
      return family < kTreeFamilyNum && group < kGroupNum ? mReserveNodeNum[family][group] : 0;
    }
  };

  // The collision system's owning pointer array.
  class cColArray : public KxCollisionUtil::KxArrayEx {
    KX_DECLARE_DTI(cColArray)
   public:
    cColArray() { setAutoDelete(true); }
  };

  // The move matrix every registered mesh and mesh part holds.
  class cSbcMoveMatrix : public nCollision::cScrCollisionMoveMatrix {
    KX_DECLARE_DTI(cSbcMoveMatrix)
  };

  // A registered collision mesh; its handle is its index in the table.
  class Sbc : public KxObject {
   public:
    class Parts : public KxObject {
     public:
      // The own-transform flag.
      bool hasTransform() const { return mMove.hasMatrix(); }
      const KxMatrix* getWorldMatrix(u32 buffer) const { return mMove.getMatrix(buffer); }
      const KxMatrix* getInvWorldMatrix(u32 buffer) const { return mMove.getInvMatrix(buffer); }

      u32 mIndex = 0;
      Sbc* mpSbc = nullptr;
      u8 mActive = 1;
      cDynamicBVHCollision::Node* mpTreeLeaf = nullptr;
      s32 mTreeKind = -1;  // -1 follows the mesh, 0 at rest, 1 moving
      cSbcMoveMatrix mMove;
    };

    Sbc() = default;
    ~Sbc() override;
    Sbc(const Sbc&) = delete;
    Sbc& operator=(const Sbc&) = delete;

    bool hasTransform() const { return mMove.hasMatrix(); }
    bool hasParts() const { return mpParts != nullptr && mPartNum > 0; }
    Parts* getParts(u32 index) const { return index < mPartNum && mpParts ? &mpParts[index] : nullptr; }
    const KxMatrix* getWorldMatrix(u32 buffer) const { return mMove.getMatrix(buffer); }
    const KxMatrix* getInvWorldMatrix(u32 buffer) const { return mMove.getInvMatrix(buffer); }
    // The leaf boxes: the mesh (or part) box under the current matrix, joined
    // with the previous one while moving; a part's box is one unit wider on
    // every side. False without a mesh (or for a bad part index).
    bool getBox(KxAABB* out) const;
    bool getPartBox(u32 part, KxAABB* out) const;

    u8 mActive = 1;
    s32 mHandle = -1;
    nCollision::cScrCommonFilter mFilter;
    void* mpOwner = nullptr;
    s32 mRegistCount = 0;
    s32 mTreeKind = -1;  // -1 untransformed, 0 at rest, 1 moving
    cDynamicBVHCollision::Node* mpTreeLeaf = nullptr;
    cSbcMoveMatrix mMove;
    rCollision* mpResource = nullptr;  // one reference; null marks a free entry
    Parts* mpParts = nullptr;
    u32 mPartNum = 0;
    u8 mPartsPlaced = 0;
    s32 mPartTreeNum = 0;
  };

  // ---- reservation records ----
  class cSbcMoveReserveInfoAll : public KxObject {
   public:
    // False (nothing filled) unless the mesh holds its resource and is active.
    bool set(Sbc* sbc, const KxMatrix& matrix, u32 reset);
    Sbc* mpSbc = nullptr;
    u8 mReset = 0;
    KxMatrix mMatrix;
  };
  class cSbcMoveReserveInfo : public KxObject {
   public:
    // False unless the mesh holds its resource and is active and the part is active.
    bool set(Sbc* sbc, Sbc::Parts* part, const KxMatrix& matrix, u32 reset);
    Sbc* mpSbc = nullptr;
    Sbc::Parts* mpPart = nullptr;
    u8 mReset = 0;
    KxMatrix mMatrix;
  };
  class cSbcMoveResetReserveInfoAll : public KxObject {
   public:
    bool set(Sbc* sbc);
    Sbc* mpSbc = nullptr;
  };
  class cSbcMoveResetReserveInfo : public KxObject {
   public:
    // False unless the part has its own move matrix.
    bool set(Sbc* sbc, Sbc::Parts* part);
    Sbc* mpSbc = nullptr;
    Sbc::Parts* mpPart = nullptr;
  };
  class cSbcRegistReserveInfo : public KxObject {
   public:
    cSbcRegistReserveInfo() = default;
    // A copy holds a reference of its own.
    cSbcRegistReserveInfo(const cSbcRegistReserveInfo& other);
    cSbcRegistReserveInfo& operator=(const cSbcRegistReserveInfo&) = delete;
    ~cSbcRegistReserveInfo() override;
    void setResource(rCollision* resource);
    rCollision* mpResource = nullptr;
    s32* mpHandleOut = nullptr;
    u32 mSbcType = 0xFFFFFFFF;
    s32 mGroupNo = 0;
  };

  // The table of registered meshes and the broad-phase trees, five families
  // of one tree per collision group.
  class cSbcArrayBP : public cColArray {
   public:
    enum : u32 {
      TREE_SBC = 0,           // meshes without a transform
      TREE_SBC_STATIC = 1,    // transformed meshes at rest
      TREE_SBC_MOVING = 2,    // moving meshes
      TREE_PARTS_STATIC = 3,  // parts with their own transform, at rest
      TREE_PARTS_MOVING = 4,  // moving parts
    };
    ~cSbcArrayBP() override;

    // Reserves every tree's node pool (a tree with nodes in use keeps its own)
    // and takes the table's slot limit.
    void reservePools(const cSystemInitializeParam& param);
    u32 getSbcNumLimit() const { return mSbcNumLimit; }
    Sbc* getSbc(u32 handle) const { return static_cast<Sbc*>(get(handle)); }
    cDynamicBVHCollision& getTree(u32 family, u32 group) { return mTree[family % kTreeFamilyNum][group % kGroupNum]; }
    const cDynamicBVHCollision& getTree(u32 family, u32 group) const {
      return mTree[family % kTreeFamilyNum][group % kGroupNum];
    }

    // The handle; -1 for a null resource, a group outside 0-31, a full table
    // or when no entry could be made.
    s32 regist(rCollision* resource, u32 type, s32 groupNo, bool newEntry, u8 partsPlaced);
    // Lowers the use count and frees the entry at 0 (or when it was 0).
    void unregist(s32 handle);
    // The lowest set bit becomes the group; the leaves move to its trees.
    void setGroup(Sbc* sbc, u32 mask);

    bool apply(const cSbcMoveReserveInfo& info);
    bool apply(const cSbcMoveResetReserveInfo& info);
    bool apply(const cSbcMoveReserveInfoAll& info);
    bool apply(const cSbcMoveResetReserveInfoAll& info);
    bool apply(const cSbcRegistReserveInfo& info);

    void clearTrees();
    // Every entry gives up its mesh and its leaves.
    void releaseAll();

   private:
    void setResource(Sbc* sbc, rCollision* resource);
    bool setPartNum(Sbc* sbc, u32 count);
    void freeParts(Sbc* sbc);
    void insertEntry(Sbc* sbc, s32 kind);
    void removeEntry(Sbc* sbc);
    void movePart(Sbc* sbc, Sbc::Parts* part, const KxMatrix& matrix, u32 reset);
    void resetPart(Sbc* sbc, Sbc::Parts* part);
    void moveEntry(Sbc* sbc, const KxMatrix& matrix, u32 reset);
    void resetEntry(Sbc* sbc);
    void changeGroup(Sbc* sbc, u32 oldGroup, u32 newGroup);
    void partBookkeeping(Sbc* sbc, s32 newKind, s32 oldKind);
    cDynamicBVHCollision& entryTree(const Sbc* sbc, s32 kind);
    cDynamicBVHCollision& partTree(const Sbc* sbc, s32 kind);

    cDynamicBVHCollision mTree[kTreeFamilyNum][kGroupNum];
    u32 mSbcNumLimit = 256;

   public:
    // The per-group trees as an object of their own, made by class record;
    // the table keeps its trees inline and does not use it.
    class cDBVTMaster : public KxObject {
      KX_DECLARE_DTI(cDBVTMaster)
     public:
      cDynamicBVHCollision& getTree(u32 family) { return mTree[family % kTreeFamilyNum]; }
      nCollision::cScrCommonFilter mFilter;
      cDynamicBVHCollision mTree[kTreeFamilyNum];
    };
  };

  // The registry of geometry collision units: registrations and removals
  // queue per thread slot and reach the trees at the collision frame; each
  // group keeps a tree of units at rest and one of moving units.
  class SbcObject : public KxObject {
   public:
    // A geometry unit's place in the registry.
    class cRegisterInfo : public KxObject {
     public:
      enum : u8 { QUEUED = 1, WITHDRAWN = 2 };
      // Cleared by a kill on any thread while queries read it.
      std::atomic<u8> mRegistered{0};
      uScrollCollisionGeometry* mpUnit = nullptr;
      cDynamicBVHCollision::Node* mpTreeLeaf = nullptr;
      s32 mTreeKind = -1;  // 0 static tree, 1 moving tree
      // The group of the tree that holds the leaf: a removal takes it from
      // there even when the unit's group has changed since.
      s32 mGroupNo = 0;
      // QUEUED while a registration waits for its flush; a removal then turns
      // it WITHDRAWN and the flush deletes the record unread.
      std::atomic<u8> mPending{0};
      // Never reused, so a candidate list names the unit by it and a unit
      // gone since the gather is not mistaken for one filed in its place.
      u32 mId = 0;
    };

    SbcObject();
    ~SbcObject() override;
    SbcObject(const SbcObject&) = delete;
    SbcObject& operator=(const SbcObject&) = delete;

    // Any thread; the record is the unit's until its removal. Null for a
    // null unit or when the slot's list cannot grow.
    cRegisterInfo* registGeometry(uScrollCollisionGeometry* unit);
    // Any thread; the caller gives the record up. A second removal of one
    // record does nothing.
    void removeGeometry(cRegisterInfo* info);
    bool isRegistered(const cRegisterInfo* info) const {
      return info && info->mRegistered.load(std::memory_order_acquire);
    }
    // The registered record of that id, or of that unit (compared by
    // address only); null once the unit is killed.
    cRegisterInfo* findRegistered(u32 id) const;
    cRegisterInfo* findRegistered(const uScrollCollisionGeometry* unit) const;
    // Re-files the unit's leaf by its moving state, group and bounds.
    void updateGeometry(cRegisterInfo* info);
    // The collision frame's step: registrations, removals, then every unit's update.
    void flush();
    void flushRemovals();
    // Places every registered unit at the position at once.
    void setPositionAll(const KxVector3& position);
    // Every tree emptied; pending removals applied, registered units get a
    // new leaf at the next flush.
    void clearAll();

    u32 getRegistNum() const { return mRegistList.length(); }
    cRegisterInfo* getRegistInfo(u32 i) const { return static_cast<cRegisterInfo*>(mRegistList.get(i)); }
    s32 getRegistPendingNum() const { return mRegistPendingNum.load(std::memory_order_acquire); }
    s32 getRemovePendingNum() const { return mRemovePendingNum.load(std::memory_order_acquire); }
    cDynamicBVHCollision& getStaticTree(u32 group) { return mStaticTree[group % kGroupNum]; }
    cDynamicBVHCollision& getMovingTree(u32 group) { return mMovingTree[group % kGroupNum]; }

    u8 mEnable = 1;
    u8 mPurgePool = 0;

   private:
    void flushRegistrations();
    void insertLeaf(cRegisterInfo* info, s32 kind);
    void removeLeaf(cRegisterInfo* info);
    cDynamicBVHCollision& tree(s32 group, s32 kind) {
      return kind == 1 ? mMovingTree[u32(group) % kGroupNum] : mStaticTree[u32(group) % kGroupNum];
    }

    cColArray mRegistList;
    std::atomic<s32> mRegistPendingNum{0};
    std::atomic<s32> mRemovePendingNum{0};
    std::atomic<u32> mNextId{1};
    KxArray mRegistPending[kThreadSlotNum];
    KxArray mRemovePending[kThreadSlotNum];
    NativeMutex mPendingMutex[kThreadSlotNum];
    cDynamicBVHCollision mStaticTree[kGroupNum];
    cDynamicBVHCollision mMovingTree[kGroupNum];
  };
  // The registry of skinned meshes (uDynamicSbc units): registrations and
  // releases queue per thread slot and reach the registry at the flushes;
  // the update refreshes the moving units in stages and keeps their boxes in
  // a tree. A record holds its unit weakly, so a unit deleted while
  // registered is released at the next flush instead of read.
  class cSbcSkinMesh : public KxObject {
    KX_DECLARE_DTI(cSbcSkinMesh)
   public:
    class cRegisterInfo : public KxObject {
      KX_DECLARE_DTI(cRegisterInfo)
     public:
      cRegisterInfo() = default;
      cRegisterInfo(const cRegisterInfo&) = delete;
      cRegisterInfo& operator=(const cRegisterInfo&) = delete;
      uDynamicSbc* getUnit() const;
      // Atomic: a release may come from a thread running beside the flush.
      std::atomic<u8> mIsRegist{0};
      // Set by the first release; later ones are ignored.
      std::atomic<u8> mReleased{0};
      // Where the record is kept: 0 a registration queue, 1 the registry,
      // 2 put aside after its unit went (until its release).
      u8 mPlace = 0;
      cUnitRef<cUnit> mpUnit;
      cDynamicBVHCollision::Node* mpLeaf = nullptr;
    };

    cSbcSkinMesh();
    ~cSbcSkinMesh() override;
    cSbcSkinMesh(const cSbcSkinMesh&) = delete;
    cSbcSkinMesh& operator=(const cSbcSkinMesh&) = delete;

    // Null for anything but exactly a uDynamicSbc; any thread.
    cRegisterInfo* regist(cUnit* unit);
    // Any thread; a second release of one record is ignored.
    void release(cRegisterInfo* info);
    void flushRegist();
    void flushRelease();
    void update();
    void clearTree() { mTree.deleteNoUseNodes(); }
    cDynamicBVHCollision& getTree() { return mTree; }
    u32 getRegisterNum() const { return mRegisterInfoArray.length(); }
    cRegisterInfo* getRegisterInfo(u32 i) const { return static_cast<cRegisterInfo*>(mRegisterInfoArray.get(i)); }
    s32 getRegistPendingNum() const { return mRegistPendingNum.load(std::memory_order_acquire); }
    s32 getReleasePendingNum() const { return mReleasePendingNum.load(std::memory_order_acquire); }
    u8 mReset = 0;

   private:
    void updateTree(cRegisterInfo* info);
    // Takes the record out of where it is kept and deletes it.
    void removeRecord(cRegisterInfo* info);
    // Records whose unit went put aside, so that nothing reads the unit.
    void dropEmptyUnits();
    cColArray mRegisterInfoArray;
    cColArray mOrphanArray;
    std::atomic<s32> mRegistPendingNum{0};
    std::atomic<s32> mReleasePendingNum{0};
    KxArray mRegistQueue[kThreadSlotNum];
    KxArray mReleaseQueue[kThreadSlotNum];
    NativeMutex mQueueMutex[kThreadSlotNum];
    cDynamicBVHCollision mTree;
  };
  // The registered height fields; an entry's index stays its own until it is
  // removed, and a removed entry's slot is taken by the next addition.
  class cSbcHeightField : public KxObject {
    KX_DECLARE_DTI(cSbcHeightField)
   public:
    class cHeightField : public KxObject {
      KX_DECLARE_DTI(cHeightField)
     public:
      cHeightField() = default;
      ~cHeightField() override;
      cHeightField(const cHeightField&) = delete;
      cHeightField& operator=(const cHeightField&) = delete;
      // Holds one reference; null lets the previous one go.
      void setResource(rCollisionHeightField* resource);
      rCollisionHeightField* getResource() const { return mpResource; }
      nCollision::cScrCommonFilter& getFilter() { return mFilter; }
      const nCollision::cScrCommonFilter& getFilter() const { return mFilter; }
      u8 mActive = 1;
      nCollision::cScrCommonFilter mFilter;

     private:
      rCollisionHeightField* mpResource = nullptr;
    };

    cSbcHeightField();
    // The entry's index; -1 for a null resource or when no entry could be made.
    s32 add(rCollisionHeightField* resource, u32 type, u32 groupMask);
    // The entry lets its resource go and stays empty; other indices keep.
    void remove(s32 index);
    u32 getNum() const { return mEntries.length(); }
    // Null past the count.
    cHeightField* get(s32 index) const {
      return index >= 0 ? static_cast<cHeightField*>(mEntries.get(u32(index))) : nullptr;
    }
    void clear() { mEntries.deleteAll(true); }
    // The attribute word of a height-field triangle, 0x3fffffff without one.
    u32 getTriangleAttribute(s32 index, u32 x, u32 z, s32 triangle) const;

   private:
    cColArray mEntries;
  };
  // The collider of collision nodes and its records (sCollisionCollider.h).
  class Collider;
  class NodeList;
  class ActiveNodeInfo;
  class ColliderActiveNodeInfo;
  class ColliderPassiveNodeInfo;
  class Node;

  // ---- query parameter, candidate and query records ----
  class SbcInfo;
  class ScrCollisionInfo;
  // The triangle filter of a query: false drops the candidate.
  using TriangleFilterFn = bool (*)(void* object, const SbcInfo& candidate, void* user, const GridStamp* stamp,
                                    bool stamps);
  class Param : public KxObject {
   public:
    // Target kinds in mTargetFlags.
    enum : u32 { QUERY_STATIC = 1, QUERY_MOVING = 2, QUERY_SBC = 4, QUERY_NODE = 8 };
    // Exclusion kinds.
    enum : s32 { EXCLUDE_NONE = 0, EXCLUDE_SBC = 1, EXCLUDE_NODE = 2, EXCLUDE_SKIN = 3, EXCLUDE_HEIGHT_FIELD = 4 };
    enum : s32 { PROBE_NONE = 0, PROBE_SEGMENT = 1, PROBE_SPHERE = 2 };
    // Positions in mOptions.
    enum : u32 {
      OPTION_PROBE_STEP = 0,
      OPTION_PROBE_EDGE = 1,
      OPTION_PROBE_WALL_LIMIT = 2,
      OPTION_FLAT_FLOOR = 3,  // handed to the adjust-position record
      OPTION_WALL_SLIDE = 4,
      OPTION_WALL_ATTR = 5,
      OPTION_PUSH_OUT = 6,
      OPTION_ONE_SIDED = 7,
      OPTION_GEOMETRY = 8,
      OPTION_DEFORMABLE = 9,
      OPTION_NEGATED = 10,  // carried only: no query here reads it
      OPTION_GROUND_RECAST = 11,
      OPTION_NUM = 12
    };
    Param() = default;
    Param(u32 typeMask, u32 attributeMask) : mTypeMask(typeMask), mAttributeMask(attributeMask) {}
    Param(u32 typeMask, u32 groupMask, u32 maxIteration)
        : mTypeMask(typeMask), mGroupMask(groupMask), mMaxIteration(s32(maxIteration)) {}
    Param(u32 typeMask, u32 attributeMask, s32 maxIteration, u32 groupMask, u32 mode, bool flatFloor)
        : mTypeMask(typeMask), mGroupMask(groupMask), mAttributeMask(attributeMask), mSurfaceMode(mode),
          mMaxIteration(maxIteration) {
      mOptions[OPTION_FLAT_FLOOR] = flatFloor ? 1 : 0;
    }
    // The probe vectors' fourth components stay 0 whatever the source holds.
    void copy(const Param& other);
    // The query's default: the touch pick and the ground fit pass it.
    static const Param& getDefault();

    u32 getSurfaceMode() const { return mSurfaceMode & 0xFFFF; }
    // With keepBit31 the old word's bit 31 stays.
    void setSurfaceMode(u32 value, bool keepBit31) {
      mSurfaceMode = keepBit31 ? value | (mSurfaceMode & 0x80000000) : value;
    }
    void setType(u32 type, bool keepBit31 = false) { setSurfaceMode(type, keepBit31); }
    bool hasProbeSegment() const { return mShapeKind == PROBE_SEGMENT; }
    bool hasProbeSphere() const { return mShapeKind == PROBE_SPHERE; }
    bool isSegmentProbe() const { return hasProbeSegment(); }
    bool isSphereProbe() const { return hasProbeSphere(); }
    const KxLineSegment& getSegment() const { return mSegment; }
    const KxSphere& getSphere() const { return mSphere; }
    const KxVector3& getSweep() const { return mSweep; }
    // Hit callbacks are members of the owner's class (a virtual one resolves
    // through the owner); cast with static_cast<HitCallback>(&Owner::fn).
    using HitCallback = void (KxObject::*)(SbcInfo* hit, void* data);
    using HitCallbackEx = void (KxObject::*)(ScrCollisionInfo* info, SbcInfo* hit, void* data);
    // The first form when set, else the second; nothing without an owner.
    void callHitCallback(ScrCollisionInfo* info, SbcInfo* hit) const {
      if (!mpCallbackOwner) return;
      if (mHitCallback)
        (mpCallbackOwner->*mHitCallback)(hit, mpCallbackData);
      else if (mHitCallbackEx)
        (mpCallbackOwner->*mHitCallbackEx)(info, hit, mpCallbackData);
    }
    void setTriangleFilter(void* object, TriangleFilterFn fn, void* user) {
      mpFilterOwner = object;
      mTriangleFilter = fn;
      mpFilterData = user;
    }
    bool hasTriangleFilter() const { return mTriangleFilter != nullptr; }

    u32 mTypeMask = 0x7fffffff;
    u32 mGroupMask = 1;
    u32 mAttributeMask = 0x3fffffff;
    const void* mpIgnoreOwner = nullptr;
    u32 mTargetFlags = 15;
    // The hit callback: the first form, else the second; user word last.
    KxObject* mpCallbackOwner = nullptr;
    HitCallback mHitCallback = nullptr;
    HitCallbackEx mHitCallbackEx = nullptr;
    void* mpCallbackData = nullptr;
    void* mpFilterOwner = nullptr;
    TriangleFilterFn mTriangleFilter = nullptr;
    void* mpFilterData = nullptr;
    s32 mExcludeKind = EXCLUDE_NONE;
    const void* mpExclude = nullptr;
    const void* mpExcludePart = nullptr;
    // Non-zero: a segment parallel to a triangle hits near its edges.
    u8 mCallbackMode = 0;
    // Bits 0-15 the sweep's surface mode; bits 28-31 its move options.
    u32 mSurfaceMode = 0;
    s32 mMaxIteration = 10;  // the most slide steps of a move; 0 no limit
    s32 mMaxRetry = 3;
    f32 mSkinWidth = 0.1f;
    f32 mGlideCos = 0;
    f32 mSpare = 0;
    f32 mUnused0 = 0.001f, mUnused1 = 5.0f;
    f32 mReturnCos = 0.1f;
    f32 mReturnDistanceSq = 0.25f;
    s32 mShapeKind = PROBE_NONE;
    // The probe segment, start p0 and end p1: one object, as the query record
    // points at it.
    KxLineSegment mSegment;
    KxSphere mSphere;
    KxVector3 mSweep;
    u8 mOptions[OPTION_NUM] = {0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1};
  };
  // Names the hit primitive: a table entry's triangle, a deformable mesh's
  // triangle, a node geometry or a height-field cell.
  class SbcInfoBase : public KxObject {
   public:
    SbcInfoBase() = default;
    SbcInfoBase(const SbcInfoBase&) = default;
    SbcInfoBase& operator=(const SbcInfoBase&) = default;
    ~SbcInfoBase() override = default;
    // The appended slot: names nothing.
    virtual void reset();
    // Every field of this class.
    void copyBase(const SbcInfoBase& other) { SbcInfoBase::operator=(other); }
    // All but the deformable-mesh fields.
    void copyIdentification(const SbcInfoBase& other);
    // A deformable mesh's triangle is named (every mesh here is a triangle mesh).
    bool hasMeshTriangle() const { return mMeshValid && mpMesh; }
    // The deformable-mesh triangle read through its part's sub-list, each
    // number bounded by the mesh's counts: false with zero vertices, a zero
    // normal or 0x3fffffff when any is out of range. Vertices are the mesh's
    // current skinned positions.
    bool getMeshVertices(KxVector3* v0, KxVector3* v1, KxVector3* v2) const;
    KxVector3 getMeshNormal() const;
    u32 getMeshAttribute() const;
    bool isHeightField() const { return mHeightFieldIndex != -1; }
    bool isNode() const { return mpNode != nullptr; }
    bool isSkinned() const { return mMeshValid != 0; }
    bool isMesh() const { return mSbcIndex >= 0 && !mpNode && !mMeshValid && mHeightFieldIndex == -1; }

    // Positions in mCell; a cell's triangle is CELL_BOTH while a walk offers
    // the whole cell.
    enum : u32 { CELL_X = 0, CELL_Z = 1, CELL_TRIANGLE = 2 };
    static constexpr u32 CELL_BOTH = 0xffffffff;

    // The hit entry's handle, -1 off the table; every fill sets the index equal to it.
    s32 mSbcHandle = -1;
    s32 mSbcIndex = -1;
    u32 mPartIndex = 0;
    // The polygon within the part (a polygon holds one or two faces).
    u32 mTriangleIndex = 0;
    // The face within the part's face list; for a deformable mesh the
    // triangle within its part's sub-list (mTriangleIndex then holds the
    // mesh's own triangle number).
    u32 mFaceIndex = 0;
    // The geometry collision unit that was hit.
    const uScrollCollisionGeometry* mpGeometry = nullptr;
    s32 mHeightFieldIndex = -1;
    u32 mCell[3] = {0, 0, 0};
    const uDynamicSbc* mpMesh = nullptr;
    u16 mMeshSubIndex = 0;
    u8 mMeshValid = 0;
    // Kept beside the named fields: the node walk takes any node, not only a
    // geometry unit's, and the candidate list records it.
    Node* mpNode = nullptr;
    // The height field's cell record; one grid cell may list several.
    u32 mCellRecord = 0;
  };
  // Adds the pointers into the mesh data and the transforms. The pointers are
  // the entry's (or part's) mesh data and matrices, never copies: a record
  // holds only until the collision frame that applies its entry's release, so
  // a record kept past a query is rebuilt with setFromHandle, which checks
  // handle, mesh and part against the table again.
  class SbcInfo : public SbcInfoBase {
   public:
    SbcInfo() = default;
    SbcInfo(const SbcInfo&) = default;
    SbcInfo& operator=(const SbcInfo&) = default;
    ~SbcInfo() override = default;
    void reset() override { *this = SbcInfo(); }
    // The fills name a hit in the table, bounded by its mesh's counts; a
    // refused fill gives false and leaves the record reset.
    bool setSbc(s32 handle, u32 slot, u32 prevSlot);
    bool setSbcPart(s32 handle, u32 part, u32 slot, u32 prevSlot);
    // Changes the part of a record that names an entry.
    bool setPart(u32 part);
    void setHeightField(s32 index, s32 triangle, u32 cellX, u32 cellZ);
    // A geometry collision unit with its matrices for the two slots; false
    // for a null unit.
    bool setGeometry(const uScrollCollisionGeometry* unit, u32 slot, u32 prevSlot);
    void setGeometryItem(u32 item) { mGeometryItem = item; }
    // The attribute word of item mGeometryItem of the unit; 0x3fffffff
    // without a unit or for an item past its records.
    u32 getGeometryAttribute() const;
    // A deformable mesh's triangle; the matrices are the caller's to set.
    // False, with the record reset, for numbers outside the mesh.
    bool setMeshTriangle(const uDynamicSbc* mesh, u32 part, u16 sub, u32 triangle);
    // From another record's handle, part and triangle numbers, checked
    // against the table; the matrices are the part's own, else the entry's,
    // else the identity.
    bool setFromHandle(const SbcInfo& source);
    // The hit's attribute word: the height-field cell's, else the attribute
    // record's, else the geometry item's, else the deformable-mesh
    // triangle's, else 0x3fffffff.
    u32 getAttribute() const;
    // The triangle's normal in world space; zero without a triangle.
    KxVector3 getSurfaceNormal() const;

    const SbcPart* mpPartData = nullptr;
    const SbcTriangle* mpFace = nullptr;
    const SbcVertex* mpVertices = nullptr;
    const SbcAttribute* mpAttribute = nullptr;
    u32 mGeometryItem = 0;
    u8 mTransformed = 0;
    u8 mStatic = 1;
    const KxMatrix* mpMatrix = &KxMatrix::IDENTITY;
    const KxMatrix* mpInvMatrix = &KxMatrix::IDENTITY;
    const KxMatrix* mpPrevMatrix = &KxMatrix::IDENTITY;
    const KxMatrix* mpPrevInvMatrix = &KxMatrix::IDENTITY;
  };
  class TriangleInfo : public SbcInfo {
   public:
    // Every hit-record field; the hit geometry stays.
    void copy(const SbcInfo& other) { SbcInfo::operator=(other); }
    KxPlane mPlane;
    KxVector3 mHitPos;
    KxVector3 mHitDir;
    f32 mHitRate = 0;
  };
  // Made by class record only; nothing in the system fills it.
  class SbcLockInfo : public SbcInfo {
    KX_DECLARE_DTI(SbcLockInfo)
   public:
    KxVector3 mLock[3];
  };
  struct HitList;
  // The query records: one per query, on the query's stack; nothing in them
  // outlives it. The casts' working fields keep their names: mHit is the hit
  // record, mHitFound that a hit was kept, mNodeHit a hit on a geometry item,
  // mBestFraction and mSecondBest the two ordering keys, mReverseDir the
  // reversed query direction, mBestOverlap the contact distance at the start
  // and mCastMargin the skin (sCollisionRecord.cpp).
  class ScrCollisionInfoBase : public KxObject {
    KX_DECLARE_DTI(ScrCollisionInfoBase)
   public:
    ScrCollisionInfoBase() = default;
    ScrCollisionInfoBase(const KxVector3& start, const KxVector3& move) : mStart(start), mEnd(start + move) {}
    KxVector3 mStart, mEnd;
    const KxGeometry* mpWorldShape = nullptr;
    KxGeometry* mpShape = nullptr;
    // The movement the running traversal uses; the extended probe reads its y.
    const KxVector3* mpMove = nullptr;
  };
  class ScrCollisionInfo : public ScrCollisionInfoBase {
    KX_DECLARE_DTI(ScrCollisionInfo)
   public:
    ScrCollisionInfo() = default;
    ScrCollisionInfo(const KxVector3& start, const KxVector3& move, const KxGeometry* shape, KxGeometry* work)
        : ScrCollisionInfoBase(start, move) {
      mpWorldShape = shape;
      mpShape = work;
      mWorldVector = move;
    }
    ~ScrCollisionInfo() override { mHit.reset(); }
    SbcInfo mHit;
    u8 mHitFound = 0;
    u8 mNodeHit = 0;
    const Param* mpParam = nullptr;
    KxVector3 mWorldVector, mLocalVector, mDir;
    f32 mLength[3] = {0, 0, 0};
    const KxMatrix* mpMatrix = &KxMatrix::IDENTITY;
    const KxMatrix* mpInvMatrix = &KxMatrix::IDENTITY;
    KxVector3 mHitPos, mReverseDir;
    KxPlane mHitPlane;
    u8 mBothSides = 0;
    f32 mBestFraction = 3.4028235e38f;
    f32 mSecondBest = 3.4028235e38f;
    f32 mContactTravel = 0;
  };
  class ScrCollisionInfoFind : public ScrCollisionInfo {
    KX_DECLARE_DTI(ScrCollisionInfoFind)
   public:
    ScrCollisionInfoFind() = default;
    ScrCollisionInfoFind(const KxVector3& start, const KxVector3& move, const KxGeometry* shape, KxGeometry* work,
                         TriangleInfo* out)
        : ScrCollisionInfo(start, move, shape, work), mpResult(out) {}
    // The reversed query direction in world space, unit unless shorter than 2^-23.
    KxVector3 getHitDirWorld() const;
    TriangleInfo* mpResult = nullptr;
  };
  // Built on ScrCollisionInfo, so its record names that parent and its own size.
  class ScrCollisionInfoFind4 : public ScrCollisionInfo {
    KX_DECLARE_DTI(ScrCollisionInfoFind4)
   public:
    TriangleInfo* mpResult = nullptr;
  };
  class ScrCollisionInfoCastConvex : public ScrCollisionInfoFind {
    KX_DECLARE_DTI(ScrCollisionInfoCastConvex)
   public:
    ScrCollisionInfoCastConvex() = default;
    ScrCollisionInfoCastConvex(const KxVector3& start, const KxVector3& move, const KxGeometry* shape,
                               KxGeometry* work, TriangleInfo* out, f32 skin)
        : ScrCollisionInfoFind(start, move, shape, work, out), mCastMargin(skin) {}
    // The in-use pointers point into the record itself.
    ScrCollisionInfoCastConvex(const ScrCollisionInfoCastConvex&) = delete;
    ScrCollisionInfoCastConvex& operator=(const ScrCollisionInfoCastConvex&) = delete;
    // Before each slide step of a move.
    void beginStep();

    // The cast operations (sCollisionShapeCast.cpp). begin: a sphere (type 5)
    // or a capsule (type 6) from start to end with the single casts' margin;
    // false for any other shape.
    bool begin(const KxVector3& start, const KxVector3& end, const KxGeometry& shape, TriangleInfo* out,
               const Param& param);
    // Clears the kept contact before a walk.
    void resetContact();
    bool isSphere() const { return mShapeType == KX_GEOM_SPHERE; }
    // The world box the shape sweeps over its motion.
    KxAABB getWorldSweptBox() const;
    // The shape in use as a primitive (its points offsets from the position in use).
    const KxGeometry* getShapeInUse();

    f32 mBestTime = 3.4028235e38f;     // the kept contact's fraction of the motion
    f32 mBestOverlap = 3.4028235e38f;  // the kept start overlap's signed distance
    u8 mOppositeDir = 0;
    f32 mCastMargin = 0.01f;
    f32 mContactDist2 = 3.4028235e38f;
    u8 mContactKept = 0;
    u8 mFlag[4] = {0, 0, 0, 1};
    // The mesh-space start, and the start, motion and shape the running
    // walk's tests read (world or mesh space, chosen by the set-up callbacks).
    KxVector3 mLocalStart;
    const KxVector3* mpStartInUse = &mStart;
    const KxVector3* mpMotionInUse = &mWorldVector;
    KxSphere mWorldSphere{}, mLocalSphere{};
    const KxSphere* mpSphereInUse = &mWorldSphere;
    KxCapsule mWorldCapsule{}, mLocalCapsule{};
    const KxCapsule* mpCapsuleInUse = &mWorldCapsule;
    // The kept contact as its pair test gave it, and the pair in use then.
    KxGeomContact mContact;
    KxVector3 mSavedStart, mSavedMotion;
    u8 mEdge = 0, mSet = 0, mBehind = 0;
    // The shape box of a sphere cast: its centre ± (radius + margin).
    KxAABB mShapeBox;

   private:
    KxGeomSphere mSphereGeom[2];
    KxGeomCapsule mCapsuleGeom[2];
    u32 mShapeType = 0;
  };
  // A sweep that carries a ground and ceiling probe (the parameter's segment
  // or sphere) and records the nearest probe hits with their surface kinds:
  // the first result along the probe, the second along the extended probe.
  class ScrCollisionInfoAdjustPosition : public ScrCollisionInfoCastConvex {
    KX_DECLARE_DTI(ScrCollisionInfoAdjustPosition)
   public:
    // What a probe-triangle test gives.
    struct ProbeHit {
      KxVector3 mPos, mDir;
      f32 mRate = 0;
    };
    ScrCollisionInfoAdjustPosition() = default;
    ScrCollisionInfoAdjustPosition(const KxVector3& start, const KxVector3& move, const KxGeometry* shape,
                                   KxGeometry* work, TriangleInfo* out, u8 collisionKind, f32 skin, f32 skin2)
        : ScrCollisionInfoCastConvex(start, move, shape, work, out, 0.01f), mSkin2(skin2),
          mCollisionKind(collisionKind) {
      mCastMargin = skin;
    }
    ~ScrCollisionInfoAdjustPosition() override {
      mProbeInfo.reset();
      mExtInfo.reset();
    }

    // The probe in the space of the mesh `hit` names; the box, when given,
    // grows to hold it. The direct forms use the parameter's own probe.
    void setProbeSegment(const SbcInfo& hit, KxAABB* box);
    void setProbeSegmentDirect(KxAABB* box);
    void setProbeSphere(const SbcInfo& hit, KxAABB* box);
    void setProbeSphereDirect(KxAABB* box);
    bool isSphereProbe() const { return mpParam && mpParam->isSphereProbe(); }
    const KxSphere& getSphere() const { return mpParam->getSphere(); }
    const KxVector3& getSweep() const { return mpParam->getSweep(); }
    bool getExtendedProbe(KxLineSegment* out) const;
    // One-sided: only a segment entering the front face hits.
    static bool testProbeTriangle(const KxLineSegment& segment, const KxVector3* vertices, const KxVector3& normal,
                                  ProbeHit* out);
    // The per-candidate steps; each gives the first result's kind or 0.
    u32 recordSegmentHit(const SbcInfo& hit);
    u32 recordSphereHit(const SbcInfo& hit);
    u32 recordExtendedHit(const SbcInfo& hit);
    // mHit names a geometry item whose convex shape is `shape`.
    u32 recordShapeHit(const KxGeometry* shape);
    // The pending results in world space.
    void finish();

    f32 mSkin2 = 0;
    u8 mCollisionKind = 0;
    // What a sweep's slide loop carries from pass to pass (sCollisionSweep.cpp).
    u8 mFlatFloor = 0;
    u8 mStop = 0;
    u8 mPrevWall = 0;
    KxPlane mWallPlane{}, mPrevWallPlane{};
    KxLineSegment mProbeSeg;
    const KxLineSegment* mpProbeSeg = nullptr;
    KxSphere mProbeSphere;
    KxVector3 mProbeSweep;
    const KxSphere* mpProbeSphere = nullptr;
    const KxVector3* mpProbeSweep = nullptr;
    s32 mProbeKind = 0;
    KxPlane mProbePlane;
    f32 mProbeRate = 3.4028235e38f;
    u8 mProbePending = 0;
    s32 mExtKind = 0;
    KxPlane mExtPlane;
    f32 mExtRate = 3.4028235e38f;
    u8 mExtPending = 0;
    u8 mWork[3] = {0, 0, 0};
    KxVector3 mWorkVector;
    SbcInfo mProbeInfo;
    SbcInfo mExtInfo;

   private:
    // The triangle's vertices and normal in its mesh's space; false for a
    // candidate that is gone or a degenerate one that every step skips.
    bool readTriangle(const SbcInfo& hit, KxVector3* vertices, KxVector3* normal) const;
    u32 recordExtendedTriangle(const SbcInfo& hit, const KxVector3* vertices, const KxVector3& normal);
    void storeProbe(s32 kind, const KxPlane& plane, f32 rate, const SbcInfo& hit);
    void storeExt(s32 kind, const KxPlane& plane, f32 rate, const SbcInfo& hit);
    void finishResult(const SbcInfo& hit, s32* kind, KxPlane* plane) const;
  };
  class ScrCollisionInfoGetAreaPoly : public ScrCollisionInfo {
    KX_DECLARE_DTI(ScrCollisionInfoGetAreaPoly)
   public:
    KxGeomOBB mBox;
    u32 mWord[2] = {0, 0};
  };
  class ScrCollisionInfoOriginal : public ScrCollisionInfo {
    KX_DECLARE_DTI(ScrCollisionInfoOriginal)
  };
  class ScrCollisionInfoPreTraverse : public ScrCollisionInfo {
    KX_DECLARE_DTI(ScrCollisionInfoPreTraverse)
   public:
    HitList* mpList = nullptr;
  };

  // A query's candidate list: a run of the pool.
  struct HitList {
    ~HitList() { releaseHitList(this); }
    u8* mpRecord = nullptr;
    u32 mNum = 0;
    u32 mOverflow = 0;
  };
  class HitListPool {
   public:
    struct Run {
      u32 mBlockNum;
      u16 mInUse;
      u16 mFreeBytes;
    };
    static_assert(sizeof(Run) == 8);
    static constexpr u32 kBlockSize = 1152, kBlockNum = 113, kRegionSize = kBlockSize * kBlockNum;
    u8* mpRegion = nullptr;
    u32 mRegionSize = 0;
    Run* mpTable = nullptr;
    const KxDTI* mpAllocator = nullptr;
    u32 mBlockSize = 0;
    u32 mBlockNum = 0;
  };

  // The tuning values of the query core.
  struct QueryTuning {
    f32 mLandTimeLimit[2] = {0.0625f, 0.001f};
    f32 mTuning = 0.75f;
    u32 mPassCount[kThreadSlotNum] = {};
    u32 mPassGroupA[kThreadSlotNum] = {2, 2, 2, 2, 2, 2, 2};
    u32 mPassGroupB[kThreadSlotNum] = {};
    f32 mFastMotionLength = 15.0f;
    f32 mStallMotionLimitSq = 5.0f;
    f32 mStallCos[2] = {0.001f, 0.00001f};
    u32 mTrailing = 1;
    u32 mSbcNumLimit = 256;
  };

  // Reservation groups, in the order the update applies them.
  enum : u32 {
    RESERVE_MOVE = 0,
    RESERVE_MOVE_ALL = 1,
    RESERVE_MOVE_RESET = 2,
    RESERVE_MOVE_RESET_ALL = 3,
    RESERVE_RELEASE = 4,
    RESERVE_REGIST = 5,
    RESERVE_GROUP_NUM = 6,
  };

  explicit sCollision(const cSystemInitializeParam* param = nullptr);
  ~sCollision() override;

  static sCollision* get() { return mpInstance.load(std::memory_order_acquire); }
  static std::atomic<sCollision*> mpInstance;

  // The collision thread slot (0-6) that picks the caller's per-thread
  // buffers: the job-thread index, else the delay-job index plus 2, else
  // kOtherThreadSlot. Works before this system (or the main system) exists.
  static u32 getThreadSlot();
  // Threads with neither index (the loader, sound and platform threads)
  // share this slot; SlotLock serialises them. The framework's own threads
  // use 0-3.
  static constexpr u32 kOtherThreadSlot = 4;
  // Held for the whole of a walk on a slot: takes the shared slot's mutex
  // (recursive, so a walk may nest) and nothing for the others.
  class SlotLock {
   public:
    explicit SlotLock(u32 slot);
    ~SlotLock();
    SlotLock(const SlotLock&) = delete;
    SlotLock& operator=(const SlotLock&) = delete;

   private:
    bool mLocked;
  };

  // ---- virtual slots ----
  void registerProperties(KxPropertyList* list) override;                    // 4
  void reset() override { clearAll(); }                                      // 6
  void update() override;                                                    // 7
  void shiftOrigin(const KxVector3& d, const KxVector3& p) override { setWorldOffset(d, p); }  // 9
  virtual void endFrame();                                                   // 10: after all updates
  virtual bool checkAttribute(u32 filter, const u32* attribute) const;       // 11
  virtual KxColor getDebugColor() const { return KxColor(128, 128, 128, 255); }  // 12
  virtual u32 getDefaultGroupMask() const { return 0x3fffffff; }             // 13

  // Before the first system update of the frame.
  void beginFrame();
  void clearAll();
  // A zero position adds the displacement to the offset; any other replaces it.
  void setWorldOffset(const KxVector3& displacement, const KxVector3& position);

  bool isThreadLock() const { return mThreadLock != 0; }
  void setThreadLock(bool on) { mThreadLock = on ? 1 : 0; }

  // ---- surface settings ----
  void setFloorAngle(f32 degrees);
  void setWallAngle(f32 degrees);
  void setCeilingAngle(f32 degrees);
  f32 getFloorAngle() const { return mFloorAngle; }
  f32 getWallAngle() const { return mWallAngle; }
  f32 getCeilingAngle() const { return mCeilingAngle; }
  f32 getFloorCos() const { return mFloorCos; }
  f32 getWallCos() const { return mWallCos; }
  f32 getCeilingSin() const { return mCeilingSin; }

  // ---- meshes ----
  u32 getSbcNum() const { return mSbcArray.length(); }
  // Null for a handle outside the table or a free entry.
  Sbc* getSbc(s32 handle) const;
  // Registers at once on the calling (game) thread; a resource already held
  // is returned as it is unless a new entry is forced. -1 when refused.
  s32 registSbc(rCollision* resource, u32 type, u32 groupMask, bool forceNew = false, u8 partsPlaced = 0);
  void releaseSbc(u32 handle);
  // Applied at once, not queued; 1 when applied.
  u32 applyPartMove(Sbc* sbc, u32 part, const KxMatrix* matrix, u32 flag);
  u32 applyMoveAll(s32 handle, const KxMatrix* matrix, u32 flag);
  // ---- geometry collision units (registration and removal from any thread) ----
  SbcObject::cRegisterInfo* registGeometry(uScrollCollisionGeometry* unit) { return mSbcObject.registGeometry(unit); }
  void removeGeometry(SbcObject::cRegisterInfo* info) { mSbcObject.removeGeometry(info); }
  bool isRegistered(const SbcObject::cRegisterInfo* info) const { return mSbcObject.isRegistered(info); }
  void updateGeometry(SbcObject::cRegisterInfo* info) { mSbcObject.updateGeometry(info); }

  // ---- reservations (any thread; 1 when queued) ----
  u32 reserveMoveParts(s32 handle, u32 part, const KxMatrix& matrix, u32 flag);
  u32 reserveMoveAll(s32 handle, const KxMatrix& matrix, u32 flag);
  u32 reserveMoveResetParts(s32 handle, u32 part);
  u32 reserveMoveResetAll(s32 handle);
  u32 reserveReleaseSbc(s32 handle);
  // Queues a filled record on the caller's slot; 0 when the queue cannot grow.
  u32 pushReserve(const cSbcMoveReserveInfo& info);
  u32 pushReserve(const cSbcMoveReserveInfoAll& info);
  u32 pushReserve(const cSbcMoveResetReserveInfo& info);
  u32 pushReserve(const cSbcMoveResetReserveInfoAll& info);
  u32 pushReserve(const cSbcRegistReserveInfo& info);
  u32 pushReleaseReserve(s32 handle);
  // Pending elements of a group, and the length and capacity of one queue.
  s32 getPendingNum(u32 group) const {
    return group < RESERVE_GROUP_NUM ? mPendingNum[group].load(std::memory_order_acquire) : 0;
  }
  u32 getReserveNum(u32 group, u32 slot) const;
  u32 getReserveCapacity(u32 group, u32 slot) const;

  // ---- candidate lists ----
  static void initHitList(HitList* list) {
    list->mpRecord = nullptr;
    list->mNum = 0;
    list->mOverflow = 0;
  }
  static void releaseHitList(HitList* list);
  HitListPool& getHitListPool() { return mHitListPool; }

  // ---- query traversal and primitive queries (sCollisionQuery.cpp) ----
  struct TraverseParam;
  using TestFn = u32 (sCollision::*)(ScrCollisionInfo* info, SbcInfo* candidate);
  using BeginFn = void (sCollision::*)(KxGeometry* local, SbcInfo* candidate, ScrCollisionInfo* info);
  using NodeFn = u32 (sCollision::*)(const KxGeometry* shape, TraverseParam* param, Node* node);
  using NodeGeometryFn = u32 (sCollision::*)(TraverseParam* param, const KxGeometry* local, u32 geometry);
  using WalkFn = u32 (sCollision::*)(const KxGeometry* shape, TraverseParam* param);
  // The callbacks of one query kind; an empty slot is skipped.
  struct TraverseCallback {
    TestFn testPolygon = nullptr;
    TestFn testTriangle = nullptr;
    BeginFn beginLocal = nullptr;
    BeginFn beginWorld = nullptr;
    NodeFn testNodeGeometry = nullptr;
    TestFn testCell = nullptr;
  };
  // The walk record of one query, on the caller's stack.
  struct TraverseParam {
    sCollision* mpSystem = nullptr;
    TraverseCallback mCallback[3];
    u32 mCallbackLast = 0;
    u32 mCallbackIndex = 0;
    KxGeomAABB mQueryBox;  // the world box of the query shape
    const KxGeometry* mpShape = nullptr;
    ScrCollisionInfo* mpInfo = nullptr;
    const Param* mpParam = nullptr;
    Sbc* mpSbc = nullptr;
    Node* mpNode = nullptr;
    SbcInfo* mpCandidate = nullptr;
    u32 mSkinSubMesh = 0;
    u32 mSkinPart = 0;
    u8 mSubstitute = 0;
    const KxGeometry* mpSubstituteShape = nullptr;
    const KxGeometry* mpSubstituteLocal = nullptr;
    const HitList* mpList = nullptr;
    const SbcInfo* mpHint = nullptr;
    u8 mOneHitEnd = 0;
    u32 mSlot = 0;
    // The registry id of the geometry unit whose node is being walked.
    u32 mGeometryId = 0;
    // The shape the mesh structures are walked with (local or world).
    const KxGeometry* mpLocalShape = nullptr;
    u32 mResult = 0;

    const TraverseCallback& callback() const { return mCallback[mCallbackIndex % 3]; }
    const KxGeometry* broadShape() const { return mSubstitute && mpSubstituteShape ? mpSubstituteShape : mpShape; }
    const KxGeometry* localShape() const {
      return mSubstitute && mpSubstituteLocal ? mpSubstituteLocal : mpLocalShape;
    }
  };
  // A candidate-list record: the first fields of a candidate.
  struct HitRecord {
    s32 mSbcIndex;
    u32 mPartIndex;
    u32 mPolygonIndex;
    u32 mTriangleIndex;
    Node* mpNode;
    u32 mNodeGeometryIndex;
    s32 mHeightFieldIndex;
    u32 mCellX, mCellZ;
    s32 mCellTriangle;
    u32 mCell;
    u32 mKind;  // 0 mesh polygon, 1 node geometry, 2 height-field triangle, 3 skinned triangle
    // A node geometry's unit, by its registry id (0 for none).
    u32 mGeometryId;
    u8 mPad[12];
  };
  static constexpr u32 kHitRecordSize = 72;
  static_assert(sizeof(HitRecord) == kHitRecordSize);

  u32 traverseAll(const KxGeometry* shape, TraverseParam* param);
  u32 traverseAll(const KxAABB& box, TraverseParam* param);
  u32 traverseList(const KxGeometry* shape, TraverseParam* param);
  u32 traverseHint(const KxGeometry* shape, TraverseParam* param);
  u32 traverseNodeGeometries(Node* node, TraverseParam* param, NodeGeometryFn fn);

  u32 collectCandidates(const KxGeometry* shape, HitList* list, const Param& param);
  bool growHitList(HitList* list, u32 bytesInUse, u32 recordSize = kHitRecordSize);
  u8* allocHitListRun(u32 bytes);
  // The contact's normal is the face's reversed normal unless `edge` says otherwise.
  static bool sweepSphereTriangle(const KxSphere& sphere, const KxVector3& motion, const KxTriangle& triangle,
                                  const KxVector3& normal, u8* edge, KxGeomContact* contact, u32 sides = 7,
                                  u32 options = 0);
  // A sphere (centre moved by `offset`) against one mesh polygon in the
  // candidate's vertex space; the hit triangle is stored in the candidate.
  // `flag`: 0 a face contact, else set as the edge or second-triangle rule says.
  bool sweepSpherePolygon(SbcInfo* candidate, const KxVector3& offset, const KxVector3& motion, const KxSphere& sphere,
                          const Param* param, KxGeomContact* contact, u8* flag, KxTriangle* hitTriangle,
                          f32* distance) const;
  // Distance 0 for a capsule already touching; else the cast's first contact
  // within `bestFraction`. `flag` is set when the contact normal is the
  // face's reversed normal (the opposite sense of the sphere's edge flag).
  static bool sweepCapsuleTriangle(const KxCapsule& capsule, const KxTriangle& triangle, const KxVector3& normal,
                                   const KxVector3& motion, f32* distance, KxGeomContact* contact, u8* flag,
                                   f32 bestFraction, u32 options = 7);
  static bool isNearerContact(f32 bestFraction, f32 bestDistance, f32 fraction, f32 distance) {
    return bestFraction > fraction || (bestFraction <= 0 && bestDistance > distance);
  }
  // Null for another shape type or a level of kScratchLevelNum or more.
  KxGeometry* getScratchShape(const KxGeometry* shape, u32 level, const KxVector3& offset);
  // The box a sweep record's shape covers over its motion (mWorldVector).
  KxGeomAABB* getSweepBox(const ScrCollisionInfo* sweep, u32 level, bool useProbe);
  KxVector3 getCandidateNormal(const SbcInfo& candidate) const;
  // False for a candidate whose mesh, part, triangle or cell is gone.
  bool getCandidateVertices(const SbcInfo& candidate, KxVector3* out) const;
  bool getCandidateWorldVertices(const SbcInfo& candidate, KxVector3* out) const;
  // Rebuilds a candidate from a list record; false for a stale record.
  bool setCandidate(const HitRecord& record, SbcInfo* out, u32 slot) const;

  // ---- segment casts (sCollisionSegment.cpp) ----
  // The query record of a segment cast: the world and working segments and
  // the local vector set; mWorldVector, mDir and mLength hold the world set.
  class ScrCollisionInfoSegment : public ScrCollisionInfoFind {
    KX_DECLARE_DTI(ScrCollisionInfoSegment)
   public:
    KxGeomLineSegment mWorldSegment, mSegment;
    KxVector3 mLocalDir;
    f32 mLocalLength = 0;
    // The set in use: world or local.
    const KxVector3* mpVector = &mWorldVector;
    const KxVector3* mpDir = &mDir;
    const f32* mpLength = &mLength[0];
  };
  // The hit class; 0 for no hit.
  u32 traceLineSegment(const KxLineSegment& segment, bool bothSides, TriangleInfo* out,
                       const Param& param = Param::getDefault());
  // Only the list's candidates; an overflowed list walks everything.
  u32 traceLineSegment(const KxLineSegment& segment, const HitList* list, bool bothSides, TriangleInfo* out,
                       const Param& param);
  // The hint's candidate first, everything when it misses.
  u32 traceLineSegment(const KxLineSegment& segment, const SbcInfo* hint, bool bothSides, TriangleInfo* out,
                       const Param& param);
  u32 traceLineSegment(const KxVector3& p0, const KxVector3& p1, bool bothSides, TriangleInfo* out,
                       const Param& param = Param::getDefault()) {
    return traceLineSegment(KxLineSegment{p0, p1}, bothSides, out, param);
  }
  u32 traceLineSegmentInCache(const KxLineSegment& segment, const HitList* list, bool bothSides, TriangleInfo* out,
                              const Param& param) {
    return traceLineSegment(segment, list, bothSides, out, param);
  }
  u32 traceLineSegmentWithHint(const KxLineSegment& segment, const SbcInfo* hint, bool bothSides, TriangleInfo* out,
                               const Param& param) {
    return traceLineSegment(segment, hint, bothSides, out, param);
  }
  u32 castLineSegment(const KxLineSegment& segment, bool bothSides, TriangleInfo* out, TraverseParam* walk,
                      WalkFn fn);
  void setSegmentCallbacks(TraverseParam* walk, const Param& param, bool bothSides);
  // The surface kind of a hit from its attribute word and world normal's y.
  u32 getSurfaceKind(u32 attribute, f32 ny) const;
  u32 classifyHit(u32 attribute, f32 ny) const { return getSurfaceKind(attribute, ny); }
  // As the surface kind for a tie of equal rates: 0 (never replaces) for an
  // ignored hit or a floor, 2 for mask 1 and 4 for mask 2.
  u32 getTieKind(u32 attribute, f32 ny) const;
  // The attribute word of a hit (a height-field cell's own).
  u32 getHitAttribute(const SbcInfo& hit) const { return hitAttribute(hit); }
  u32 testSegmentQuad(ScrCollisionInfo* info, SbcInfo* candidate);
  u32 testSegmentQuadFront(ScrCollisionInfo* info, SbcInfo* candidate);
  u32 testSegmentTriangle(ScrCollisionInfo* info, SbcInfo* candidate);
  u32 testSegmentTriangleFront(ScrCollisionInfo* info, SbcInfo* candidate);
  u32 testSegmentTriangleEdge(ScrCollisionInfo* info, SbcInfo* candidate);
  u32 testSegmentTriangleEdgeFront(ScrCollisionInfo* info, SbcInfo* candidate);
  void beginSegmentLocal(KxGeometry* local, SbcInfo* candidate, ScrCollisionInfo* info);
  void beginSegmentWorld(KxGeometry* local, SbcInfo* candidate, ScrCollisionInfo* info);
  u32 testSegmentNode(const KxGeometry* shape, TraverseParam* param, Node* node);
  u32 testSegmentGeometry(TraverseParam* param, const KxGeometry* local, u32 geometry);
  u32 testSegmentCell(ScrCollisionInfo* info, SbcInfo* candidate);
  // ---- shape casts (sCollisionShapeCast.cpp) ----
  // A sphere (centre offset from start, radius) moved from start to *end; on
  // a hit *end becomes the stopping position 0.1 off the surface. Returns the
  // hit class, 0 when nothing is hit.
  u32 castSphere(KxVector3* end, const KxVector3& start, const KxSphere& sphere, TriangleInfo* out,
                 const Param& param = Param::getDefault());
  u32 testCastSphereTriangle(ScrCollisionInfo* info, SbcInfo* candidate);
  void beginCastSphereLocal(KxGeometry* local, SbcInfo* candidate, ScrCollisionInfo* info);
  void beginCastSphereWorld(KxGeometry* local, SbcInfo* candidate, ScrCollisionInfo* info);
  u32 castCapsule(KxVector3* end, const KxVector3& start, const KxCapsule& capsule, TriangleInfo* out,
                  const Param& param = Param::getDefault());
  // Type 5 casts a sphere, type 6 a capsule; any other shape hits nothing.
  u32 castShape(KxVector3* end, const KxVector3& start, const KxGeometry* shape, TriangleInfo* out,
                const Param& param = Param::getDefault());
  u32 testCastCapsuleTriangle(ScrCollisionInfo* info, SbcInfo* candidate);
  void beginCastCapsuleLocal(KxGeometry* local, SbcInfo* candidate, ScrCollisionInfo* info);
  void beginCastCapsuleWorld(KxGeometry* local, SbcInfo* candidate, ScrCollisionInfo* info);
  // A planar height-field cell as one rectangle; the kept contact yields to it at the same time.
  u32 testCastSphereCell(ScrCollisionInfo* info, SbcInfo* candidate);
  u32 testCastCapsuleCell(ScrCollisionInfo* info, SbcInfo* candidate);
  // The walk, keep and stopping position common to the single casts.
  u32 finishCast(KxVector3* end, ScrCollisionInfoCastConvex* record, TraverseParam* walk, const KxAABB& swept);
  // After a walk: the stopping position, the output and the class of the
  // kept contact; 0 with *end unchanged when none was kept.
  u32 endCast(KxVector3* end, ScrCollisionInfoCastConvex* record);
  // The table of a shape (5 sphere, 6 capsule); the sweeps' sphere table has
  // no polygon test. Null for any other shape.
  static const TraverseCallback* getCastCallback(u32 shapeType, bool sweep);
  // A sphere against a mesh quad as one plane.
  u32 testCastSpherePolygon(ScrCollisionInfo* info, SbcInfo* candidate);
  u32 testCastNode(const KxGeometry* shape, TraverseParam* param, Node* node);
  u32 testCastNodeGeometry(TraverseParam* param, const KxGeometry* geometry, u32 index);
  // A skinned triangle too thin to carry a plane: an edge or the cross
  // product of two edges near zero, or two edges near parallel.
  static bool isThinTriangle(const KxVector3* v);
  // ---- sphere and capsule sweeps (sCollisionSweep.cpp) ----
  // The shape moves from start towards *end, stopping at contacts and sliding
  // along them; *end gets where it may go. Returns the OR of the contacts'
  // classes, 0 when nothing was touched (*end unchanged).
  u32 sweepSphere(KxVector3* end, const KxVector3& start, const KxSphere& sphere, const Param& param);
  u32 sweepCapsule(KxVector3* end, const KxVector3& start, const KxCapsule& capsule, const Param& param);
  // Only the list's candidates; an overflowed list walks everything.
  u32 sweepSphereList(KxVector3* end, const KxVector3& start, const KxSphere& sphere, const Param& param,
                      const HitList* list);
  u32 sweepCapsuleList(KxVector3* end, const KxVector3& start, const KxCapsule& capsule, const Param& param,
                       const HitList* list);
  // Type 5 sweeps a sphere, type 6 a capsule; any other shape gives 0.
  u32 sweepShape(KxVector3* end, const KxVector3& start, const KxGeometry* shape, const Param& param);
  struct SweepPass;
  // Passes before a sweep gives up whatever its budget (0 would never end).
  static constexpr u32 kSweepPassCap = 64;
  u32 adjustPosition(KxVector3* end, const KxVector3& start, TraverseParam* walk, WalkFn fn, ScrCollisionInfoAdjustPosition* state);
  // 0 slide on, 1 stop here, 2 stop at the pass's start (4 a glide that
  // followed two walls, slid on like 0).
  u32 resolveContact(SweepPass* pass, Param* work, ScrCollisionInfoAdjustPosition* state);
  void adjustFloorNormal(KxVector3* position, const KxVector3& motion, const KxVector3& n, const SbcInfo& hit,
                         const ScrCollisionInfoAdjustPosition& state) const;
  // The probe table's slots: the shape's plain test, then the probe's own for
  // the same candidate when the record is an adjust-position record.
  template <TestFn Plain, bool Cell>
  u32 testWithProbe(ScrCollisionInfo* info, SbcInfo* candidate);
  template <BeginFn Plain, bool Local>
  void beginWithProbe(KxGeometry* local, SbcInfo* candidate, ScrCollisionInfo* info);
  u32 testProbeNode(const KxGeometry* shape, TraverseParam* param, Node* node);
  u32 testProbeNodeGeometry(TraverseParam* param, const KxGeometry* geometry, u32 index);
  // The probe table of a shape (5 sphere, 6 capsule); null for any other.
  static const TraverseCallback* getProbeCallback(u32 shapeType);
  // The class of a sweep contact under a class mode.
  u32 getSweepClass(u32 attribute, f32 ny, u32 mode) const;
  // The slide passes the calling thread's slot counted in its last sweep.
  u32 getSweepPassCount() const;

 private:
  u32 traverseSbcWhole(TraverseParam* param);
  u32 traverseSbcObjects(TraverseParam* param);
  u32 traverseSbcParts(TraverseParam* param);
  u32 traverseNodes(TraverseParam* param);
  u32 traverseSkinMeshes(TraverseParam* param);
  u32 traverseHeightFields(TraverseParam* param);
  u32 traverseTrees(TraverseParam* param, u32 first, u32 second,
                    bool (sCollision::*leaf)(const KxGeometry*, void*, void*));
  bool leafSbcWhole(const KxGeometry* shape, void* object, void* param);
  bool leafSbcObject(const KxGeometry* shape, void* object, void* param);
  bool leafGeometryNode(const KxGeometry* shape, void* object, void* param);
  // The unit's node when the registered unit passes the query's node filters.
  Node* passGeometryNode(const SbcObject::cRegisterInfo* info, const Param& param) const;
  u32 testGeometryNode(TraverseParam* param, const SbcObject::cRegisterInfo* info, Node* node);
  // The registry id of a hint's unit while it is registered with the hinted node; else 0.
  u32 getHintGeometryId(const SbcInfo& hint) const;
  bool leafSbcPart(const KxGeometry* shape, void* object, void* param);
  bool leafSkinMesh(const KxGeometry* shape, void* object, void* param);
  s32 onSkinTriangle(void* param, u32 leaf, void* node);
  bool passSkinMesh(const uDynamicSbc* unit, const Param& param) const;
  bool passSbc(const Sbc* sbc, const Param& param) const;
  void setCandidateSbc(SbcInfo* candidate, const Sbc* sbc, const Sbc::Parts* part, u32 slot) const;
  void setCandidatePart(SbcInfo* candidate, const Sbc* sbc, u32 part) const;
  void beginShape(TraverseParam* param, SbcInfo* candidate, bool local, KxGeomLineSegment* segment, KxGeomAABB* box);
  s32 onSbcPart(void* param, u32 part, const GridStamp* stamp);
  s32 onPolygon(void* param, u32 polygon, const GridStamp* stamp);
  bool checkPolygon(TraverseParam* param, u32 polygon, const GridStamp* stamp);
  u32 dispatchPolygon(TraverseParam* param, u32 polygon);
  s32 onHeightFieldCell(u32 x, u32 z, u32 cell, void* param, const GridStamp* stamp);
  u32 testHeightFieldCell(TraverseParam* param, const GridStamp* stamp);
  u32 retestRecord(TraverseParam* param, const HitRecord& record, const HitRecord* previous);
  u32 retestSkinHint(TraverseParam* param, const SbcInfo& hint);
  bool askTriangleFilter(const TraverseParam* param, const SbcInfo& candidate, const GridStamp* stamp) const;
  u32 collectTriangle(ScrCollisionInfo* info, SbcInfo* candidate);
  void collectBeginLocal(KxGeometry* local, SbcInfo* candidate, ScrCollisionInfo* info);
  void collectBeginWorld(KxGeometry* local, SbcInfo* candidate, ScrCollisionInfo* info);
  u32 collectNode(const KxGeometry* shape, TraverseParam* param, Node* node);
  u32 collectGeometry(TraverseParam* param, const KxGeometry* geometry, u32 index);
  bool appendRecord(ScrCollisionInfoPreTraverse* info, const SbcInfo& candidate, bool mergeQuad, u32 geometryId = 0);
  void freeRun(u32 index);

 public:

  // The floor preference of two sweep contacts: 1 when b lies on floor and a
  // does not, 2 the other way round, else 0.
  u32 compareContactSurface(const KxVector3& dir, const SbcInfo& a, const SbcInfo& b, const Param& param,
                            f32 difference) const;
  bool isBetterContact(const KxVector3& dir, const SbcInfo& a, const ScrCollisionInfoCastConvex& state,
                       const KxVector3& other, f32 distance, f32 limit) const;
  // Debug-draw hooks of the casts; they draw nothing.
  void drawSegment(const KxLineSegment&, const KxColor&) const {}
  void drawAABB(const KxAABB&, const KxAABB&, const KxColor&) const {}
  void drawSweep(const KxGeometry*, const KxVector3&, const KxColor&) const {}

  // ---- scratch shapes of a thread slot and nesting level ----
  KxGeomOBB* getScratchOBB(u32 slot, u32 level) { return &mScratchOBB[slot % kThreadSlotNum][level % kScratchLevelNum]; }
  KxGeomSphere* getScratchSphere(u32 slot, u32 level) {
    return &mScratchSphere[slot % kThreadSlotNum][level % kScratchLevelNum];
  }
  KxGeomCapsule* getScratchCapsule(u32 slot, u32 level) {
    return &mScratchCapsule[slot % kThreadSlotNum][level % kScratchLevelNum];
  }
  KxGeomTriangle* getScratchTriangle(u32 slot, u32 level) {
    return &mScratchTriangle[slot % kThreadSlotNum][level % kScratchLevelNum];
  }
  KxGeomLineSegment* getScratchSegment(u32 slot, u32 level) {
    return &mScratchSegment[slot % kThreadSlotNum][level % kScratchLevelNum];
  }
  KxGeomAABB* getScratchAABB(u32 slot, u32 level) {
    return &mScratchAABB[slot % kThreadSlotNum][level % kScratchLevelNum];
  }

  cSbcArrayBP& getSbcArray() { return mSbcArray; }
  SbcObject& getSbcObject() { return mSbcObject; }
  Collider& getCollider() { return *mpCollider; }
  const QueryTuning& getQueryTuning() const { return mQueryTuning; }
  const KxVector3& getWorldOffset() const { return mWorldOffset; }
  f32 getSegmentBoxLimit() const { return mSegmentBoxLimit; }

  // ---- mesh handles: -1, a handle past the table or a free entry does
  // nothing and reads as 0 or false ----
  void setSbcActive(s32 handle, bool active);
  void setSbcActive(bool active, s32 handle) { setSbcActive(handle, active); }
  bool isSbcActive(s32 handle) const;
  void setSbcType(s32 handle, u32 type);
  u32 getSbcType(s32 handle) const;
  // The lowest set bit becomes the group; the mesh moves to its trees.
  void setSbcGroup(u32 mask, s32 handle);
  u32 getSbcGroup(s32 handle) const;
  u8 getSbcGroupIndex(s32 handle) const;
  u32 getSbcGroupNo(s32 handle) const { return getSbcGroupIndex(handle); }
  void setSbcOwner(void* owner, s32 handle);
  // By part index; a part past the count is ignored.
  void setSbcPartsActive(s32 handle, u32 part, bool active);
  void setSbcPartActive(s32 handle, u32 part, bool active) { setSbcPartsActive(handle, part, active); }
  rCollision* getSbcResource(s32 handle) const;
  // Applied at once; a matrix needs the mesh's resource.
  u32 applyPartMoveByHandle(s32 handle, u32 part, const KxMatrix* matrix, u32 flag);
  u32 applySbcPartMove(s32 handle, u32 part, const KxMatrix* matrix, u32 flag) {
    return applyPartMoveByHandle(handle, part, matrix, flag);
  }
  u32 applySbcMove(s32 handle, const KxMatrix* matrix, u32 flag) { return applyMoveAll(handle, matrix, flag); }
  // Rows 0-2 the rotation of the unit quaternion (x, y, z, w), row 3 the position.
  static KxMatrix matrixFromQuaternion(const KxVector3& position, const KxQuaternion& rotation);
  u32 reserveMoveParts(s32 handle, u32 part, const KxVector3& position, const KxQuaternion& rotation, u32 flag) {
    return reserveMoveParts(handle, part, matrixFromQuaternion(position, rotation), flag);
  }
  u32 reserveMoveAll(s32 handle, const KxVector3& position, const KxQuaternion& rotation, u32 flag) {
    return reserveMoveAll(handle, matrixFromQuaternion(position, rotation), flag);
  }
  // Every part whose user id is `id`; 1 only when all were queued (also when none has it).
  u32 reserveMovePartsByID(s32 handle, s32 id, const KxMatrix& matrix, u32 flag);
  u32 reserveMovePartsByID(s32 handle, s32 id, const KxVector3& position, const KxQuaternion& rotation, u32 flag) {
    return reserveMovePartsByID(handle, id, matrixFromQuaternion(position, rotation), flag);
  }
  // The names the game code uses for the same operations.
  u32 moveSbc(s32 handle, const KxMatrix& matrix, u32 reset) { return reserveMoveAll(handle, matrix, reset); }
  u32 moveSbc(s32 handle, const KxVector3& position, const KxQuaternion& rotation, u32 reset) {
    return reserveMoveAll(handle, position, rotation, reset);
  }
  u32 moveSbcPart(s32 handle, u32 part, const KxMatrix& matrix, u32 reset) {
    return reserveMoveParts(handle, part, matrix, reset);
  }
  u32 moveSbcPart(s32 handle, u32 part, const KxVector3& position, const KxQuaternion& rotation, u32 reset) {
    return reserveMoveParts(handle, part, position, rotation, reset);
  }
  u32 moveSbcParts(s32 handle, s32 id, const KxMatrix& matrix, u32 reset) {
    return reserveMovePartsByID(handle, id, matrix, reset);
  }
  u32 moveSbcParts(s32 handle, s32 id, const KxVector3& position, const KxQuaternion& rotation, u32 reset) {
    return reserveMovePartsByID(handle, id, position, rotation, reset);
  }
  u32 resetSbc(s32 handle, u32 = 0) { return reserveMoveResetAll(handle); }
  u32 resetSbcPart(s32 handle, u32 part) { return reserveMoveResetParts(handle, part); }
  u32 unregistSbc(s32 handle) { return reserveReleaseSbc(handle); }
  bool testAttribute(u32 filter, const u32* attribute) const { return checkAttribute(filter, attribute); }

  // ---- height fields (game thread) ----
  // The entry's index, holding one reference; -1 for a null resource.
  s32 addHeightField(rCollisionHeightField* resource, u32 type, u32 groupMask) {
    return mSbcHeightField.add(resource, type, groupMask);
  }
  void removeHeightField(s32 index) { mSbcHeightField.remove(index); }
  u32 getHeightFieldNum() const { return mSbcHeightField.getNum(); }
  // Null past the count.
  cSbcHeightField::cHeightField* getHeightField(s32 index) const { return mSbcHeightField.get(index); }
  cSbcHeightField::cHeightField* getHeightField(s32 index, s32* indexOut) const {
    if (indexOut) *indexOut = index;
    return mSbcHeightField.get(index);
  }
  cSbcHeightField& getSbcHeightField() { return mSbcHeightField; }

  // ---- skinned meshes (any thread) ----
  cSbcSkinMesh::cRegisterInfo* registerSkinMesh(cUnit* unit) { return mSbcSkinMesh.regist(unit); }
  void unregisterSkinMesh(cSbcSkinMesh::cRegisterInfo* info) { mSbcSkinMesh.release(info); }
  cSbcSkinMesh& getSbcSkinMesh() { return mSbcSkinMesh; }

  u32 mDefaultGroupMask = 0x3fffffff;
  u32 mFloorAttrMask = 0;
  u32 mSlopeAttrMask = 0x80000000;
  u32 mWallAttrMask = 0;
  u8 mColliderEnable = 1;

 private:
  // A growable array of records; the capacity doubles.
  template <class T>
  class ReserveQueue {
   public:
    ReserveQueue() = default;
    ~ReserveQueue() { clear(true); }
    ReserveQueue(const ReserveQueue&) = delete;
    ReserveQueue& operator=(const ReserveQueue&) = delete;
    // False when the buffer could not grow.
    bool push(const T& value) {
      if (mNum == mCapacity && !grow(mCapacity ? mCapacity * 2 : 8)) return false;
      new (&mpBuffer[mNum]) T(value);
      ++mNum;
      return true;
    }
    bool grow(u32 capacity);
    void clear(bool freeBuffer);
    T* begin() const { return mpBuffer; }
    T* end() const { return mpBuffer + mNum; }
    u32 mNum = 0;
    u32 mCapacity = 0;
    T* mpBuffer = nullptr;
  };

  template <class T>
  u32 push(u32 group, ReserveQueue<T>* queues, const T& value);
  void flushReserve();
  template <class T, class F>
  void flushGroup(u32 group, ReserveQueue<T>* queues, F apply);
  void clearReserve();
  // Slots 0 and 1 push only from the game thread and the job worker, which the
  // frame keeps apart from the flush; the others lock.
  static bool slotLocks(u32 slot) { return slot >= 2; }
  void initHitListPool();
  void termHitListPool();
  bool isFloor(u32 attr, f32 y, u32 mode) const;
  u32 hitAttribute(const SbcInfo& hit) const;
  // Moves a whole mesh at once.
  bool applyMoveAllSbc(Sbc* sbc, const KxMatrix* matrix, u32 flag);
  bool getShowModel() const { return false; }
  void setShowModel(bool) {}

  u8 mThreadLock = 0;
  f32 mFloorAngle = 60.0f, mWallAngle = 80.0f, mCeilingAngle = -10.0f;
  f32 mFloorCos = 0.5f, mWallCos = 0, mCeilingSin = 0;
  QueryTuning mQueryTuning;
  cSbcArrayBP mSbcArray;
  SbcObject mSbcObject;
  cSbcSkinMesh mSbcSkinMesh;
  cSbcHeightField mSbcHeightField;
  std::unique_ptr<Collider> mpCollider;

  KxGeomOBB mScratchOBB[kThreadSlotNum][kScratchLevelNum];
  KxGeomSphere mScratchSphere[kThreadSlotNum][kScratchLevelNum];
  KxGeomCapsule mScratchCapsule[kThreadSlotNum][kScratchLevelNum];
  KxGeomTriangle mScratchTriangle[kThreadSlotNum][kScratchLevelNum];
  KxGeomLineSegment mScratchSegment[kThreadSlotNum][kScratchLevelNum];
  KxGeomAABB mScratchAABB[kThreadSlotNum][kScratchLevelNum];

  ReserveQueue<cSbcMoveReserveInfo> mMoveReserve[kThreadSlotNum];
  ReserveQueue<cSbcMoveResetReserveInfo> mMoveResetReserve[kThreadSlotNum];
  ReserveQueue<cSbcRegistReserveInfo> mRegistReserve[kThreadSlotNum];
  ReserveQueue<s32> mReleaseReserve[kThreadSlotNum];
  ReserveQueue<cSbcMoveReserveInfoAll> mMoveAllReserve[kThreadSlotNum];
  ReserveQueue<cSbcMoveResetReserveInfoAll> mMoveResetAllReserve[kThreadSlotNum];
  // Elements pushed and not yet applied, per group: raised with release on
  // push, read with acquire by the flush, lowered by what it applied.
  std::atomic<s32> mPendingNum[RESERVE_GROUP_NUM];
  NativeMutex mSlotMutex[kThreadSlotNum];

  f32 mSegmentBoxLimit = 9000000.0f;
  HitListPool mHitListPool;
  NativeMutex mHitListMutex;
  KxVector3 mWorldOffset;
  u32 mWorldOffsetKept = 0;
};
