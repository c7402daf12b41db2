#pragma once
// A brute-force reference for the dynamic AABB tree: the same box tests over
// a plain list of boxes, random boxes and query shapes of every supported
// type, and a check of the tree's structure.
#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/collision/cDynamicBVHCollision.h"
#include "engine/geometry/KxGeomDistance.h"
#include "engine/geometry/KxGeomOverlap.h"
#include "engine/geometry/KxGeometry.h"

namespace kxtree {

// The box test each query type makes of a node box.
inline bool touches(const KxGeometry& shape, const KxAABB& b) {
  switch (shape.getType()) {
    case KX_GEOM_LINE_SEGMENT:
      return isHitSegmentAABB(b, static_cast<const KxGeomLineSegment&>(shape).mLineSegment, nullptr);
    case KX_GEOM_RAY: return isHitRayAABB(b, static_cast<const KxGeomRay&>(shape).mRay, nullptr);
    case KX_GEOM_SPHERE: return isHitSphereAABB(b, static_cast<const KxGeomSphere&>(shape).mSphere);
    case KX_GEOM_CAPSULE: return isHitCapsuleAABB(static_cast<const KxGeomCapsule&>(shape).mCapsule, b);
    case KX_GEOM_AABB: {
      const KxAABB& a = static_cast<const KxGeomAABB&>(shape).mAABB;
      return !(a.minpos.x > b.maxpos.x || b.minpos.x > a.maxpos.x || a.minpos.y > b.maxpos.y ||
               b.minpos.y > a.maxpos.y || a.minpos.z > b.maxpos.z || b.minpos.z > a.maxpos.z);
    }
    case KX_GEOM_OBB: return isHitOBBAABB(static_cast<const KxGeomOBB&>(shape).mOBB, b);
    case KX_GEOM_RAY_Y: {
      const KxRayY& r = static_cast<const KxGeomRayY&>(shape).mRayY;
      if (!(r.x >= b.minpos.x && r.x <= b.maxpos.x && r.z >= b.minpos.z && r.z <= b.maxpos.z)) return false;
      return r.dir >= 0 ? r.y <= b.maxpos.y : r.y >= b.minpos.y;
    }
    default: return false;
  }
}

// Leaves carry the index of their box; user objects are the index plus one.
inline void* userOf(u32 index) { return reinterpret_cast<void*>(uintptr_t(index) + 1); }
inline u32 indexOf(void* user) { return u32(reinterpret_cast<uintptr_t>(user) - 1); }

// Collects the user objects a query calls back with.
struct Collector {
  std::vector<u32> found;
  bool onLeaf(const KxGeometry*, void* user, void*) {
    found.push_back(indexOf(user));
    return true;
  }
  std::vector<u32> sorted() const {
    std::vector<u32> v = found;
    std::sort(v.begin(), v.end());
    return v;
  }
};

// The indices of the live boxes the shape touches, ascending.
inline std::vector<u32> bruteForce(const KxGeometry& shape, const std::vector<KxAABB>& boxes,
                                   const std::vector<bool>& live) {
  std::vector<u32> out;
  for (u32 i = 0; i < boxes.size(); ++i)
    if (live[i] && touches(shape, boxes[i])) out.push_back(i);
  return out;
}

class Random {
 public:
  explicit Random(u32 seed) : mGen(seed) {}
  f32 uniform(f32 lo, f32 hi) { return std::uniform_real_distribution<f32>(lo, hi)(mGen); }
  u32 index(u32 n) { return std::uniform_int_distribution<u32>(0, n - 1)(mGen); }
  KxVector3 point(f32 extent) { return {uniform(-extent, extent), uniform(-extent, extent), uniform(-extent, extent)}; }
  // A box of sides up to `size` inside the cube of half side `extent`.
  KxAABB box(f32 extent, f32 size) {
    const KxVector3 p = point(extent);
    return {p, {p.x + uniform(0, size), p.y + uniform(0, size), p.z + uniform(0, size)}};
  }
  KxVector3 unit() {
    for (;;) {
      const KxVector3 d = point(1);
      const f32 l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
      if (l > 0.1f && l <= 1) return {d.x / l, d.y / l, d.z / l};
    }
  }

 private:
  std::mt19937 mGen;
};

// One query shape of each supported type, placed at random in the cube.
inline std::vector<std::unique_ptr<KxGeometry>> queryShapes(Random& r, f32 extent) {
  std::vector<std::unique_ptr<KxGeometry>> out;
  auto* seg = new KxGeomLineSegment;
  seg->mLineSegment = {r.point(extent), r.point(extent)};
  out.emplace_back(seg);
  auto* ray = new KxGeomRay;
  ray->mRay = {r.point(extent), r.unit()};
  out.emplace_back(ray);
  auto* sphere = new KxGeomSphere;
  const KxVector3 c = r.point(extent);
  sphere->mSphere = {c.x, c.y, c.z, r.uniform(0.5f, extent * 0.2f)};
  out.emplace_back(sphere);
  auto* capsule = new KxGeomCapsule;
  const KxVector3 a = r.point(extent);
  capsule->mCapsule = {a, a + r.unit() * r.uniform(0, extent * 0.3f), r.uniform(0.2f, extent * 0.1f)};
  out.emplace_back(capsule);
  auto* box = new KxGeomAABB;
  box->mAABB = r.box(extent, extent * 0.3f);
  out.emplace_back(box);
  auto* obb = new KxGeomOBB;
  KxMatrix m;
  m.setRotationXYZ(r.uniform(-3, 3), r.uniform(-3, 3), r.uniform(-3, 3), r.point(extent));
  obb->mOBB.coord = m;
  obb->mOBB.extent = {r.uniform(0.5f, extent * 0.15f), r.uniform(0.5f, extent * 0.15f), r.uniform(0.5f, extent * 0.15f)};
  out.emplace_back(obb);
  auto* rayY = new KxGeomRayY;
  const KxVector3 f = r.point(extent);
  rayY->mRayY = {f.x, f.y, f.z, r.uniform(-1, 1) < 0 ? -1.0f : 1.0f};
  out.emplace_back(rayY);
  return out;
}

inline bool sameBox(const KxAABB& a, const KxAABB& b) {
  return a.minpos == b.minpos && a.maxpos == b.maxpos;
}

// Walks the tree: links agree both ways, every branch box is the union of
// its children's (exactly, or enclosing it when `exact` is false), and the
// leaves are counted. Returns the leaf count; -1 on the first fault.
inline s64 checkTree(const cDynamicBVHCollision& tree, bool exact = true) {
  using Node = cDynamicBVHCollision::Node;
  const Node* root = tree.getRoot();
  if (!root) return tree.getLeafNum() == 0 ? 0 : -1;
  if (root->mpParent) return -1;
  s64 leaves = 0;
  std::vector<const Node*> work{root};
  while (!work.empty()) {
    const Node* n = work.back();
    work.pop_back();
    if (n->isLeaf()) {
      ++leaves;
      continue;
    }
    const Node* c0 = n->getChild(0);
    const Node* c1 = n->getChild(1);
    if (!c0 || c0->mpParent != n || c1->mpParent != n) return -1;
    KxAABB u = {{std::min(c0->mAABB.minpos.x, c1->mAABB.minpos.x), std::min(c0->mAABB.minpos.y, c1->mAABB.minpos.y),
                 std::min(c0->mAABB.minpos.z, c1->mAABB.minpos.z)},
                {std::max(c0->mAABB.maxpos.x, c1->mAABB.maxpos.x), std::max(c0->mAABB.maxpos.y, c1->mAABB.maxpos.y),
                 std::max(c0->mAABB.maxpos.z, c1->mAABB.maxpos.z)}};
    const KxAABB& b = n->mAABB;
    const bool encloses = b.minpos.x <= u.minpos.x && b.minpos.y <= u.minpos.y && b.minpos.z <= u.minpos.z &&
                          b.maxpos.x >= u.maxpos.x && b.maxpos.y >= u.maxpos.y && b.maxpos.z >= u.maxpos.z;
    if (exact ? !sameBox(b, u) : !encloses) return -1;
    if (b.minpos.pad != 0 || b.maxpos.pad != 0) return -1;
    work.push_back(c0);
    work.push_back(c1);
  }
  return leaves == s64(tree.getLeafNum()) ? leaves : -1;
}

}  // namespace kxtree
