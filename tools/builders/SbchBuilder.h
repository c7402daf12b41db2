#pragma once
// Writes height-field files ("sbch") from a lattice of heights: per cell its
// two triangles' normals, attribute numbers, present, planar and flat flags,
// its box and corners, the split diagonal; a packed grid (through
// GrcoBuilder) lists each cell in its own grid cell. One field can be broken
// for the bad-file tables, and the file can be cut short. readSource takes
// the readable form of data/collision/ground.txt.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/KxShape.h"
#include "engine/core/KxTypes.h"

namespace kxtest {

class SbchBuilder {
 public:
  enum class Break {
    None,
    Magic,
    Version,
    HeightNum,      // one height fewer than the lattice holds
    CornerPast,     // the first cell's x1 is cellNumX + 1
    CornerNegative, // the first cell's z0 is -1
    CellAttr,       // the first cell's attribute 1 is the attribute count
    GridItem,       // the grid lists the cell count
    CellNumPast,    // a cell count far past the file
    GridSection,    // the grid's magic is wrong
  };

  u32 cellNumX = 4, cellNumZ = 4;
  f32 originX = 0, originZ = 0, cellSizeX = 1, cellSizeZ = 1;
  // (cellNumX + 1) x (cellNumZ + 1), row by row along x; all 0 when empty.
  std::vector<f32> heights;
  std::vector<u32> attributes{1};
  // Per cell (x + z * cellNumX); 0 when not given.
  std::vector<u8> diagonal;
  std::vector<std::array<u16, 2>> cellAttr;
  // Cells listed in every grid cell their closed box touches, so that
  // neighbours share the grid cells along their edges.
  bool shareEdges = false;
  Break breakField = Break::None;
  std::optional<size_t> cutAt;

  std::vector<u8> build() const;
  f32 height(u32 i, u32 k) const;
  // The cell's box as the file holds it.
  KxAABB cellBox(u32 x, u32 z) const;
  // "cells nx nz", "size sx sz", "origin x z", "attr word", "row h ...",
  // "diagonal x z", "cellattr x z a0 a1"; '#' starts a comment.
  bool readSource(const std::string& text, std::string* error);
  // A field of random heights over the given lattice with random diagonals.
  static SbchBuilder randomField(u32 nx, u32 nz, u32 seed);
};

}  // namespace kxtest
