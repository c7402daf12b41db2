#pragma once
// The static triangle collision mesh ("sbc"): parts, each with a BVH or grid
// over its polygons, and one more structure over the parts. A loaded mesh is
// one zero-filled block holding every table and structure.
//
// Concurrency: a loaded mesh is read-only for walks except the grid stamps;
// two walks at once must use different collision thread slots.
#include <cstddef>

#include "engine/collision/cBVHCollision.h"
#include "engine/collision/cGridCollision.h"
#include "engine/core/cResource.h"

class KxGeometry;
class KxStreamReader;

// ---- the file's records (little-endian) ----

struct SbcHeader {
  u8 magic[3];  // 'S', 'B', 'C'
  u8 unchecked;
  u32 version;
  u32 rootKind;  // 0 or 1 BVH, 2 grid, else none
  u32 partKind;
  u16 partNum;
  u16 attrNum;
  u32 polygonNum;
  u32 triangleNum;
  u32 vertexNum;
  u8 reserved[16];
  f32 boxMin[4];  // the fourth word is 0 in memory
  f32 boxMax[4];
};
static_assert(offsetof(SbcHeader, version) == 4 && offsetof(SbcHeader, rootKind) == 8 &&
              offsetof(SbcHeader, partKind) == 12 && offsetof(SbcHeader, partNum) == 16 &&
              offsetof(SbcHeader, attrNum) == 18 && offsetof(SbcHeader, polygonNum) == 20 &&
              offsetof(SbcHeader, triangleNum) == 24 && offsetof(SbcHeader, vertexNum) == 28 &&
              offsetof(SbcHeader, reserved) == 32 && offsetof(SbcHeader, boxMin) == 48 &&
              offsetof(SbcHeader, boxMax) == 64);
static_assert(sizeof(SbcHeader) == 80);

struct SbcPart {
  f32 boxMin[4];
  f32 boxMax[4];
  // Run-time slots; the file's values are cleared.
  cBVHCollision* pBVH;
  cGridCollision* pGrid;
  GridItemBox* pGridBoxes;
  u32 polygonFirst;
  u16 polygonNum;
  u8 pad0[2];
  u32 triangleFirst;
  u8 pad1[4];
  u32 vertexFirst;
  u8 pad2[4];
  s32 userId;  // negative: none
  u8 pad3[12];

  KxAABB box() const { return {{boxMin[0], boxMin[1], boxMin[2]}, {boxMax[0], boxMax[1], boxMax[2]}}; }
};
static_assert(sizeof(void*) == 8, "the part's run-time slots are 8 bytes");
static_assert(offsetof(SbcPart, boxMax) == 16 && offsetof(SbcPart, pBVH) == 32 && offsetof(SbcPart, pGrid) == 40 &&
              offsetof(SbcPart, pGridBoxes) == 48 && offsetof(SbcPart, polygonFirst) == 56 &&
              offsetof(SbcPart, polygonNum) == 60 && offsetof(SbcPart, triangleFirst) == 64 &&
              offsetof(SbcPart, vertexFirst) == 72 && offsetof(SbcPart, userId) == 80);
static_assert(sizeof(SbcPart) == 96);

// One triangle, or a quad of two triangles sharing the edge Q0-Q1: corners
// A, B, C name Q0, Q1, Q2 among the first triangle's vertices, D names Q3
// among the second's.
struct SbcPolygon {
  static constexpr u16 kNoTriangle = 0xFFFF;
  u16 triangle[2];  // relative to the part's first triangle
  u8 corner[4];
  u16 attr;
};
static_assert(offsetof(SbcPolygon, corner) == 4 && offsetof(SbcPolygon, attr) == 8 && sizeof(SbcPolygon) == 10);

struct SbcTriangle {
  // Edge bytes for V0V1, V1V2, V2V0: 0 or bit 1 set makes the edge active.
  static constexpr u8 kEdgeActive = 2, kEdgeInner = 1;
  f32 normal[3];
  u16 vertex[3];  // relative to the part's first vertex
  u16 attr;
  u8 pad[4];
  u8 edge[3];
  // Set by the loader when the stored normal is not unit (a zero-length edge
  // in the file); the shape casts skip such triangles.
  u8 degenerate;
  u8 pad1[4];
};
static_assert(offsetof(SbcTriangle, vertex) == 12 && offsetof(SbcTriangle, attr) == 18 &&
              offsetof(SbcTriangle, edge) == 24 && offsetof(SbcTriangle, degenerate) == 27);
static_assert(sizeof(SbcTriangle) == 32);

struct SbcVertex {
  f32 pos[3];
  u8 pad[4];
};
static_assert(sizeof(SbcVertex) == 16);

struct SbcAttribute {
  u32 flags;  // bits 0-29 collision classes, bit 30 inverted match
  u8 data[28];
};
static_assert(sizeof(SbcAttribute) == 32);

constexpr u32 kSbcVersionBase = 20150216;  // version / 100
constexpr u32 kSbcPartRecord = 96, kSbcTriangleRecord = 32, kSbcVertexRecord = 16, kSbcAttrRecord = 32,
              kSbcPolygonRecord = 10;

class rCollision : public cResource {
  KX_DECLARE_DTI(rCollision)
 public:
  // Called with (context, user value, index, grid stamp or null).
  using Callback = cGridCollision::Callback;

  rCollision();
  ~rCollision() override;

  const char* getExtension() const override { return "sbc"; }  // slot 7
  bool unload() override;                                     // slot 9
  // False, the mesh left empty, for a wrong magic or version, counts or
  // sections the file cannot hold, a failed allocation, a bad BVH or grid
  // section, a grid without items (index type 2), an index outside its
  // table, a corner selector above 2, or
  // sections that do not place exactly dataSize bytes.
  bool load(KxStream* stream) override;  // slot 13
  void clear() override;                 // slot 17: the same as unload

  s32 traverseParts(const KxGeometry* shape, void* context, Callback callback, void* user, s32 slot) const;
  s32 traversePartsOneHitEnd(const KxGeometry* shape, void* context, Callback callback, void* user, s32 slot) const;
  s32 traversePart(u32 part, const KxGeometry* shape, void* context, Callback callback, void* user, s32 slot) const;
  s32 traversePartOneHitEnd(u32 part, const KxGeometry* shape, void* context, Callback callback, void* user,
                            s32 slot) const;
  template <class T>
  s32 traverseParts(const KxGeometry* shape, T* object, s32 (T::*fn)(void*, u32, const GridStamp*), void* user,
                    bool oneHitEnd, s32 slot) const {
    Bound<T> bound{object, fn};
    return oneHitEnd ? traversePartsOneHitEnd(shape, &bound, &Bound<T>::thunk, user, slot)
                     : traverseParts(shape, &bound, &Bound<T>::thunk, user, slot);
  }
  template <class T>
  s32 traversePart(u32 part, const KxGeometry* shape, T* object, s32 (T::*fn)(void*, u32, const GridStamp*),
                   void* user, bool oneHitEnd, s32 slot) const {
    Bound<T> bound{object, fn};
    return oneHitEnd ? traversePartOneHitEnd(part, shape, &bound, &Bound<T>::thunk, user, slot)
                     : traversePart(part, shape, &bound, &Bound<T>::thunk, user, slot);
  }

  const SbcHeader& getHeader() const { return mHeader; }
  u32 getPartNum() const { return mHeader.partNum; }
  u32 getAttributeNum() const { return mHeader.attrNum; }
  u32 getPolygonNum() const { return mHeader.polygonNum; }
  u32 getTriangleNum() const { return mHeader.triangleNum; }
  u32 getVertexNum() const { return mHeader.vertexNum; }
  const SbcPart* getParts() const { return mpParts; }
  const SbcAttribute* getAttributes() const { return mpAttributes; }
  const SbcPolygon* getPolygons() const { return mpPolygons; }
  const SbcTriangle* getTriangles() const { return mpTriangles; }
  const SbcVertex* getVertices() const { return mpVertices; }
  const cBVHCollision* getRootBVH() const { return mpRootBVH; }
  const cGridCollision* getRootGrid() const { return mpRootGrid; }
  GridItemBox* getRootGridBoxes() const { return mpRootGridBoxes; }
  u64 getBlockSize() const { return mBlockSize; }

 private:
  template <class T>
  struct Bound {
    T* object;
    s32 (T::*fn)(void*, u32, const GridStamp*);
    static s32 thunk(void* c, void* u, u32 index, const GridStamp* s) {
      Bound* b = static_cast<Bound*>(c);
      return (b->object->*b->fn)(u, index, s);
    }
  };

  bool loadBody(KxStreamReader& reader);
  bool checkTables() const;
  s32 walkParts(const KxGeometry* shape, void* context, Callback callback, void* user, bool oneHitEnd, s32 slot) const;
  s32 walkPart(u32 part, const KxGeometry* shape, void* context, Callback callback, void* user, bool oneHitEnd,
               s32 slot) const;

  SbcHeader mHeader{};
  cBVHCollision* mpRootBVH = nullptr;
  cGridCollision* mpRootGrid = nullptr;
  GridItemBox* mpRootGridBoxes = nullptr;
  SbcPart* mpParts = nullptr;
  SbcAttribute* mpAttributes = nullptr;
  SbcPolygon* mpPolygons = nullptr;
  SbcTriangle* mpTriangles = nullptr;
  SbcVertex* mpVertices = nullptr;
  u8* mpBlock = nullptr;
  u64 mBlockSize = 0;
};
