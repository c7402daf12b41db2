/*
 * Builds the bytes of a BVHC collision tree from a list of boxes, with optional deliberate damage.
 * makeNodes first lays the tree out as plain child lists, breakNodes then alters chosen child
 * indices, and build writes the header and packs each list into the node format of the chosen
 * kind. The remaining kinds of damage and the final cut are applied while writing. Nodes refer to
 * each other by position in the list, so its order is also the file's order.
 */
#include "tools/builders/BvhcBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "engine/collision/cBVHCollision.h"

namespace kxtest {

namespace {

KxAABB unite(const KxAABB& a, const KxAABB& b) {
  return {{std::fmin(a.minpos.x, b.minpos.x), std::fmin(a.minpos.y, b.minpos.y), std::fmin(a.minpos.z, b.minpos.z)},
          {std::fmax(a.maxpos.x, b.maxpos.x), std::fmax(a.maxpos.y, b.maxpos.y), std::fmax(a.maxpos.z, b.maxpos.z)}};
}

// The child as the writer sees it: a node index or a leaf number, and its box.
struct Child {
  bool node = false;
  // A position in the node list when `node` is true, otherwise a position in the builder's boxes.
  u32 index = 0;
  KxAABB box;
};

// Holds the boxes by reference, so the builder must outlive it. `width` is the most children that
// make gives a node.
struct Maker {
  const std::vector<KxAABB>& boxes;
  u32 width;
  std::vector<std::vector<Child>> nodes;

  // Needs a range that is not empty, since it starts from the first box.
  KxAABB boxOf(const std::vector<u32>& idx, size_t lo, size_t hi) const {
    KxAABB b = boxes[idx[lo]];
    for (size_t i = lo + 1; i < hi; ++i) b = unite(b, boxes[idx[i]]);
    return b;
  }

  // The node over idx[lo, hi), at least two boxes; returns its index.
  u32 make(std::vector<u32>& idx, size_t lo, size_t hi) {
    // The slot is taken before the recursion, so a parent precedes its children and the root is
    // node 0. It is kept as an index because the recursive calls grow `nodes` and may move its
    // elements.
    const u32 self = u32(nodes.size());
    nodes.emplace_back();
    // Sort along the longest axis of the centres.
    KxVector3 cmin = boxes[idx[lo]].minpos + boxes[idx[lo]].maxpos, cmax = cmin;
    // The sum of both corners is twice the centre; the factor changes neither the longest axis nor
    // the sort order.
    for (size_t i = lo; i < hi; ++i) {
      const KxVector3 c = boxes[idx[i]].minpos + boxes[idx[i]].maxpos;
      cmin = {std::fmin(cmin.x, c.x), std::fmin(cmin.y, c.y), std::fmin(cmin.z, c.z)};
      cmax = {std::fmax(cmax.x, c.x), std::fmax(cmax.y, c.y), std::fmax(cmax.z, c.z)};
    }
    const KxVector3 ext = cmax - cmin;
    const int axis = ext.x >= ext.y && ext.x >= ext.z ? 0 : ext.y >= ext.z ? 1 : 2;
    auto key = [&](u32 i) {
      const KxVector3 c = boxes[i].minpos + boxes[i].maxpos;
      return axis == 0 ? c.x : axis == 1 ? c.y : c.z;
    };
    // Only this node's range is reordered, which leaves the parent's other parts intact. Boxes
    // with equal centres keep their order, so the same input gives the same tree.
    std::stable_sort(idx.begin() + long(lo), idx.begin() + long(hi), [&](u32 a, u32 b) { return key(a) < key(b); });
    const size_t n = hi - lo;
    const size_t parts = std::min<size_t>(width, n);
    std::vector<Child> children;
    for (size_t p = 0; p < parts; ++p) {
      // Splits the range as evenly as whole numbers allow: 5 boxes at width 4 give the bounds 0,
      // 1, 2, 3, 5, so three leaves and one child node over two boxes. Every part is smaller than
      // the whole, which ends the recursion.
      const size_t a = lo + n * p / parts, b = lo + n * (p + 1) / parts;
      if (a == b) continue;
      Child c;
      c.box = boxOf(idx, a, b);
      if (b - a == 1) {
        c.index = idx[a];
      } else {
        c.node = true;
        c.index = make(idx, a, b);
      }
      children.push_back(c);
    }
    nodes[self] = children;
    return self;
  }

  // Makes the deepest tree: each node holds one leaf and the node after it, and the last holds two
  // leaves. Four boxes give {leaf 0, node 1}, {leaf 1, node 2}, {leaf 2, leaf 3}. Nodes are pushed
  // in order, so the child index i + 1 is right before that node exists. Needs at least two boxes.
  void makeChain() {
    const size_t n = boxes.size();
    for (size_t i = 0; i + 1 < n; ++i) {
      std::vector<Child> children;
      children.push_back({false, u32(i), boxes[i]});
      if (i + 2 == n) {
        children.push_back({false, u32(i + 1), boxes[i + 1]});
      } else {
        KxAABB rest = boxes[i + 1];
        for (size_t j = i + 2; j < n; ++j) rest = unite(rest, boxes[j]);
        children.push_back({true, u32(i + 1), rest});
      }
      nodes.push_back(children);
    }
  }
};

// No boxes, or a kind other than 1 and 2, gives no nodes. A single box still gets a root, with one
// leaf, because make and makeChain need two.
std::vector<std::vector<Child>> makeNodes(const BvhcBuilder& b) {
  Maker m{b.boxes, b.kind == 1 ? 4u : 2u, {}};
  const size_t n = b.boxes.size();
  if (n == 0 || (b.kind != 1 && b.kind != 2)) return {};
  if (n == 1) {
    m.nodes.push_back({Child{false, 0, b.boxes[0]}});
  } else if (b.chain) {
    m.makeChain();
  } else {
    std::vector<u32> idx(n);
    std::iota(idx.begin(), idx.end(), 0u);
    m.make(idx, 0, n);
  }
  return m.nodes;
}

// Changes the tree in place, using pointers that stay valid because no list is resized. If the
// tree lacks the child a case needs, it stays as it was.
void breakNodes(const BvhcBuilder& b, std::vector<std::vector<Child>>& nodes) {
  using Break = BvhcBuilder::Break;
  Child* firstNode = nullptr;
  Child* lastNode = nullptr;
  Child* firstLeaf = nullptr;
  u32 firstNodeOwner = 0;
  for (u32 i = 0; i < nodes.size(); ++i)
    for (Child& c : nodes[i]) {
      if (c.node) {
        if (!firstNode) firstNode = &c, firstNodeOwner = i;
        lastNode = &c;
      } else if (!firstLeaf) {
        firstLeaf = &c;
      }
    }
  switch (b.breakField) {
    case Break::BackPointer:
      // The child now names the node that holds it, which makes a loop.
      if (firstNode) firstNode->index = firstNodeOwner;
      break;
    case Break::IndexPastCount:
      if (firstNode) firstNode->index = u32(nodes.size());
      break;
    case Break::SharedChild:
      // Needs two different node children; both then lead to the same node.
      if (lastNode && lastNode != firstNode) lastNode->index = firstNode->index;
      break;
    case Break::LeafPastCount:
      if (firstLeaf) firstLeaf->index = u32(b.boxes.size());
      break;
    // Magic, Version and Flags are handled in build.
    default: break;
  }
}

// Copies the value's bytes as they lie in memory, so the output has the host's byte order and the
// struct's own padding.
template <class T>
void append(std::vector<u8>& out, const T& v) {
  const u8* p = reinterpret_cast<const u8*>(&v);
  out.insert(out.end(), p, p + sizeof v);
}

}  // namespace

KxAABB BvhcBuilder::rootBox() const {
  if (boxes.empty()) return {};
  KxAABB r = boxes[0];
  for (const KxAABB& b : boxes) r = unite(r, b);
  return r;
}

// Lays the tree out again to count it; neither breakField nor nodeNumField affects the result.
u32 BvhcBuilder::nodeNum() const { return u32(makeNodes(*this).size()); }

std::vector<u8> BvhcBuilder::build() const {
  std::vector<std::vector<Child>> nodes = makeNodes(*this);
  breakNodes(*this, nodes);
  BvhcHeader h{};
  std::memcpy(h.magic, breakField == Break::Magic ? "BVHX" : "BVHC", 4);
  h.version = breakField == Break::Version ? kBvhcVersion + 1 : kBvhcVersion;
  h.kind = kind;
  const KxAABB root = rootBox();
  h.rootMin[0] = root.minpos.x, h.rootMin[1] = root.minpos.y, h.rootMin[2] = root.minpos.z;
  h.rootMax[0] = root.maxpos.x, h.rootMax[1] = root.maxpos.y, h.rootMax[2] = root.maxpos.z;
  // The override changes only the count in the header, not the number of nodes written.
  h.nodeNum = nodeNumField ? *nodeNumField : u32(nodes.size());
  h.leafNum = u32(boxes.size());
  std::vector<u8> out;
  append(out, h);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const std::vector<Child>& children = nodes[i];
    if (kind == 2) {
      BvhNode2 n{};
      for (size_t c = 0; c < children.size(); ++c) {
        const KxAABB& b = children[c].box;
        n.box[c][0][0] = b.minpos.x, n.box[c][0][1] = b.minpos.y, n.box[c][0][2] = b.minpos.z;
        n.box[c][1][0] = b.maxpos.x, n.box[c][1][1] = b.maxpos.y, n.box[c][1][2] = b.maxpos.z;
        // Stored in 16 bits, so an index above 65535 would wrap.
        n.child[c] = u16(children[c].index);
        n.flags |= u8((children[c].node ? kBvh2Node0 : kBvh2Leaf0) << c);
      }
      if (i == 0 && breakField == Break::Flags) n.flags |= 0x40;
      append(out, n);
    } else {
      BvhNode4 n{};
      u8 flags = 0;
      for (size_t c = 0; c < children.size(); ++c) {
        const KxAABB& b = children[c].box;
        n.minX[c] = b.minpos.x, n.minY[c] = b.minpos.y, n.minZ[c] = b.minpos.z;
        n.maxX[c] = b.maxpos.x, n.maxY[c] = b.maxpos.y, n.maxZ[c] = b.maxpos.z;
        n.child[c] = u16(children[c].index);
        // The low four bits mark node children and the high four mark leaves: a node followed by
        // two leaves gives 0x01 | 0x20 | 0x40 = 0x61. An unused slot has neither bit.
        flags |= u8((children[c].node ? 1u : 0x10u) << c);
      }
      std::memset(n.flags, flags, 4);
      // Flips a bit in one of the four equal flag bytes, so that they disagree.
      if (i == 0 && breakField == Break::Flags) n.flags[3] ^= 0x08;
      append(out, n);
    }
  }
  // A cut at or past the end leaves the data whole.
  if (cutAt && *cutAt < out.size()) out.resize(*cutAt);
  return out;
}

}  // namespace kxtest
