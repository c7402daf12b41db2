// Any bytes given to the static BVH's reader load or fail cleanly, placed at
// a mesh block's cursor or in the tree's own block. The first four bytes are
// the owner's leaf count (u16), the cursor's room in 64-byte steps (0: no
// cursor) and a query seed; the rest is the section. A loaded tree is then
// walked: every supported shape on the pooled stacks, the four-wide tree also
// recursively (the same leaves), one-hit-end, and a walk nested in its
// callback; a kind-0 section is built and refitted over boxes made from the
// seed first. Every reported leaf lies below the owner's count.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/collision/cBVHCollision.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/geometry/KxGeometry.h"

namespace {

void checkAt(bool ok, int line) {
  if (ok) return;
  std::fprintf(stderr, "cBVHCollisionFuzz: the check at line %d failed\n", line);
  std::abort();
}
#define check(ok) checkAt((ok), __LINE__)

struct Leaves {
  u32 leafNum = 0;
  const cBVHCollision* nest = nullptr;
  const KxGeometry* nestShape = nullptr;
  std::vector<u32> found;
  s32 onLeaf(void*, u32 leaf, void*) {
    check(leaf < leafNum);
    found.push_back(leaf);
    if (nest) {
      Leaves inner;
      inner.leafNum = leafNum;
      nest->traverse(nestShape, &inner, &Leaves::onLeaf, nullptr, false, 0);
    }
    return s32(leaf & 3) + 1;
  }
};

std::vector<u32> walk(const cBVHCollision& tree, const KxGeometry& shape, u32 leafNum, s32 slot, bool nest = false) {
  Leaves l;
  l.leafNum = leafNum;
  if (nest) l.nest = &tree, l.nestShape = &shape;
  tree.traverse(&shape, &l, &Leaves::onLeaf, nullptr, false, slot);
  return l.found;
}

void use(const cBVHCollision& tree, u32 leafNum, u8 seed) {
  const f32 s = f32(seed) - 128;
  KxGeomAABB box;
  box.mAABB = {{s - 20, -20, s - 30}, {s + 20, 20, s + 30}};
  KxGeomLineSegment seg;
  seg.mLineSegment = {{-100, s, -50}, {100, -s, 50}};
  KxGeomRay ray;
  ray.mRay = {{-100, 0, s}, {1, 0, 0}};
  KxGeomRayY rayY;
  rayY.mRayY = {s, 100, 0, seed & 1 ? 1.0f : -1.0f};
  const KxGeometry* shapes[] = {&box, &seg, &ray, &rayY};
  for (const KxGeometry* shape : shapes) {
    const std::vector<u32> pooled = walk(tree, *shape, leafNum, 0);
    if (tree.getKind() == 1) check(walk(tree, *shape, leafNum, 9) == pooled);
    Leaves one;
    one.leafNum = leafNum;
    const s32 first = tree.traverse(shape, &one, &Leaves::onLeaf, nullptr, true, 1);
    check((first != 0) == !pooled.empty());
    check(one.found.size() <= 1);
    walk(tree, *shape, leafNum, 2, true);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  static const bool stacks = (cBVHCollision::initTraverseStack(), cBVHCollision::hasTraverseStack());
  check(stacks);
  if (size < 4) return 0;
  const u32 leafNum = u32(data[0]) | u32(data[1]) << 8;
  const u32 room = u32(data[2]) * 64;
  const u8 seed = data[3];
  std::vector<u8> section(data + 4, data + size);
  KxMemoryStream stream(section.data(), u32(section.size()), KxMemoryStream::READABLE);
  KxStreamReader reader(&stream, 4096);
  std::vector<u8> block(room ? room + 16 : 0);
  cBVHCollision::Cursor cursor{block.data(), 16, block.size()};
  cBVHCollision tree;
  const bool ok = tree.read(reader, leafNum, room ? &cursor : nullptr);
  if (!ok) {
    check(cursor.used == 16);
    check(!tree.getNodes2() && !tree.getNodes4() && tree.getNodeNum() == 0);
    return 0;
  }
  check(room ? cursor.used <= cursor.size : cursor.used == 16);
  if (tree.getKind() == 0) {
    std::vector<KxAABB> boxes;
    for (u32 i = 0; i < (leafNum & 0x3ff); ++i) {
      const f32 x = f32((i * 37 + seed) % 200) - 100, z = f32((i * 91) % 200) - 100;
      boxes.push_back({{x, -5, z}, {x + 3, 5, z + 3}});
    }
    check(tree.setLeafNum(u32(boxes.size()), true));
    check(tree.buildOnline({{-100, -5, -100}, {103, 5, 103}}, boxes.data(), false));
    use(tree, u32(boxes.size()), seed);
    for (KxAABB& b : boxes) b.maxpos.y += 10;
    check(tree.buildOnline({{-100, -5, -100}, {103, 15, 103}}, boxes.data(), false));
    use(tree, u32(boxes.size()), seed);
    return 0;
  }
  use(tree, leafNum, seed);
  return 0;
}
