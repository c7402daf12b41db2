// Writes the seeds of the geometry objects' binary reader with the objects'
// own writer: every shape the type codes build, in a joint geometry and in an
// expansion, one with a user object, and no geometry at all.
#include <string>
#include <vector>

#include "engine/collision/cGeometryJoint.h"
#include "engine/collision/cScrCommonFilter.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/geometry/KxGeometry.h"
#include "fuzz/KxFuzzSeedWriter.h"

namespace {

std::string bytesOf(u8 pick, nCollision::cGeometry& g) {
  KxMemoryStream out;
  {
    KxStreamWriter w(&out);
    g.writeBinary(&w, &out);
  }
  std::string s(1, char(pick));
  s.append(static_cast<const char*>(out.getBuffer()), out.getPosition());
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "geom", [] {
    std::vector<std::string> seeds;
    const u32 types[] = {0, 2, 5, 6, 7, 8, 9, 11, 19};
    u8 mode = 0;
    for (u32 type : types) {
      nCollision::cGeometryJoint j;
      if (type) j.setGeometryType(type);
      seeds.push_back(bytesOf(u8(1 | (mode++ % 7) << 1), j));
      nCollision::cGeometryExpansion e;
      if (type) e.setGeometryType(type);
      e.Attribute = type;
      seeds.push_back(bytesOf(0, e));
    }
    nCollision::cGeometryExpansion user;
    user.setGeometryType(5);
    user.AutoDelete = true;
    user.setUserPtr(new nCollision::cScrCommonFilter);
    seeds.push_back(bytesOf(0, user));
    return seeds;
  });
}
