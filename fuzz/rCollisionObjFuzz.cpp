// Any bytes given to the collision object reader load or fail cleanly: a
// failed load leaves it empty; a loaded one has every geometry it counts,
// each of the five shapes, which answer box and hit queries, and saves to
// bytes that load again and save the same.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/collision/rCollisionObj.h"
#include "engine/core/KxStream.h"
#include "engine/geometry/KxGeometry.h"

namespace {

std::vector<u8> saved(rCollisionObj& obj) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  if (!obj.save(&out)) std::abort();
  const u8* p = static_cast<const u8*>(out.getBuffer());
  return std::vector<u8>(p, p + out.getPosition());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > (4u << 20)) return 0;
  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  rCollisionObj obj;
  if (!obj.load(&in)) {
    if (obj.getPartsNum() || obj.getRecordNum() || obj.getPart(0)) std::abort();
    return 0;
  }
  u32 sum = 0;
  for (u32 i = 0; i < obj.getRecordNum(); ++i) sum += obj.getRecord(i)[31];
  const KxSphere probe{0, 0, 0, 1};
  for (u32 p = 0; p < obj.getPartsNum(); ++p) {
    const rCollisionObj::cPartsData* part = obj.getPart(p);
    for (u32 g = 0; g < part->getGeometryNum(); ++g) {
      const KxGeometry* geom = part->getGeometry(g);
      if (!geom || !nCollisionObj::shapeFloats(geom->getType())) std::abort();
      KxAABB box;
      geom->getAABB(&box);
      sum += geom->isHit(probe) + part->getGeometryWord(g);
    }
  }
  (void)sum;
  const std::vector<u8> first = saved(obj);
  KxMemoryStream again(const_cast<u8*>(first.data()), u32(first.size()), KxMemoryStream::READABLE);
  rCollisionObj copy;
  if (!copy.load(&again) || saved(copy) != first) std::abort();
  return 0;
}
