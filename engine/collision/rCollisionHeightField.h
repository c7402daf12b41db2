#pragma once
// A height field ("sbch"): a regular lattice of heights over the x-z plane,
// every grid cell two triangles between four samples, with stored normals,
// attribute numbers and flat/planar flags, and a grid listing the cells.
// A load checks every index the cells and the grid hold against the tables
// it read (corners inside the lattice, grid items below the cell count,
// attribute numbers below the attribute count) and the counts against the
// bytes left, so a loaded field never points outside itself.
//
// Concurrency: cell stamps are per collision thread slot and nesting level,
// so walks on different slots may share a field; loads must not overlap walks.
#include "engine/collision/cGridCollision.h"
#include "engine/core/cResource.h"

struct SbcAttribute;

namespace nHeightField {
constexpr u32 MAGIC = 0x48434253;  // the bytes 'S', 'B', 'C', 'H'
constexpr u32 VERSION = 2010092900;
constexpr u32 HEADER_SIZE = 20;
constexpr u32 CELL_SIZE = 69, ATTR_SIZE = 32;
}  // namespace nHeightField

struct SbchCell {
  KxVector3 normal0{};
  u16 attr0 = 0;
  u16 attr1 = 0;
  KxVector3 normal1{};
  u8 present0 = 1;
  u8 present1 = 1;
  u8 planar = 0;
  u8 flat = 0;
  GridItemBox box;
  s16 x0 = 0, z0 = 0, x1 = 0, z1 = 0;
  u8 diagonal = 0;
};

class rCollisionHeightField : public cResource {
  KX_DECLARE_DTI(rCollisionHeightField)
 public:
  struct Triangle {
    KxVector3 v[3];
  };
  struct CellGeometry {
    KxVector3 p00, p01, p10, p11;
    Triangle triangle[2];
  };
  // Called with (object, x, z, cell index, user word, stamp); results are ORed.
  using Callback = s32 (*)(void* object, u32 x, u32 z, u32 cell, void* user, const GridStamp* stamp);

  rCollisionHeightField();
  ~rCollisionHeightField() override;

  const char* getExtension() const override { return "sbch"; }  // slot 7
  bool load(KxStream* stream) override;                          // slot 13
  // False unless grid, cells, heights and (when counted) attributes are held.
  bool save(KxStream* stream) override;                          // slot 14
  void clear() override;                                         // slot 17
  bool unload() override {
    clear();
    return true;
  }

  // The cell listed first in grid cell (x, z); -1 outside the grid or for an
  // empty grid cell.
  s32 getCell(s32 x, s32 z) const;
  // False for a cell index past the count or a triangle above 1.
  bool getCellTriangle(u32 cell, u32 triangle, Triangle* out) const;
  bool getCellGeometry(u32 cell, CellGeometry* out) const;
  // Zero / null outside the grid.
  KxVector3 getTriangleNormal(s32 x, s32 z, u32 triangle) const;
  const SbcAttribute* getTriangleAttribute(s32 x, s32 z, u32 triangle) const;
  // True when the cell's stamp for the stamp's slot and level differs from it.
  bool isCellStamped(s32 x, s32 z, const GridStamp& stamp) const;
  // The grid walk visiting each cell once per walk; slot -1 is the caller's.
  s32 traverse(const KxGeometry* shape, void* object, Callback callback, void* user, s32 slot = -1) const;
  template <class T>
  s32 traverse(const KxGeometry* shape, T* object, s32 (T::*fn)(u32, u32, u32, void*, const GridStamp*), void* user,
               s32 slot = -1) const {
    struct Bound {
      T* object;
      s32 (T::*fn)(u32, u32, u32, void*, const GridStamp*);
    } bound{object, fn};
    auto thunk = [](void* o, u32 x, u32 z, u32 cell, void* u, const GridStamp* s) {
      Bound* b = static_cast<Bound*>(o);
      return (b->object->*b->fn)(x, z, cell, u, s);
    };
    return traverse(shape, &bound, +thunk, user, slot);
  }

  u32 getMagic() const { return mMagic; }
  u32 getVersion() const { return mVersion; }
  const cGridCollision* getGrid() const { return mpGrid; }
  const SbchCell* getCells() const { return mpCells; }
  u32 getCellNum() const { return mCellNum; }
  const SbcAttribute* getAttributes() const { return mpAttributes; }
  u32 getAttributeNum() const { return mAttributeNum; }
  const f32* getHeights() const { return mpHeights; }
  u32 getHeightNum() const { return mHeightNum; }
  // The world position of lattice sample (i, k).
  KxVector3 getSample(s32 i, s32 k) const;

 private:
  bool loadBody(KxStreamReader& reader);
  bool checkTables() const;

  u32 mMagic = 0;
  u32 mVersion = 0;
  cGridCollision* mpGrid = nullptr;
  SbchCell* mpCells = nullptr;
  u32 mCellNum = 0;
  SbcAttribute* mpAttributes = nullptr;
  u32 mAttributeNum = 0;
  f32* mpHeights = nullptr;
  u32 mHeightNum = 0;
};
