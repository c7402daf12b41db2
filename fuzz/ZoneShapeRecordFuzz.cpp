// Reads any bytes as a run of zone shapes, each a type code byte (taken
// modulo 12, as the zone file's element list gives one) and that class's
// record, then uses each shape read: points, segments, primitives and
// boxes, point contacts, decay weights (also with a core), bounds, moves,
// rotations and a record written back.
#include <cstring>
#include <string>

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
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"
#include "engine/geometry/KxGeometry.h"

namespace {

volatile f32 gSink = 0;

void use(nZone::ShapeInfoBase& shape) {
  const KxVector3 points[] = {{0, 0, 0},   {0, 50, 0},  {37.5f, 50, 0}, {80, 50, 0},
                              {0, 150, 0}, {10, 50, 0}, {-8, 50, 7}};
  KxGeomSphere sphere;
  sphere.mSphere = {10, 40, -5, 20};
  KxGeomAABB box;
  box.mAABB = {{-10, 0, -10}, {30, 60, 5}};
  for (const KxVector3& p : points) {
    KxGeomContact r;
    gSink = gSink + f32(shape.isHitPoint(p)) + f32(shape.isHitContactPoint(p, &r)) + r.mDistance;
    gSink = gSink + shape.getDecayRate(p);
    gSink = gSink + f32(shape.isHitLineSegment({p, p + KxVector3(60, 10, -40)}));
  }
  gSink = gSink + f32(shape.isHitGeometry(&sphere)) + f32(shape.isHitGeometry(&box));
  const KxAABB bounds = shape.getAABB();
  gSink = gSink + f32(shape.isHitAABB(bounds)) + shape.getBoundingSphere().r;
  // The same shape with a core, and moved about.
  const f32 decay = shape.mDecay;
  shape.mDecay = 0.5f;
  for (const KxVector3& p : points) gSink = gSink + shape.getDecayRate(p);
  shape.mDecay = decay;
  shape.rotateEuler({0.2f, 1.1f, 0});
  shape.rotate(nZone::ShapeInfoBase::getEulerMatrix({0.7f, 0, 0.3f}));
  shape.transformQuat({0.1f, 0.9f, 0.2f, 0.3f}, {4, 0, -2});
  shape.transformEuler({0.3f, 0.4f, 0.5f}, {1, 2, 3});
  shape.setCenterPos({5, 5, 5});
  gSink = gSink + shape.getCenterPos().y;

  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  {
    KxStreamWriter w(&out);
    shape.writeBinary(&w);
  }
  std::string copy(static_cast<const char*>(out.getBuffer()), out.getPosition());
  KxMemoryStream in(copy.data(), u32(copy.size()), KxMemoryStream::READABLE);
  KxStreamReader r(&in);
  if (!shape.readBinary(&r)) __builtin_trap();  // its own record is always whole
}

}  // namespace

// One shape of each class on the stack, as a zone resource's block holds them.
struct Shapes {
  nZone::ShapeInfoBase base;
  nZone::ShapeInfoArea area;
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
  nZone::ShapeInfoBase* byCode(u32 code) {
    nZone::ShapeInfoBase* all[] = {&base, &area,  &aabb, &obb,   &sphere, &capsule,
                                   &cylinder, &point, &line, &panel, &cone,   &global};
    return all[code % 12];
  }
};

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > 1 << 16) return 0;
  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  KxStreamReader reader(&in);
  for (u32 i = 0; i < 16; ++i) {
    u8 code = 0;
    if (reader.read(&code, 1) != 1) break;
    Shapes shapes;
    nZone::ShapeInfoBase& shape = *shapes.byCode(code);
    if (!shape.readBinary(&reader)) break;
    use(shape);
  }
  return 0;
}
