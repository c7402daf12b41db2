// Writes the seed files of the zone shape record fuzz target with the shapes'
// own writer: every class's default shape, a concave dart, both bow ties, an
// Area record with a negative height and solids with a decay core.
#include <cstring>
#include <string>
#include <vector>

#include "engine/collision/ShapeInfoAABB.h"
#include "engine/collision/ShapeInfoArea.h"
#include "engine/collision/ShapeInfoCapsule.h"
#include "engine/collision/ShapeInfoCone.h"
#include "engine/collision/ShapeInfoCylinder.h"
#include "engine/collision/ShapeInfoGlobal.h"
#include "engine/collision/ShapeInfoLine.h"
#include "engine/collision/ShapeInfoOBB.h"
#include "engine/collision/ShapeInfoPanel.h"
#include "engine/collision/ShapeInfoPoint.h"
#include "engine/collision/ShapeInfoSphere.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamWriter.h"
#include "fuzz/KxFuzzSeedWriter.h"

namespace {

using nZone::ShapeInfoArea;

// Each shape after its type code byte.
std::string written(std::vector<nZone::ShapeInfoBase*> shapes) {
  std::string bytes;
  for (nZone::ShapeInfoBase* s : shapes) {
    KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
    {
      KxStreamWriter w(&out);
      s->writeBinary(&w);
    }
    bytes += char(s->getShapeType());
    bytes.append(static_cast<const char*>(out.getBuffer()), out.getPosition());
  }
  return bytes;
}

ShapeInfoArea outline(const KxVector3 (&v)[4]) {
  ShapeInfoArea a;
  for (u32 i = 0; i < 4; ++i) a.setVertex(v[i], i);
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  return kxWriteFuzzSeeds(argc, argv, "shape", [] {
    ShapeInfoArea square;
    ShapeInfoArea dart = outline({{50, 0, 50}, {50, 0, -50}, {-50, 0, -50}, {20, 0, -20}});
    dart.mDecay = 0.5f;
    ShapeInfoArea tie2 = outline({{50, 0, 50}, {50, 0, -50}, {-50, 0, 50}, {-50, 0, -50}});
    ShapeInfoArea tie3 = outline({{50, 0, 50}, {-50, 0, -50}, {50, 0, -50}, {-50, 0, 50}});
    tie3.mDecay = 0.25f;
    nZone::ShapeInfoBase base;
    base.mIsNativeData = true;
    nZone::ShapeInfoAABB aabb;
    nZone::ShapeInfoOBB obb;
    nZone::ShapeInfoSphere sphere;
    nZone::ShapeInfoCapsule capsule;
    nZone::ShapeInfoCylinder cylinder;
    nZone::ShapeInfoPoint point;
    nZone::ShapeInfoLine line;
    nZone::ShapeInfoPanel panel;
    nZone::ShapeInfoCone cone;
    nZone::ShapeInfoGlobal global;
    std::vector<std::string> seeds{written({&square}), written({&dart, &tie2, &tie3}),
                                   written({&base, &aabb, &obb, &sphere, &capsule, &cylinder}),
                                   written({&point, &line, &panel, &cone, &global})};
    for (nZone::ShapeInfoBase* s : std::vector<nZone::ShapeInfoBase*>{&aabb, &obb, &sphere, &capsule, &cylinder, &cone})
      s->mDecay = 0.5f;
    aabb.mIsEnableExtendedDecay = true;
    obb.mIsEnableExtendedDecay = true;
    obb.rotateEuler({0.3f, 0.2f, 0.1f});
    seeds.push_back(written({&aabb, &obb, &sphere, &capsule, &cylinder, &cone}));
    // Written last: writing folds the negative height on the object.
    ShapeInfoArea low;
    low.setBottom(30);
    low.mHeight = -10;
    std::string folded = written({&low});
    const f32 negative = -10, bottom = 30;
    std::memcpy(folded.data() + 1 + nZone::AreaRecord::HEIGHT, &negative, 4);
    std::memcpy(folded.data() + 1 + nZone::AreaRecord::BOTTOM, &bottom, 4);
    seeds.push_back(folded);
    return seeds;
  });
}
