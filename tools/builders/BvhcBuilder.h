#pragma once
// Writes static BVH sections ("BVHC") over a list of boxes as the reader
// expects them: kind 0 (the header only), 2 (binary nodes, split at the
// median of the longest axis) or 1 (four-wide nodes, four runs along it).
// Nodes are numbered as they are made, so every child's index is above its
// parent's; leaf numbers are the boxes' indices. One field can be broken for
// the bad-file tables, and the section can be cut short.
#include <optional>
#include <vector>

#include "engine/core/KxShape.h"
#include "engine/core/KxTypes.h"

namespace kxtest {

class BvhcBuilder {
 public:
  enum class Break {
    None,
    Magic,
    Version,
    BackPointer,     // the first node child points at its own node
    IndexPastCount,  // the first node child is the node count
    SharedChild,     // the last node child repeats the first
    LeafPastCount,   // the first leaf is the box count
    Flags,           // the root's flags get a bit the format does not know
  };

  u32 kind = 2;
  std::vector<KxAABB> boxes;
  // A chain instead of a balanced tree: node i holds leaf i and node i + 1,
  // so the depth is the box count less two (kinds 1 and 2).
  bool chain = false;
  Break breakField = Break::None;
  std::optional<u32> nodeNumField;
  // The section ends after this many bytes.
  std::optional<size_t> cutAt;

  std::vector<u8> build() const;
  // The number of node records build() writes.
  u32 nodeNum() const;
  KxAABB rootBox() const;
};

}  // namespace kxtest
