/*
 * Loads a triangle mesh file into a single memory block and walks its parts and polygons against a
 * query shape. load empties the mesh, loadBody sizes the block from the header, places tables and
 * search structures through one shared cursor and checks every total, and checkTables then
 * verifies the indices; a failure at any step leads back to clear. The traverse methods all end in
 * walkParts or walkPart, which pick the BVH or grid made at load time.
 */
#include "engine/collision/rCollision.h"

#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/geometry/KxGeometry.h"

KX_DEFINE_DTI(rCollision, cResource, 0);

namespace {

// The grid's own rounding is used for the size sums and for the placing, so the two agree to the
// byte.
constexpr u64 place16(u64 bytes) { return cGridCollision::placedSize(bytes); }
constexpr u32 kSavableCreatableNative = 0x16;

// A kind above 2 is neither BVH nor grid: such a mesh still loads, but no structure is made for
// that level.
bool isBvh(u32 kind) { return kind == 0 || kind == 1; }
bool isGrid(u32 kind) { return kind == 2; }

// Hands out the block's tables and objects in order, each on a 16-byte boundary.
struct Placer {
  // Held by reference because the BVH and grid readers advance the same cursor between takes.
  cBVHCollision::Cursor& c;
  void* take(u64 bytes) {
    const u64 size = place16(bytes);
    // The first test keeps the subtraction in the second from wrapping; comparing used + size with
    // the total could overflow instead.
    if (c.used > c.size || size > c.size - c.used) return nullptr;
    void* p = c.block + c.used;
    c.used += size;
    return p;
  }
};

// Boxes are read one by one because a file record is kFileSize bytes while the array steps by
// sizeof. The reset gives members beyond the file's bytes their defaults.
bool readGridBoxes(KxStreamReader& reader, GridItemBox* boxes, u32 num) {
  for (u32 i = 0; i < num; ++i) {
    boxes[i] = GridItemBox{};
    if (!reader.readAll(&boxes[i], GridItemBox::kFileSize)) return false;
  }
  return true;
}

// BVH walks report leaves without a stamp.
struct BvhBridge {
  // Lives on the stack of walkParts or walkPart for the length of one walk and carries the
  // caller's context and callback through the BVH's single context pointer.
  void* context;
  rCollision::Callback callback;
  static s32 leaf(void* c, void* user, u32 index, void*) {
    auto* b = static_cast<BvhBridge*>(c);
    return b->callback(b->context, user, index, nullptr);
  }
};

}  // namespace

rCollision::rCollision() { addAttr(kSavableCreatableNative); }

rCollision::~rCollision() { clear(); }

bool rCollision::unload() {
  clear();
  return true;
}

void rCollision::clear() {
  // Destroyed in place: the objects live in the block, which is freed once.
  if (mpParts) {
    // After a failed load, slots not reached are null. If part 2 of 5 fails, its object and those
    // of parts 0 and 1 are destroyed and parts 3 and 4 are passed over.
    for (u32 i = 0; i < mHeader.partNum; ++i) {
      if (mpParts[i].pBVH) mpParts[i].pBVH->~cBVHCollision();
      if (mpParts[i].pGrid) mpParts[i].pGrid->~cGridCollision();
    }
  }
  if (mpRootBVH) mpRootBVH->~cBVHCollision();
  if (mpRootGrid) mpRootGrid->~cGridCollision();
  kxClassBlockFree(DTI, mpBlock);
  mpBlock = nullptr;
  mBlockSize = 0;
  mpRootBVH = nullptr;
  mpRootGrid = nullptr;
  mpRootGridBoxes = nullptr;
  mpParts = nullptr;
  mpAttributes = nullptr;
  mpPolygons = nullptr;
  mpTriangles = nullptr;
  mpVertices = nullptr;
  // Only the counts are reset; the kinds, version and bounds in mHeader keep their last values, so
  // emptiness is told by the counts.
  mHeader.partNum = mHeader.attrNum = 0;
  mHeader.polygonNum = mHeader.triangleNum = mHeader.vertexNum = 0;
}

bool rCollision::load(KxStream* stream) {
  clear();
  if (!stream) return false;
  KxStreamReader reader(stream, 4096);
  if (loadBody(reader)) return true;
  // loadBody returns at the first error with the block half filled, and this second clear destroys
  // whatever was made.
  clear();
  return false;
}

// Reads in file order: header, dataSize, part table, each part's BVH section or grid boxes, the
// root's BVH section or boxes, triangles, vertices, attributes, polygons, and last the grid
// sections, parts before root. BVH data thus precedes the tables and grid data follows them.
bool rCollision::loadBody(KxStreamReader& reader) {
  SbcHeader h;
  if (!reader.readAll(&h, sizeof h)) return false;
  // The integer division drops the last two decimal digits, so a hundred version values pass.
  if (h.magic[0] != 'S' || h.magic[1] != 'B' || h.magic[2] != 'C' || h.version / 100 != kSbcVersionBase) return false;
  if (!reader.hasBytes(4)) return false;
  const u32 dataSize = reader.readU32();
  // Widened so the products below cannot wrap: 0x08000000 triangles of 32 bytes would come to 0 in
  // 32 bits.
  const u64 P = h.partNum, A = h.attrNum, N = h.polygonNum, F = h.triangleNum, V = h.vertexNum;
  const bool partGrid = isGrid(h.partKind), rootGrid = isGrid(h.rootKind);
  // Everything but the BVH and grid sections has a fixed size: it must be in
  // the file before any of it is taken. The sections place at most what the
  // file holds.
  const u64 fixed = P * kSbcPartRecord + (partGrid ? N * GridItemBox::kFileSize : 0) +
                    (rootGrid ? P * GridItemBox::kFileSize : 0) + F * kSbcTriangleRecord + V * kSbcVertexRecord +
                    A * kSbcAttrRecord + N * kSbcPolygonRecord;
  const u64 left = cGridCollision::bytesLeft(reader);
  if (fixed > left || dataSize > left - fixed) return false;

  // The block: the tables, the structures and what the sections place.
  u64 size = place16(P * sizeof(SbcPart));
  if (isBvh(h.partKind)) size += P * place16(sizeof(cBVHCollision));
  if (partGrid) size += P * place16(sizeof(cGridCollision));
  if (isBvh(h.rootKind)) size += place16(sizeof(cBVHCollision));
  if (rootGrid) size += place16(sizeof(cGridCollision)) + place16(P * sizeof(GridItemBox));
  size += place16(F * sizeof(SbcTriangle)) + place16(V * sizeof(SbcVertex)) + place16(A * sizeof(SbcAttribute)) +
          place16(N * sizeof(SbcPolygon));
  const u64 fixedBlock = size;
  u64 partBoxes = 0;  // per-part grid boxes are sized once the part table is read
  size += dataSize;
  // Room for the part grid boxes: at most one per polygon per part, checked below.
  const u64 boxRoom = partGrid ? N * sizeof(GridItemBox) + P * 16 : 0;
  size += boxRoom;
  // An empty mesh without structures has size 0; asking for 16 bytes still gives it a block.
  mpBlock = static_cast<u8*>(kxClassBlockAlloc(DTI, size ? size : 16, true));
  if (!mpBlock) return false;
  mBlockSize = size;
  cBVHCollision::Cursor cursor{mpBlock, 0, size};
  Placer placer{cursor};

  mpParts = static_cast<SbcPart*>(placer.take(P * sizeof(SbcPart)));
  // The part count is kept as the objects are made, so that a failure
  // destroys what exists.
  mHeader.partNum = 0;
  if (P && (!mpParts || !reader.readAll(mpParts, P * sizeof(SbcPart)))) return false;
  for (u32 i = 0; i < P; ++i) {
    SbcPart& p = mpParts[i];
    p.pBVH = nullptr;
    p.pGrid = nullptr;
    p.pGridBoxes = nullptr;
    // Summed in 64 bits, since a first index of 0xFFFFFFFF plus 2 would wrap to 1. checkTables
    // relies on this range when it indexes the polygons.
    if (u64(p.polygonFirst) + p.polygonNum > N) return false;
    partBoxes += place16(u64(p.polygonNum) * sizeof(GridItemBox));
  }
  if (partGrid && partBoxes > boxRoom) return false;
  // Set only now that every pointer slot is null. Earlier, a failure would make clear run
  // destructors through pointer values taken from the file.
  mHeader.partNum = h.partNum;

  for (u32 i = 0; i < P; ++i) {
    SbcPart& p = mpParts[i];
    if (isBvh(h.partKind)) {
      void* at = placer.take(sizeof(cBVHCollision));
      if (!at) return false;
      // Stored before the read, so that clear can destroy the object if the read fails.
      p.pBVH = new (at) cBVHCollision;
      if (!p.pBVH->read(reader, p.polygonNum, &cursor)) return false;
      // The reader may stop off a 16-byte boundary, and the next take starts exactly at used: 100
      // becomes 112.
      cursor.used = place16(cursor.used);
    } else if (partGrid) {
      void* at = placer.take(sizeof(cGridCollision));
      if (!at) return false;
      p.pGrid = new (at) cGridCollision;
      if (p.polygonNum) {
        p.pGridBoxes = static_cast<GridItemBox*>(placer.take(u64(p.polygonNum) * sizeof(GridItemBox)));
        if (!p.pGridBoxes || !readGridBoxes(reader, p.pGridBoxes, p.polygonNum)) return false;
      }
    }
  }
  if (isBvh(h.rootKind)) {
    void* at = placer.take(sizeof(cBVHCollision));
    if (!at) return false;
    mpRootBVH = new (at) cBVHCollision;
    if (!mpRootBVH->read(reader, u32(P), &cursor)) return false;
    cursor.used = place16(cursor.used);
  } else if (rootGrid) {
    void* at = placer.take(sizeof(cGridCollision));
    if (!at) return false;
    mpRootGrid = new (at) cGridCollision;
    mpRootGridBoxes = static_cast<GridItemBox*>(placer.take(P * sizeof(GridItemBox)));
    if (P && (!mpRootGridBoxes || !readGridBoxes(reader, mpRootGridBoxes, u32(P)))) return false;
  }

  mpTriangles = static_cast<SbcTriangle*>(placer.take(F * sizeof(SbcTriangle)));
  mpVertices = static_cast<SbcVertex*>(placer.take(V * sizeof(SbcVertex)));
  mpAttributes = static_cast<SbcAttribute*>(placer.take(A * sizeof(SbcAttribute)));
  mpPolygons = static_cast<SbcPolygon*>(placer.take(N * sizeof(SbcPolygon)));
  // The operands run left to right and stop at the first failure, so their order is the file's
  // table order. An empty table is skipped.
  if ((F && (!mpTriangles || !reader.readAll(mpTriangles, F * sizeof(SbcTriangle)))) ||
      (V && (!mpVertices || !reader.readAll(mpVertices, V * sizeof(SbcVertex)))) ||
      (A && (!mpAttributes || !reader.readAll(mpAttributes, A * sizeof(SbcAttribute)))) ||
      (N && (!mpPolygons || !reader.readAll(mpPolygons, N * sizeof(SbcPolygon)))))
    return false;

  // A mesh's grids list polygons or parts: cells without items would report
  // an index past every table.
  auto readGrid = [&](cGridCollision& g, u32 itemNum) {
    return g.read(reader, itemNum, &cursor) && g.getIndexType() != cGridCollision::INDEX_NONE;
  };
  if (partGrid) {
    for (u32 i = 0; i < P; ++i)
      if (!readGrid(*mpParts[i].pGrid, mpParts[i].polygonNum)) return false;
  }
  if (rootGrid && !readGrid(*mpRootGrid, u32(P))) return false;

  // What the sections placed must be what the file said: the fixed tables,
  // objects and part grid boxes, then exactly dataSize.
  const u64 boxesUsed = partGrid ? partBoxes : 0;
  // boxRoom is an upper bound, so the exact partBoxes is compared and any surplus stays unused at
  // the end of the block.
  if (place16(cursor.used) != fixedBlock + boxesUsed + dataSize) return false;

  // Has to come before checkTables, which takes its counts from mHeader.
  mHeader = h;
  mHeader.boxMin[3] = mHeader.boxMax[3] = 0;
  if (!checkTables()) return false;
  for (u32 i = 0; i < F; ++i) {
    SbcTriangle& t = mpTriangles[i];
    const f32 l = t.normal[0] * t.normal[0] + t.normal[1] * t.normal[1] + t.normal[2] * t.normal[2];
    // The squared length is tested: a length of 1.001 gives about 1.002 and is marked, as is a
    // zero normal. The negated comparison also marks NaN, for which the comparison is false.
    t.degenerate = !(std::fabs(l - 1) <= 1e-3f) ? 1 : 0;
  }
  return true;
}

// Polygon, triangle and vertex indices are relative to a part, so they are checked through the
// parts with each part's own bases.
bool rCollision::checkTables() const {
  const u32 A = mHeader.attrNum, F = mHeader.triangleNum, V = mHeader.vertexNum;
  for (u32 i = 0; i < F; ++i)
    if (mpTriangles[i].attr >= A) return false;
  for (u32 i = 0; i < mHeader.partNum; ++i) {
    const SbcPart& p = mpParts[i];
    for (u32 j = 0; j < p.polygonNum; ++j) {
      const SbcPolygon& poly = mpPolygons[p.polygonFirst + j];
      if (poly.attr >= A) return false;
      for (u32 c = 0; c < 4; ++c)
        if (poly.corner[c] > 2) return false;
      for (u32 k = 0; k < 2; ++k) {
        // Only the second triangle may be absent; the same value in the first slot counts as an
        // ordinary index.
        if (k == 1 && poly.triangle[1] == SbcPolygon::kNoTriangle) continue;
        const u64 t = u64(p.triangleFirst) + poly.triangle[k];
        // With triangleFirst 10, a stored 4 and 14 triangles, t is 14, one past the last, and the
        // load fails.
        if (t >= F) return false;
        for (u32 v = 0; v < 3; ++v)
          if (u64(p.vertexFirst) + mpTriangles[t].vertex[v] >= V) return false;
      }
    }
  }
  return true;
}

// ---- walks ----

s32 rCollision::traverseParts(const KxGeometry* shape, void* context, Callback callback, void* user, s32 slot) const {
  return walkParts(shape, context, callback, user, false, slot);
}
s32 rCollision::traversePartsOneHitEnd(const KxGeometry* shape, void* context, Callback callback, void* user,
                                       s32 slot) const {
  return walkParts(shape, context, callback, user, true, slot);
}
s32 rCollision::traversePart(u32 part, const KxGeometry* shape, void* context, Callback callback, void* user,
                             s32 slot) const {
  return walkPart(part, shape, context, callback, user, false, slot);
}
s32 rCollision::traversePartOneHitEnd(u32 part, const KxGeometry* shape, void* context, Callback callback, void* user,
                                      s32 slot) const {
  return walkPart(part, shape, context, callback, user, true, slot);
}

// Returns what the chosen walk returns, or 0 for a null shape or callback, an unloaded mesh or a
// mesh of several parts without a root structure.
s32 rCollision::walkParts(const KxGeometry* shape, void* context, Callback callback, void* user, bool oneHitEnd,
                          s32 slot) const {
  if (!shape || !callback || !mpParts) return 0;
  // A single part needs no root structure: its box is tested directly and the callback's own
  // result is returned. oneHitEnd and slot play no role here.
  if (mHeader.partNum == 1) return shape->isHit(mpParts[0].box()) ? callback(context, user, 0, nullptr) : 0;
  if (mpRootBVH) {
    BvhBridge b{context, callback};
    return oneHitEnd ? mpRootBVH->traverseOneHitEnd(shape, &b, &BvhBridge::leaf, user, slot)
                     : mpRootBVH->traverse(shape, &b, &BvhBridge::leaf, user, slot);
  }
  if (mpRootGrid)
    return oneHitEnd ? mpRootGrid->traverseOneHitEnd(shape, context, callback, user, slot)
                     : mpRootGrid->traverse(shape, context, callback, user, slot);
  return 0;
}

// The part's own box is not tested here; the query goes straight to its structure. A part number
// at or past the count gives 0, as does a part without BVH or grid.
s32 rCollision::walkPart(u32 part, const KxGeometry* shape, void* context, Callback callback, void* user,
                         bool oneHitEnd, s32 slot) const {
  if (!shape || !callback || !mpParts || part >= mHeader.partNum) return 0;
  const SbcPart& p = mpParts[part];
  if (p.pBVH) {
    BvhBridge b{context, callback};
    return oneHitEnd ? p.pBVH->traverseOneHitEnd(shape, &b, &BvhBridge::leaf, user, slot)
                     : p.pBVH->traverse(shape, &b, &BvhBridge::leaf, user, slot);
  }
  if (p.pGrid)
    return oneHitEnd ? p.pGrid->traverseOneHitEnd(shape, context, callback, user, slot)
                     : p.pGrid->traverse(shape, context, callback, user, slot);
  return 0;
}
