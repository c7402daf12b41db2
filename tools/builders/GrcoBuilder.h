#pragma once
// Writes grid sections ("grco") over a list of item boxes as the reader
// expects them: each item is listed in every cell its box reaches (closed),
// packed (one cell table and index array) or as per-cell lists, with u32, u16
// or no items. One field can be broken for the bad-file tables, and the
// section can be cut short.
#include <optional>
#include <vector>

#include "engine/core/KxShape.h"
#include "engine/core/KxTypes.h"

namespace kxtest {

class GrcoBuilder {
 public:
  enum class Break {
    None,
    Magic,
    Version,
    IndexType,     // 3
    FlatBox,       // the box's maximum x is its minimum
    CellPastIndex, // the last cell's count reaches one past the index array
    ItemPastCount, // the first item listed is the item count
    ListCount,     // the first list's count is far past the bytes left
    IndexNum,      // the index array's count is far past the bytes left
  };

  std::vector<KxAABB> items;
  // The grid box; the items' union when not given.
  std::optional<KxAABB> box;
  u32 cellNumX = 4, cellNumZ = 4;
  u32 indexType = 0;
  bool packed = true;
  Break breakField = Break::None;
  std::optional<size_t> cutAt;

  std::vector<u8> build() const;
  KxAABB gridBox() const;
  // The bytes a read with a cursor places there.
  u64 placedBytes() const;
  // The items of cell (x, z) in listing order.
  std::vector<std::vector<u32>> cells() const;
};

}  // namespace kxtest
