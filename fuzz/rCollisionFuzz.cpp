// Any bytes given to the collision mesh's loader load or fail cleanly, the
// mesh left empty on failure; a loaded mesh is walked: parts and polygons by
// boxes, segments, rays and vertical rays, all hits and one-hit-end, every
// reported part below the part count and every polygon inside its part, and
// every polygon's triangles and vertices read. The resource is then loaded
// again from the same bytes, as a resource that held a mesh is.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/collision/rCollision.h"
#include "engine/core/KxStream.h"
#include "engine/geometry/KxGeometry.h"

namespace {

void checkAt(bool ok, int line) {
  if (ok) return;
  std::fprintf(stderr, "rCollisionFuzz: the check at line %d failed\n", line);
  std::abort();
}
#define check(ok) checkAt((ok), __LINE__)

struct Walk {
  const rCollision* mesh;
  const KxGeometry* shape;
  u32 part = 0;
  f32 sum = 0;
  s32 onPart(void*, u32 index, const GridStamp* s) {
    check(index < mesh->getPartNum());
    if (s) {
      u32& seen = mesh->getRootGridBoxes()[index].stampOf(s->slot, s->level);
      seen = s->stamp;
    }
    part = index;
    mesh->traversePart(index, shape, this, &Walk::onPolygon, nullptr, false, 1);
    return 1;
  }
  s32 onPolygon(void*, u32 index, const GridStamp* s) {
    const SbcPart& p = mesh->getParts()[part];
    check(index < p.polygonNum);
    if (s) p.pGridBoxes[index].stampOf(s->slot, s->level) = s->stamp;
    const SbcPolygon& poly = mesh->getPolygons()[p.polygonFirst + index];
    for (u32 k = 0; k < 2; ++k) {
      if (k == 1 && poly.triangle[1] == SbcPolygon::kNoTriangle) continue;
      const SbcTriangle& t = mesh->getTriangles()[p.triangleFirst + poly.triangle[k]];
      sum += mesh->getAttributes()[t.attr].flags & 1;
      for (u16 v : t.vertex) sum += mesh->getVertices()[p.vertexFirst + v].pos[0];
    }
    sum += f32(mesh->getAttributes()[poly.attr].flags & 1);
    return s32(index & 1) + 1;
  }
};

void use(const rCollision& mesh) {
  const SbcHeader& h = mesh.getHeader();
  const KxAABB all{{h.boxMin[0], h.boxMin[1], h.boxMin[2]}, {h.boxMax[0], h.boxMax[1], h.boxMax[2]}};
  const KxVector3 c = (all.minpos + all.maxpos) * 0.5f;
  KxGeomAABB box;
  box.mAABB = all;
  KxGeomLineSegment seg;
  seg.mLineSegment = {all.minpos, all.maxpos};
  KxGeomRay ray;
  ray.mRay = {{all.minpos.x - 1, c.y, c.z}, {1, 0, 0}};
  KxGeomRayY rayY;
  rayY.mRayY = {c.x, all.maxpos.y + 1, c.z, -1};
  const KxGeometry* shapes[] = {&box, &seg, &ray, &rayY};
  for (const KxGeometry* shape : shapes) {
    Walk w{&mesh, shape};
    mesh.traverseParts(shape, &w, &Walk::onPart, nullptr, false, 0);
    Walk one{&mesh, shape};
    mesh.traverseParts(shape, &one, &Walk::onPart, nullptr, true, 0);
    for (u32 i = 0; i <= mesh.getPartNum(); ++i) {
      one.part = i;
      mesh.traversePart(i, shape, &one, &Walk::onPolygon, nullptr, true, 2);
    }
    volatile f32 sink = w.sum + one.sum;
    (void)sink;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  static const bool stacks = (cBVHCollision::initTraverseStack(), cBVHCollision::hasTraverseStack());
  check(stacks);
  std::vector<u8> bytes(data, data + size);
  rCollision mesh;
  for (int round = 0; round < 2; ++round) {
    KxMemoryStream stream(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
    if (!mesh.load(&stream)) {
      check(mesh.getPartNum() == 0 && mesh.getPolygonNum() == 0 && mesh.getTriangleNum() == 0 &&
            mesh.getVertexNum() == 0 && mesh.getAttributeNum() == 0 && !mesh.getParts());
      return 0;
    }
    use(mesh);
  }
  return 0;
}
