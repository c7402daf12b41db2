// Writes the seeds of the node object's binary reader with the node's own
// writer: empty nodes, nodes of every shape the type codes build, one with
// an empty slot, and ones whose elements and node carry user objects.
#include <string>
#include <vector>

#include "engine/collision/cCollisionNodeObject.h"
#include "engine/collision/cScrCommonFilter.h"
#include "engine/collision/cScrGeometryParam.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/geometry/KxGeometry.h"
#include "fuzz/KxFuzzSeedWriter.h"

namespace {

std::string bytesOf(nCollision::cCollisionNodeObject& n) {
  KxMemoryStream out;
  {
    KxStreamWriter w(&out);
    n.writeBinary(&w, &out);
  }
  return std::string(static_cast<const char*>(out.getBuffer()), out.getPosition());
}

}  // namespace

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "node", [] {
    std::vector<std::string> seeds;
    nCollision::cCollisionNodeObject empty;
    seeds.push_back(bytesOf(empty));
    const u32 types[] = {2, 5, 6, 7, 8, 9, 11, 19};
    nCollision::cCollisionNodeObject all;
    for (u32 type : types) {
      nCollision::cGeometryExpansion e;
      e.setGeometryType(type);
      const s32 at = all.addGeometryEx(e.getGeometry(), type, type * 3, nullptr, nCollision::cGeometry::SET_COPY,
                                       false);
      nCollision::cCollisionNodeObject one;
      one.addGeometry(e.getGeometry(), nCollision::cGeometry::SET_COPY);
      one.Attribute = 1u << (at & 31);
      seeds.push_back(bytesOf(one));
    }
    seeds.push_back(bytesOf(all));
    all.removeGeometry(2, false);
    seeds.push_back(bytesOf(all));

    nCollision::cCollisionNodeObject users;
    KxGeomSphere s;
    s.mSphere = {1, 2, 3, 1};
    users.addGeometryEx(&s, 0x3, 1, new nCollision::cScrGeometryParam, nCollision::cGeometry::SET_COPY, true);
    users.addGeometryEx(&s, 0x5, 2, new nCollision::cScrCommonFilter, nCollision::cGeometry::SET_COPY, true);
    users.AutoDelete = true;
    users.setUserDataPtr(new nCollision::cScrGeometryGroupParam);
    users.mUserValue = 42;
    seeds.push_back(bytesOf(users));
    return seeds;
  });
}
