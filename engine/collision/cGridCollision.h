#pragma once
// A uniform grid over the x-z plane: every cell lists the items (polygons of a
// mesh part, parts of a mesh, blocks of a height field) whose boxes reach into
// it. A walk visits the cells a query shape crosses and hands each listed item
// to a callback together with a query stamp, new for every walk, by which the
// callback tests an item met in several cells once.
//
// Concurrency: the stamp counters and nesting levels are per collision thread
// slot, so threads on different slots may walk one grid at once; filling the
// per-cell lists must not overlap a walk.
#include <cstddef>

#include "engine/collision/cBVHCollision.h"
#include "engine/core/KxObject.h"
#include "engine/core/KxShape.h"

class KxGeometry;
class KxStreamReader;
class KxStreamWriter;

// ---- the section's records ----

// The "grco" header as the file lays it out: 46 bytes.
struct GrcoHeader {
  static constexpr u32 kMagicAt = 0, kVersionAt = 4, kMinAt = 8, kMaxAt = 24, kCellNumXAt = 40, kCellNumZAt = 42,
                       kIndexTypeAt = 44, kPackedAt = 45, kSize = 46;
};
constexpr u32 kGrcoVersion = 2009111700;

// A packed cell: its items are the index array's entries first .. first + num.
struct GridCell {
  u16 num;
  u16 reserved;
  u32 first;
};
static_assert(sizeof(GridCell) == 8 && offsetof(GridCell, first) == 4);

// A cell of a grid that is not packed.
struct GridCellList {
  void* items = nullptr;  // u32 or u16 by the grid's index type
  u16 num = 0;
  u16 capacity = 0;
};

// The per-item box an owner keeps beside a grid: the file's 28 bytes, then
// one query stamp per collision thread slot and nesting level.
struct GridItemBox {
  static constexpr u32 kFileSize = 28;
  static constexpr u32 kStampNum = 14;
  f32 min[3] = {0, 0, 0};
  u32 tag = 0xFFFFFFFF;
  f32 max[3] = {0, 0, 0};
  u32 stamp[kStampNum] = {};

  u32& stampOf(u32 slot, u32 level) { return stamp[slot * 2 + level]; }
  KxAABB box() const { return {{min[0], min[1], min[2]}, {max[0], max[1], max[2]}}; }
};
static_assert(offsetof(GridItemBox, tag) == 12 && offsetof(GridItemBox, max) == 16 &&
              offsetof(GridItemBox, stamp) == GridItemBox::kFileSize);

// What a walk hands its callbacks.
struct GridStamp {
  u32 stamp;
  u32 slot;
  u32 level;
};

class cGridCollision : public KxObject {
  KX_DECLARE_DTI(cGridCollision)
 public:
  using Cursor = cBVHCollision::Cursor;
  enum IndexType : u8 { INDEX_FULL = 0, INDEX_HALF = 1, INDEX_NONE = 2 };
  static constexpr u32 kThreadSlots = 7;
  static constexpr u32 kNestLevels = 2;
  static constexpr u32 kNoItem = 0xFFFFFFFF;
  static constexpr u32 kAnyItemNum = 0xFFFFFFFF;
  // Tables placed at a cursor start on this boundary; owners size for it.
  static constexpr u64 kPlaceAlign = 16;
  static constexpr u64 placedSize(u64 bytes) { return (bytes + kPlaceAlign - 1) & ~(kPlaceAlign - 1); }

  // Called with (context, user value, item, stamp); results are ORed.
  using Callback = s32 (*)(void* context, void* user, u32 item, const GridStamp* stamp);
  // Called with (context, cell x, cell z, item, user value, stamp).
  using CellCallback = s32 (*)(void* context, u32 x, u32 z, u32 item, void* user, const GridStamp* stamp);

  cGridCollision() = default;
  ~cGridCollision() override { clear(); }
  cGridCollision(const cGridCollision&) = delete;
  cGridCollision& operator=(const cGridCollision&) = delete;

  // False, leaving an empty grid, for an index type above 2 or, with cells,
  // a box without positive finite width and depth.
  bool setup(const KxAABB& box, u32 cellNumX, u32 cellNumZ, u32 indexType);
  // Reads one section; every item must stay below `itemNum`. With a cursor the
  // packed tables are placed there (each on kPlaceAlign). False, the grid
  // empty and the cursor where it was, on a wrong magic or version, a cut, an
  // index type above 2, a bad box, a table that does not fit the cursor or
  // the bytes left, per-cell lists whose count words the bytes left cannot hold, a cell reaching past the index array or an item past
  // `itemNum`.
  bool read(KxStreamReader& reader, u32 itemNum = kAnyItemNum, Cursor* cursor = nullptr);
  // Writes the section; a packed grid with `headerOnly` stops after the type bytes.
  void write(KxStreamWriter& writer, bool headerOnly = false) const;
  void clear();

  // Appends an item to a cell's list (grids that are not packed, index type
  // 0 or 1); false outside the grid or when the list cannot grow.
  bool addItem(u32 x, u32 z, u32 item);

  // False when the box misses the grid box (closed); else the cell range.
  bool getCellRange(const KxAABB& box, u32* x0, u32* x1, u32* z0, u32* z1) const;
  u32 getCellItem(const GridCell& cell, u32 entry) const;

  s32 traverse(const KxGeometry* shape, void* context, Callback callback, void* user, s32 slot) const;
  s32 traverseOneHitEnd(const KxGeometry* shape, void* context, Callback callback, void* user, s32 slot) const;
  s32 traverseCells(const KxGeometry* shape, void* context, CellCallback callback, void* user, s32 slot) const;
  template <class T>
  s32 traverse(const KxGeometry* shape, T* object, s32 (T::*fn)(void*, u32, const GridStamp*), void* user,
               bool oneHitEnd, s32 slot) const {
    struct Bound {
      T* object;
      s32 (T::*fn)(void*, u32, const GridStamp*);
    } bound{object, fn};
    auto thunk = [](void* c, void* u, u32 item, const GridStamp* s) {
      Bound* b = static_cast<Bound*>(c);
      return (b->object->*b->fn)(u, item, s);
    };
    return oneHitEnd ? traverseOneHitEnd(shape, &bound, +thunk, user, slot)
                     : traverse(shape, &bound, +thunk, user, slot);
  }

  const KxAABB& getBox() const { return mBox; }
  const KxVector3& getCellSize() const { return mCellSize; }
  const KxVector3& getInvCellSize() const { return mInvCellSize; }
  const KxVector3& getOrigin() const { return mOrigin; }
  u32 getCellNumX() const { return mCellNumX; }
  u32 getCellNumZ() const { return mCellNumZ; }
  u32 getIndexType() const { return mIndexType; }
  bool isPacked() const { return mPacked != 0; }
  bool isExternal() const { return mExternal; }
  bool isSetUp() const { return mMagic == kMagic; }
  u32 getIndexNum() const { return mIndexNum; }
  const GridCell* getCellTable() const { return mpCellTable; }
  const GridCellList* getCellLists() const { return mpCellLists; }
  u32 getStampCounter(u32 slot, u32 level) const { return mStampCounter[slot][level]; }

  // The bytes a reader can still deliver: its buffer and the stream's rest.
  static u64 bytesLeft(KxStreamReader& reader);

  struct WalkContext;
  using Visitor = s32 (cGridCollision::*)(u32 x, u32 z, WalkContext& walk) const;

 private:
  static constexpr u32 kMagic = 0x6f637267;  // "grco"

  s32 walk(const KxGeometry* shape, WalkContext& walk, s32 slot) const;
  s32 walkShape(const KxGeometry* shape, WalkContext& walk) const;
  s32 walkSegment(KxVector3 p0, KxVector3 p1, WalkContext& walk) const;
  s32 traverseSpan(f32 a0, f32 b0, f32 a1, f32 b1, bool alongX, WalkContext& walk) const;
  bool readCells(KxStreamReader& reader, u32 itemNum, Cursor* cursor);
  void* place(Cursor* cursor, u64 bytes);

  s32 traverseCoreMainStaticFullDefault(u32 x, u32 z, WalkContext& walk) const;
  s32 traverseCoreMainStaticFullOneHitEnd(u32 x, u32 z, WalkContext& walk) const;
  s32 traverseCoreMainStaticHalfDefault(u32 x, u32 z, WalkContext& walk) const;
  s32 traverseCoreMainStaticHalfOneHitEnd(u32 x, u32 z, WalkContext& walk) const;
  s32 traverseCoreMainStaticNoneDefault(u32 x, u32 z, WalkContext& walk) const;
  s32 traverseCoreMainStaticNoneOneHitEnd(u32 x, u32 z, WalkContext& walk) const;
  s32 traverseCoreMainDefaultFullDefault(u32 x, u32 z, WalkContext& walk) const;
  s32 traverseCoreMainDefaultFullOneHitEnd(u32 x, u32 z, WalkContext& walk) const;
  s32 traverseCoreMainDefaultHalfDefault(u32 x, u32 z, WalkContext& walk) const;
  s32 traverseCoreMainDefaultHalfOneHitEnd(u32 x, u32 z, WalkContext& walk) const;
  s32 traverseCoreMainDefaultNoneDefault(u32 x, u32 z, WalkContext& walk) const;
  s32 traverseCoreMainDefaultNoneOneHitEnd(u32 x, u32 z, WalkContext& walk) const;
  s32 visitCellList(u32 x, u32 z, WalkContext& walk) const;
  s32 visitCellListOneHitEnd(u32 x, u32 z, WalkContext& walk) const;
  template <class Item, bool kOneHitEnd>
  s32 visitPacked(u32 x, u32 z, WalkContext& walk) const;
  template <bool kOneHitEnd>
  s32 visitList(u32 x, u32 z, WalkContext& walk) const;
  template <bool kOneHitEnd>
  s32 visitNone(u32 x, u32 z, WalkContext& walk) const;

  u32 mMagic = 0;
  u32 mVersion = 0;
  bool mExternal = false;
  KxAABB mBox{};
  KxVector3 mCellSize{};
  KxVector3 mInvCellSize{};
  KxVector3 mOrigin{};
  GridCellList* mpCellLists = nullptr;
  u16 mCellNumX = 0;
  u16 mCellNumZ = 0;
  mutable u32 mStampCounter[kThreadSlots][kNestLevels] = {};
  mutable u8 mLevel[kThreadSlots] = {};
  u8 mIndexType = 0;
  u8 mPacked = 0;
  GridCell* mpCellTable = nullptr;
  u32 mIndexNum = 0;
  void* mpIndexArray = nullptr;
};
