/*
 * Divides a box into cells on the x-z plane and reports the item numbers stored in the cells that
 * a box, segment, ray or vertical line touches. The items live in one of two forms: a growable
 * list per cell, or a packed cell table whose entries point into one index array. Either form can
 * come from a stream through read, which goes through setup, while addItem serves the lists alone.
 * Each traverse call fills a WalkContext, and walk picks the visitor for the storage form, takes a
 * stamp for the thread slot and passes the shape on to the cell stepping. Results are combined
 * with a bitwise or, unless the walk ends at the first non-zero one.
 */
#include "engine/collision/cGridCollision.h"

#include <cmath>
#include <cstring>

#include "engine/collision/sCollision.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/geometry/KxGeometry.h"

KX_DEFINE_DTI(cGridCollision, KxObject, 0);

// The arguments of one walk, passed down to the visitors. Either callback or cellCallback is set,
// and emit calls the one present; note that the two take their arguments in a different order. The
// visitor and the stamp are filled in by walk.
struct cGridCollision::WalkContext {
  void* context;
  Callback callback;
  CellCallback cellCallback;
  void* user;
  Visitor visitor;
  bool oneHitEnd;
  GridStamp stamp;

  s32 emit(u32 x, u32 z, u32 item) const {
    return cellCallback ? cellCallback(context, x, z, item, user, &stamp) : callback(context, user, item, &stamp);
  }
};

namespace {

// A direction component smaller than this counts as parallel to the slab, which avoids dividing by
// a value near zero.
constexpr f32 kParallel = 1.1920929e-7f;  // 2^-23

// A cell coordinate in float, clamped before the conversion so that NaN and
// huge values stay defined; -1 and n stand for "before" and "past" the grid.
s32 cellOf(f32 f, u32 n) {
  if (!(f >= 0)) return -1;  // NaN and negatives
  // With 8 cells, 7.9 gives cell 7, while 8.0 and beyond give 8, the mark for past the grid.
  if (f >= f32(n)) return s32(n);
  return s32(f);
}

// Needs n of at least 1; for n = 0 a non-negative c would come out as -1. Callers leave early when
// the grid has no cells.
s32 clampCell(s32 c, u32 n) { return c < 0 ? 0 : c >= s32(n) ? s32(n) - 1 : c; }

}  // namespace

// ---- set-up and storage ----

bool cGridCollision::setup(const KxAABB& box, u32 cellNumX, u32 cellNumZ, u32 indexType) {
  // The storage form is the reader's, chosen before the set-up.
  const u8 packed = mPacked;
  // Clearing also resets mPacked, so the value is saved above and put back here. The failure paths
  // set it to 0 again and leave an empty grid.
  clear();
  mPacked = packed;
  if (indexType > INDEX_NONE || cellNumX > 0xFFFF || cellNumZ > 0xFFFF) {
    mPacked = 0;
    return false;
  }
  // Zero cells on either axis is a valid set-up: the box is kept, no cell size is computed and no
  // lists are made.
  const bool cells = cellNumX && cellNumZ;
  const f32 width = box.maxpos.x - box.minpos.x, depth = box.maxpos.z - box.minpos.z;
  // Reciprocals of a zero or inverted box would be infinite or NaN.
  if (cells && !(std::isfinite(width) && std::isfinite(depth) && width > 0 && depth > 0)) {
    mPacked = 0;
    return false;
  }
  mMagic = kMagic;
  mVersion = kGrcoVersion;
  mBox = {{box.minpos.x, box.minpos.y, box.minpos.z}, {box.maxpos.x, box.maxpos.y, box.maxpos.z}};
  mOrigin = mBox.minpos;
  mCellNumX = u16(cellNumX);
  mCellNumZ = u16(cellNumZ);
  mIndexType = u8(indexType);
  if (cells) {
    // A width of 100 over 4 cells gives a size of 25 and an inverse of 0.04. The y parts stay 0
    // because the grid has no division in height.
    mCellSize = {width / f32(cellNumX), 0, depth / f32(cellNumZ)};
    mInvCellSize = {1 / mCellSize.x, 0, 1 / mCellSize.z};
  }
  // The nesting levels are reset too, so a set-up must not run inside a walk: the walk's own
  // decrement would wrap the level from 0 to 255, and later walks on that slot would return at
  // once.
  for (auto& s : mStampCounter) s[0] = s[1] = 0;
  for (u8& l : mLevel) l = 0;
  if (!mPacked && mIndexType != INDEX_NONE && cells) {
    const u64 n = u64(cellNumX) * cellNumZ;
    // The lists have to start zeroed, because addItem and clear read num, capacity and items
    // before anything else has written them.
    mpCellLists = static_cast<GridCellList*>(kxClassBlockAlloc(DTI, n * sizeof(GridCellList), true));
    if (!mpCellLists) {
      clear();
      return false;
    }
  }
  return true;
}

void cGridCollision::clear() {
  if (mpCellLists) {
    // The list count comes from the cell numbers, so these must still hold their set-up values
    // here and are zeroed further down.
    const u64 n = u64(mCellNumX) * mCellNumZ;
    for (u64 i = 0; i < n; ++i)
      if (mpCellLists[i].items) kxClassBlockFree(DTI, mpCellLists[i].items);
    kxClassBlockFree(DTI, mpCellLists);
  }
  mpCellLists = nullptr;
  // External tables lie in the block of the cursor's owner. They are forgotten here, not freed.
  if (!mExternal) {
    if (mpCellTable) kxClassBlockFree(DTI, mpCellTable);
    if (mpIndexArray) kxClassBlockFree(DTI, mpIndexArray);
  }
  mpCellTable = nullptr;
  mpIndexArray = nullptr;
  mIndexNum = 0;
  mExternal = false;
  mMagic = mVersion = 0;
  mBox = {};
  mCellSize = mInvCellSize = mOrigin = {};
  mCellNumX = mCellNumZ = 0;
  mIndexType = 0;
  mPacked = 0;
}

// Appends without looking for duplicates. A false return leaves the list as it was.
bool cGridCollision::addItem(u32 x, u32 z, u32 item) {
  if (!mpCellLists || x >= mCellNumX || z >= mCellNumZ) return false;
  if (mIndexType == INDEX_HALF && item > 0xFFFF) return false;
  GridCellList& list = mpCellLists[x + z * mCellNumX];
  const u32 width = mIndexType == INDEX_FULL ? 4 : 2;
  if (list.num == list.capacity) {
    // Capacity is 16 bits wide and grows by 2, so growth stops above 65533, before the sum could
    // wrap. A list that read has filled has no spare room: with 3 items, the next add grows it to
    // 5.
    if (list.capacity > 0xFFFF - 2) return false;
    void* grown = kxClassBlockAlloc(DTI, u64(list.capacity + 2) * width);
    if (!grown) return false;
    // The old items are copied and freed after the new block exists, so a refused allocation loses
    // nothing.
    if (list.num) std::memcpy(grown, list.items, u64(list.num) * width);
    if (list.items) kxClassBlockFree(DTI, list.items);
    list.items = grown;
    list.capacity = u16(list.capacity + 2);
  }
  if (width == 4) static_cast<u32*>(list.items)[list.num] = item;
  else static_cast<u16*>(list.items)[list.num] = u16(item);
  ++list.num;
  return true;
}

u64 cGridCollision::bytesLeft(KxStreamReader& reader) {
  const KxStream* stream = reader.getStream();
  // The reader may already have pulled bytes out of the stream, so what it still buffers is added
  // to what the stream has left.
  return u64(reader.getBuffered()) + (stream ? stream->getRemaining() : 0);
}

void* cGridCollision::place(Cursor* cursor, u64 bytes) {
  // Null for zero bytes is not a failure, so a caller has to handle an empty array before it
  // treats null as one.
  if (!bytes) return nullptr;
  if (!cursor) return kxClassBlockAlloc(DTI, bytes);
  // Rounds the used count up to the next multiple of kPlaceAlign, which must be a power of two for
  // the mask to work.
  const u64 at = (cursor->used + kPlaceAlign - 1) & ~(kPlaceAlign - 1);
  const u64 size = placedSize(bytes);
  // The offset is tested before the subtraction, since size minus at would wrap around if at were
  // the larger.
  if (!cursor->block || at > cursor->size || size > cursor->size - at) return nullptr;
  cursor->used = at + size;
  return cursor->block + at;
}

bool cGridCollision::read(KxStreamReader& reader, u32 itemNum, Cursor* cursor) {
  // Clearing first means that any failure below leaves an empty grid and not the previous
  // contents.
  clear();
  u8 h[GrcoHeader::kSize];
  if (!reader.readAll(h, sizeof h)) return false;
  u32 magic, version;
  // The fields are copied out byte by byte because the header buffer carries no alignment for
  // wider types.
  std::memcpy(&magic, h + GrcoHeader::kMagicAt, 4);
  std::memcpy(&version, h + GrcoHeader::kVersionAt, 4);
  if (magic != kMagic || version != kGrcoVersion) return false;
  f32 mn[3], mx[3];
  std::memcpy(mn, h + GrcoHeader::kMinAt, 12);
  std::memcpy(mx, h + GrcoHeader::kMaxAt, 12);
  u16 nx, nz;
  std::memcpy(&nx, h + GrcoHeader::kCellNumXAt, 2);
  std::memcpy(&nz, h + GrcoHeader::kCellNumZAt, 2);
  const u8 indexType = h[GrcoHeader::kIndexTypeAt];
  // Set before setup, which carries the flag over and makes the per-cell lists when it is 0.
  mPacked = h[GrcoHeader::kPackedAt] ? 1 : 0;
  // Per-cell lists are made at the set-up: only for cells whose count words
  // the file holds.
  if (!mPacked && indexType < INDEX_NONE && u64(nx) * nz * 4 > bytesLeft(reader)) {
    mPacked = 0;
    return false;
  }
  if (!setup({{mn[0], mn[1], mn[2]}, {mx[0], mx[1], mx[2]}}, nx, nz, indexType)) return false;
  // A copy of the cursor, so a failed read hands back the space it had taken from the block.
  const Cursor before = cursor ? *cursor : Cursor{};
  if (!readCells(reader, itemNum, cursor)) {
    // Tables placed at the cursor belong to the owner's block.
    if (cursor) *cursor = before;
    clear();
    return false;
  }
  return true;
}

bool cGridCollision::readCells(KxStreamReader& reader, u32 itemNum, Cursor* cursor) {
  const u64 cells = u64(mCellNumX) * mCellNumZ;
  if (!cells) return true;  // sections without cells carry no cell data
  const u32 width = mIndexType == INDEX_FULL ? 4 : 2;
  if (mPacked) {
    const u64 tableBytes = cells * sizeof(GridCell);
    // The size is tested before the allocation, so a large cell count in a short file cannot
    // reserve memory for data that is not there.
    if (tableBytes > bytesLeft(reader)) return false;
    // Set before the first placement: if a later step fails, clear must already know not to free
    // tables inside the owner's block.
    mExternal = cursor != nullptr;
    mpCellTable = static_cast<GridCell*>(place(cursor, tableBytes));
    if (!mpCellTable || !reader.readAll(mpCellTable, tableBytes)) return false;
    if (mIndexType == INDEX_NONE) return true;
    if (!reader.hasBytes(4)) return false;
    const u32 num = reader.readU32();
    // Computed in 64 bits, because a 32-bit product could wrap for a large count and pass the size
    // test below.
    const u64 bytes = u64(num) * width;
    if (bytes > bytesLeft(reader)) return false;
    mIndexNum = num;
    if (num) {
      mpIndexArray = place(cursor, bytes);
      if (!mpIndexArray || !reader.readAll(mpIndexArray, bytes)) return false;
    }
    // visitPacked reads a cell's run without testing its bounds, so each run is proved here. A
    // cell with first 6 and num 3 needs at least 9 indices; the 64-bit sum cannot wrap.
    for (u64 i = 0; i < cells; ++i)
      if (u64(mpCellTable[i].first) + mpCellTable[i].num > mIndexNum) return false;
    for (u32 i = 0; i < num; ++i) {
      const u32 item = width == 4 ? static_cast<const u32*>(mpIndexArray)[i] : static_cast<const u16*>(mpIndexArray)[i];
      if (item >= itemNum) return false;
    }
    return true;
  }
  if (mIndexType == INDEX_NONE) return true;
  // The stream runs through z inside x, while the lists in memory run through x inside z. With 2
  // by 3 cells the second list in the stream is cell (0, 1), stored at index 2. write uses the
  // same order, and the two must change together.
  for (u32 x = 0; x < mCellNumX; ++x) {
    for (u32 z = 0; z < mCellNumZ; ++z) {
      if (!reader.hasBytes(4)) return false;
      const u32 num = reader.readU32();
      // Each list is sized once, and only for bytes the file holds.
      if (num > 0xFFFF || u64(num) * width > bytesLeft(reader)) return false;
      if (!num) continue;
      GridCellList& list = mpCellLists[x + z * mCellNumX];
      // The block is stored in the list before it is filled, so clear can free it if the read or
      // the item test fails.
      list.items = kxClassBlockAlloc(DTI, u64(num) * width);
      if (!list.items) return false;
      list.capacity = u16(num);
      if (!reader.readAll(list.items, u64(num) * width)) return false;
      list.num = u16(num);
      for (u32 i = 0; i < num; ++i) {
        const u32 item = width == 4 ? static_cast<const u32*>(list.items)[i] : static_cast<const u16*>(list.items)[i];
        if (item >= itemNum) return false;
      }
    }
  }
  return true;
}

void cGridCollision::write(KxStreamWriter& writer, bool headerOnly) const {
  // Zeroed first, so header bytes that no field covers are written as 0.
  u8 h[GrcoHeader::kSize] = {};
  // The constants are written and not the members, so a cleared grid still gives a header that
  // read accepts, with zero cells.
  const u32 magic = kMagic, version = kGrcoVersion;
  std::memcpy(h + GrcoHeader::kMagicAt, &magic, 4);
  std::memcpy(h + GrcoHeader::kVersionAt, &version, 4);
  const f32 mn[3] = {mBox.minpos.x, mBox.minpos.y, mBox.minpos.z}, mx[3] = {mBox.maxpos.x, mBox.maxpos.y, mBox.maxpos.z};
  std::memcpy(h + GrcoHeader::kMinAt, mn, 12);
  std::memcpy(h + GrcoHeader::kMaxAt, mx, 12);
  std::memcpy(h + GrcoHeader::kCellNumXAt, &mCellNumX, 2);
  std::memcpy(h + GrcoHeader::kCellNumZAt, &mCellNumZ, 2);
  h[GrcoHeader::kIndexTypeAt] = mIndexType;
  h[GrcoHeader::kPackedAt] = mPacked;
  writer.write(h, sizeof h);
  // Affects packed grids alone; a grid with per-cell lists writes its cells either way.
  if (mPacked && headerOnly) return;
  const u64 cells = u64(mCellNumX) * mCellNumZ;
  if (!cells) return;
  const u32 width = mIndexType == INDEX_FULL ? 4 : 2;
  if (mPacked) {
    for (u64 i = 0; i < cells; ++i) {
      // Without a table each cell is written as empty, so the data still has the length that the
      // header's cell numbers promise.
      const GridCell c = mpCellTable ? mpCellTable[i] : GridCell{0, 0, 0};
      writer.write(&c, sizeof c);
    }
    if (mIndexType == INDEX_NONE) return;
    writer.writeU32(mIndexNum);
    if (mIndexNum) writer.write(mpIndexArray, u32(u64(mIndexNum) * width));
    return;
  }
  if (mIndexType == INDEX_NONE) return;
  for (u32 x = 0; x < mCellNumX; ++x) {
    for (u32 z = 0; z < mCellNumZ; ++z) {
      const GridCellList& list = mpCellLists[x + z * mCellNumX];
      writer.writeU32(list.num);
      if (list.num) writer.write(list.items, u32(list.num) * width);
    }
  }
}

// ---- cells ----

bool cGridCollision::getCellRange(const KxAABB& box, u32* x0, u32* x1, u32* z0, u32* z1) const {
  if (!mCellNumX || !mCellNumZ) return false;
  // Touching counts as overlap. Height is tested here against the whole box, since the cells
  // themselves do not divide it.
  if (box.minpos.x > mBox.maxpos.x || box.maxpos.x < mBox.minpos.x || box.minpos.y > mBox.maxpos.y ||
      box.maxpos.y < mBox.minpos.y || box.minpos.z > mBox.maxpos.z || box.maxpos.z < mBox.minpos.z)
    return false;
  // With the origin at 0 and 4 cells of 25, a box from x = 30 to 130 gives 1.2 and 5.2, so columns
  // 1 to 3 after clamping. The range is inclusive at both ends.
  const f32 lx = std::fmax(box.minpos.x - mOrigin.x, 0.0f), lz = std::fmax(box.minpos.z - mOrigin.z, 0.0f);
  *x0 = u32(clampCell(cellOf(lx * mInvCellSize.x, mCellNumX), mCellNumX));
  *x1 = u32(clampCell(cellOf((box.maxpos.x - mOrigin.x) * mInvCellSize.x, mCellNumX), mCellNumX));
  *z0 = u32(clampCell(cellOf(lz * mInvCellSize.z, mCellNumZ), mCellNumZ));
  *z1 = u32(clampCell(cellOf((box.maxpos.z - mOrigin.z) * mInvCellSize.z, mCellNumZ), mCellNumZ));
  // An inverted box can pass the overlap test and is turned away here.
  return *x0 <= *x1 && *z0 <= *z1;
}

// The entry is tested against the whole index array and not against cell.num, so the caller must
// keep it below cell.num to stay inside the cell. The 0 returned on a miss looks the same as item
// 0.
u32 cGridCollision::getCellItem(const GridCell& cell, u32 entry) const {
  if (mIndexType == INDEX_NONE || !mpIndexArray) return 0;
  const u64 at = u64(cell.first) + entry;
  if (at >= mIndexNum) return 0;
  return mIndexType == INDEX_FULL ? static_cast<const u32*>(mpIndexArray)[at] : static_cast<const u16*>(mpIndexArray)[at];
}

// ---- the visitors ----

template <class Item, bool kOneHitEnd>
s32 cGridCollision::visitPacked(u32 x, u32 z, WalkContext& walk) const {
  if (x >= mCellNumX || z >= mCellNumZ || !mpCellTable || !mpIndexArray) return 0;
  const GridCell& cell = mpCellTable[x + z * mCellNumX];
  // Relies on readCells having tested each cell's run against the index count.
  const Item* items = static_cast<const Item*>(mpIndexArray) + cell.first;
  s32 result = 0;
  for (u32 i = 0; i < cell.num; ++i) {
    const s32 r = walk.emit(x, z, items[i]);
    // The flag is a template argument, so the choice is fixed at compile time and costs nothing
    // per item.
    if (kOneHitEnd) {
      if (r) return r;
    } else {
      result |= r;
    }
  }
  return result;
}

template <bool kOneHitEnd>
s32 cGridCollision::visitList(u32 x, u32 z, WalkContext& walk) const {
  if (x >= mCellNumX || z >= mCellNumZ || !mpCellLists) return 0;
  const GridCellList& list = mpCellLists[x + z * mCellNumX];
  s32 result = 0;
  for (u32 i = 0; i < list.num; ++i) {
    // The item width is looked up at run time, which lets full and half lists share this function.
    const u32 item =
        mIndexType == INDEX_FULL ? static_cast<const u32*>(list.items)[i] : static_cast<const u16*>(list.items)[i];
    const s32 r = walk.emit(x, z, item);
    if (kOneHitEnd) {
      if (r) return r;
    } else {
      result |= r;
    }
  }
  return result;
}

// A grid without items reports each cell once, with kNoItem. As there is a single call per cell,
// the flag makes no difference inside it; walkShape and the stepping code do the early end between
// cells.
template <bool kOneHitEnd>
s32 cGridCollision::visitNone(u32 x, u32 z, WalkContext& walk) const {
  if (x >= mCellNumX || z >= mCellNumZ) return 0;
  return walk.emit(x, z, kNoItem);
}

// The functions from here on give the visitor table in walk one member per combination. Static
// means the packed tables and Default the per-cell lists; then come the index width and the way
// the walk ends.
s32 cGridCollision::traverseCoreMainStaticFullDefault(u32 x, u32 z, WalkContext& w) const {
  return visitPacked<u32, false>(x, z, w);
}
s32 cGridCollision::traverseCoreMainStaticFullOneHitEnd(u32 x, u32 z, WalkContext& w) const {
  return visitPacked<u32, true>(x, z, w);
}
s32 cGridCollision::traverseCoreMainStaticHalfDefault(u32 x, u32 z, WalkContext& w) const {
  return visitPacked<u16, false>(x, z, w);
}
s32 cGridCollision::traverseCoreMainStaticHalfOneHitEnd(u32 x, u32 z, WalkContext& w) const {
  return visitPacked<u16, true>(x, z, w);
}
s32 cGridCollision::traverseCoreMainStaticNoneDefault(u32 x, u32 z, WalkContext& w) const {
  // The table's contents are not used, but a packed grid that has no table reports nothing.
  return mpCellTable ? visitNone<false>(x, z, w) : 0;
}
s32 cGridCollision::traverseCoreMainStaticNoneOneHitEnd(u32 x, u32 z, WalkContext& w) const {
  return mpCellTable ? visitNone<true>(x, z, w) : 0;
}
s32 cGridCollision::visitCellList(u32 x, u32 z, WalkContext& w) const { return visitList<false>(x, z, w); }
s32 cGridCollision::visitCellListOneHitEnd(u32 x, u32 z, WalkContext& w) const { return visitList<true>(x, z, w); }
s32 cGridCollision::traverseCoreMainDefaultFullDefault(u32 x, u32 z, WalkContext& w) const {
  return visitCellList(x, z, w);
}
s32 cGridCollision::traverseCoreMainDefaultFullOneHitEnd(u32 x, u32 z, WalkContext& w) const {
  return visitCellListOneHitEnd(x, z, w);
}
s32 cGridCollision::traverseCoreMainDefaultHalfDefault(u32 x, u32 z, WalkContext& w) const {
  return visitCellList(x, z, w);
}
s32 cGridCollision::traverseCoreMainDefaultHalfOneHitEnd(u32 x, u32 z, WalkContext& w) const {
  return visitCellListOneHitEnd(x, z, w);
}
s32 cGridCollision::traverseCoreMainDefaultNoneDefault(u32 x, u32 z, WalkContext& w) const {
  return visitNone<false>(x, z, w);
}
s32 cGridCollision::traverseCoreMainDefaultNoneOneHitEnd(u32 x, u32 z, WalkContext& w) const {
  return visitNone<true>(x, z, w);
}

// ---- walks ----

s32 cGridCollision::traverse(const KxGeometry* shape, void* context, Callback callback, void* user, s32 slot) const {
  if (!callback) return 0;
  WalkContext w{context, callback, nullptr, user, nullptr, false, {}};
  return walk(shape, w, slot);
}

s32 cGridCollision::traverseOneHitEnd(const KxGeometry* shape, void* context, Callback callback, void* user,
                                      s32 slot) const {
  if (!callback) return 0;
  WalkContext w{context, callback, nullptr, user, nullptr, true, {}};
  return walk(shape, w, slot);
}

s32 cGridCollision::traverseCells(const KxGeometry* shape, void* context, CellCallback callback, void* user,
                                  s32 slot) const {
  // There is no form of this walk that stops at the first hit: the callback sees each cell, and
  // its results are or-ed together.
  if (!callback) return 0;
  WalkContext w{context, nullptr, callback, user, nullptr, false, {}};
  return walk(shape, w, slot);
}

s32 cGridCollision::walk(const KxGeometry* shape, WalkContext& w, s32 slot) const {
  if (!shape || !mCellNumX || !mCellNumZ) return 0;
  const u32 type = shape->getType();
  // Other shapes give 0, the same as a walk without hits. The default case in walkShape depends on
  // this test, as it casts without looking at the type.
  if (type != KX_GEOM_AABB && type != KX_GEOM_LINE_SEGMENT && type != KX_GEOM_RAY && type != KX_GEOM_RAY_Y) return 0;
  // The caller's mark is resolved before the range test, which would otherwise judge the mark
  // itself.
  if (slot == cBVHCollision::kCallerSlot) slot = s32(sCollision::getThreadSlot());
  if (slot < 0 || slot >= s32(kThreadSlots)) return 0;
  static constexpr Visitor kVisitors[2][3][2] = {
      {{&cGridCollision::traverseCoreMainDefaultFullDefault, &cGridCollision::traverseCoreMainDefaultFullOneHitEnd},
       {&cGridCollision::traverseCoreMainDefaultHalfDefault, &cGridCollision::traverseCoreMainDefaultHalfOneHitEnd},
       {&cGridCollision::traverseCoreMainDefaultNoneDefault, &cGridCollision::traverseCoreMainDefaultNoneOneHitEnd}},
      {{&cGridCollision::traverseCoreMainStaticFullDefault, &cGridCollision::traverseCoreMainStaticFullOneHitEnd},
       {&cGridCollision::traverseCoreMainStaticHalfDefault, &cGridCollision::traverseCoreMainStaticHalfOneHitEnd},
       {&cGridCollision::traverseCoreMainStaticNoneDefault, &cGridCollision::traverseCoreMainStaticNoneOneHitEnd}}};
  // The middle index requires the index types to be numbered full, half, none from 0. setup
  // refuses anything above INDEX_NONE, which keeps it inside the table.
  w.visitor = kVisitors[mPacked ? 1 : 0][mIndexType][w.oneHitEnd ? 1 : 0];

  // Held for the whole walk, callbacks included. A callback that starts another walk on the same
  // slot takes it again while it is held.
  const sCollision::SlotLock lock{u32(slot)};
  u8& level = mLevel[slot];
  // A third nested walk would reach past the stamp counters.
  if (level >= kNestLevels) return 0;
  // Each slot and nesting level counts separately, so a nested walk leaves the outer stamp alone.
  // An item listed in several cells is reported for each of them, under the same stamp throughout
  // the walk.
  w.stamp = {++mStampCounter[slot][level], u32(slot), level};
  ++level;
  const s32 result = walkShape(shape, w);
  --level;
  return result;
}

s32 cGridCollision::walkShape(const KxGeometry* shape, WalkContext& w) const {
  switch (shape->getType()) {
    case KX_GEOM_AABB: {
      u32 x0, x1, z0, z1;
      if (!getCellRange(static_cast<const KxGeomAABB*>(shape)->mAABB, &x0, &x1, &z0, &z1)) return 0;
      s32 result = 0;
      for (u32 x = x0; x <= x1; ++x) {
        for (u32 z = z0; z <= z1; ++z) {
          const s32 r = (this->*w.visitor)(x, z, w);
          if (w.oneHitEnd && r) return r;
          result |= r;
        }
      }
      return result;
    }
    case KX_GEOM_LINE_SEGMENT: {
      const KxLineSegment& s = static_cast<const KxGeomLineSegment*>(shape)->mLineSegment;
      return walkSegment(s.p0, s.p1, w);
    }
    case KX_GEOM_RAY: {
      const KxRay& ray = static_cast<const KxGeomRay*>(shape)->mRay;
      // Where the ray enters and leaves the grid box (slabs, closed).
      f32 t0 = 0, t1 = 3.4028235e38f;
      const f32 from[3] = {ray.from.x, ray.from.y, ray.from.z}, dir[3] = {ray.dir.x, ray.dir.y, ray.dir.z};
      const f32 lo[3] = {mBox.minpos.x, mBox.minpos.y, mBox.minpos.z}, hi[3] = {mBox.maxpos.x, mBox.maxpos.y, mBox.maxpos.z};
      for (u32 a = 0; a < 3; ++a) {
        // A ray parallel to this axis never crosses its two planes, so it either starts between
        // them or misses the box.
        if (std::fabs(dir[a]) < kParallel) {
          if (!(from[a] >= lo[a] && from[a] <= hi[a])) return 0;
          continue;
        }
        // For a box from 0 to 100, a start at -50 and a direction of 1, the ray enters at 50 and
        // leaves at 150. A negative direction swaps the two.
        f32 ta = (lo[a] - from[a]) / dir[a], tb = (hi[a] - from[a]) / dir[a];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::fmax(t0, ta);
        t1 = std::fmin(t1, tb);
        // Written as a negation so that NaN also counts as a miss. Because t0 starts at 0, a box
        // behind the ray fails here as well.
        if (!(t0 <= t1)) return 0;
      }
      return walkSegment(ray.from + ray.dir * t0, ray.from + ray.dir * t1, w);
    }
    default: {
      const KxRayY& r = static_cast<const KxGeomRayY*>(shape)->mRayY;
      // The height of the line is not looked at, so the callback has to judge it.
      if (!(r.x >= mBox.minpos.x && r.x <= mBox.maxpos.x && r.z >= mBox.minpos.z && r.z <= mBox.maxpos.z)) return 0;
      // The far edge belongs to the box: with 4 cells of 25, x = 100 gives 4 and is clamped to
      // column 3.
      const u32 x = u32(clampCell(cellOf((r.x - mOrigin.x) * mInvCellSize.x, mCellNumX), mCellNumX));
      const u32 z = u32(clampCell(cellOf((r.z - mOrigin.z) * mInvCellSize.z, mCellNumZ), mCellNumZ));
      return (this->*w.visitor)(x, z, w);
    }
  }
}

s32 cGridCollision::walkSegment(KxVector3 p0, KxVector3 p1, WalkContext& w) const {
  const u32 nx = mCellNumX, nz = mCellNumZ;
  // In cell units; floor (not truncation) keeps a point just left of the grid out of column 0.
  f32 ax = (p0.x - mOrigin.x) * mInvCellSize.x, az = (p0.z - mOrigin.z) * mInvCellSize.z;
  f32 bx = (p1.x - mOrigin.x) * mInvCellSize.x, bz = (p1.z - mOrigin.z) * mInvCellSize.z;
  if (!(std::isfinite(ax) && std::isfinite(az) && std::isfinite(bx) && std::isfinite(bz))) return 0;
  auto cell = [](f32 f, u32 n) { return f < 0 ? -1 : cellOf(std::floor(f), n); };
  s32 cx0 = cell(ax, nx), cz0 = cell(az, nz), cx1 = cell(bx, nx), cz1 = cell(bz, nz);
  // Visits a straight run of cells in one column or row, from the lower cell to the higher
  // whatever the segment's direction. A run from -1 to 3 visits 0 to 3; one wholly before or past
  // the grid visits nothing.
  auto run = [&](bool alongZ, s32 fixed, s32 from, s32 to) -> s32 {
    const u32 nFixed = alongZ ? nx : nz, nRun = alongZ ? nz : nx;
    if (fixed < 0 || fixed >= s32(nFixed)) return 0;
    if (from > to) std::swap(from, to);
    if (to < 0 || from >= s32(nRun)) return 0;
    from = clampCell(from, nRun);
    to = clampCell(to, nRun);
    s32 result = 0;
    for (s32 i = from; i <= to; ++i) {
      const s32 r = alongZ ? (this->*w.visitor)(u32(fixed), u32(i), w) : (this->*w.visitor)(u32(i), u32(fixed), w);
      if (w.oneHitEnd && r) return r;
      result |= r;
    }
    return result;
  };
  // Both ends in one column, or below in one row, need no clipping, since run cuts the range
  // itself.
  if (cx0 == cx1) return run(true, cx0, cz0, cz1);
  if (cz0 == cz1) return run(false, cz0, cx0, cx1);
  // Clip to the grid rectangle from both ends.
  f32 t0 = 0, t1 = 1;
  const f32 start[2] = {ax, az}, d[2] = {bx - ax, bz - az}, hi[2] = {f32(nx), f32(nz)};
  for (u32 a = 0; a < 2; ++a) {
    if (std::fabs(d[a]) < kParallel) {
      if (!(start[a] >= 0 && start[a] <= hi[a])) return 0;
      continue;
    }
    // Going from -2 to 6 across 4 cells, the segment is inside from t = 0.25 to 0.75.
    f32 ta = (0 - start[a]) / d[a], tb = (hi[a] - start[a]) / d[a];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::fmax(t0, ta);
    t1 = std::fmin(t1, tb);
    if (!(t0 <= t1)) return 0;
  }
  const f32 sx = ax + d[0] * t0, sz = az + d[1] * t0, ex = ax + d[0] * t1, ez = az + d[1] * t1;
  // A clipped end can lie exactly on the far edge, or just outside through rounding, so the cells
  // are clamped back into the grid.
  cx0 = clampCell(cell(sx, nx), nx), cz0 = clampCell(cell(sz, nz), nz);
  cx1 = clampCell(cell(ex, nx), nx), cz1 = clampCell(cell(ez, nz), nz);
  if (cx0 == cx1 && cz0 == cz1) return (this->*w.visitor)(u32(cx0), u32(cz0), w);
  if (cx0 == cx1) return run(true, cx0, cz0, cz1);
  if (cz0 == cz1) return run(false, cz0, cx0, cx1);
  // Rows along the axis with the smaller span.
  const bool rowsAlongX = std::abs(cx1 - cx0) <= std::abs(cz1 - cz0);
  // For a row axis of z the coordinates are passed swapped, and traverseSpan swaps them back when
  // it calls the visitor. A span of 2 columns by 5 rows is walked as 3 long runs along z.
  return rowsAlongX ? traverseSpan(sx, sz, ex, ez, true, w) : traverseSpan(sz, sx, ez, ex, false, w);
}

// Steps one row of axis a at a time from (a0, b0) to (a1, b1), in cell units
// inside the grid, visiting in each row the run of b cells the segment crosses.
s32 cGridCollision::traverseSpan(f32 a0, f32 b0, f32 a1, f32 b1, bool alongX, WalkContext& w) const {
  const u32 na = alongX ? mCellNumX : mCellNumZ, nb = alongX ? mCellNumZ : mCellNumX;
  auto cell = [](f32 f, u32 n) { return clampCell(f < 0 ? -1 : cellOf(std::floor(f), n), n); };
  const s32 ra0 = cell(a0, na), ra1 = cell(a1, na);
  const s32 step = ra1 >= ra0 ? 1 : -1;
  const f32 da = a1 - a0, db = b1 - b0;
  s32 enter = cell(b0, nb);
  const s32 last = cell(b1, nb);
  s32 result = 0;
  // One run per row: at most the cell count of the row axis plus one.
  const s32 rows = std::abs(ra1 - ra0) + 1;
  s32 row = ra0;
  for (s32 i = 0; i < rows; ++i, row += step) {
    s32 leave = last;
    if (i + 1 < rows) {
      // The edge where the segment leaves this row: the upper one when stepping up, the lower one
      // when stepping down.
      const f32 boundary = f32(step > 0 ? row + 1 : row);
      const f32 t = da != 0 ? (boundary - a0) / da : 1;
      // From (0.5, 0.5) to (2.5, 6.5) row 0 ends at t = 0.25 with b = 2, and row 1 at t = 0.75
      // with b = 5. The rows visit cells 0 to 2, 2 to 5 and 5 to 6. Limiting t to 0..1 keeps
      // rounding from carrying b past the ends.
      leave = cell(b0 + db * std::fmin(std::fmax(t, 0.0f), 1.0f), nb);
    }
    const s32 bs = leave >= enter ? 1 : -1;
    // The test sits at the end of the body so that the leaving cell is visited too, and a row has
    // at least one cell.
    for (s32 b = enter;; b += bs) {
      const s32 r = alongX ? (this->*w.visitor)(u32(row), u32(b), w) : (this->*w.visitor)(u32(b), u32(row), w);
      if (w.oneHitEnd && r) return r;
      result |= r;
      if (b == leave) break;
    }
    // The next row begins in the b cell where the segment crossed the edge, so neighbouring rows
    // share it and no gap opens.
    enter = leave;
  }
  return result;
}
