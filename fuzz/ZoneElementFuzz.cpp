// Reads any bytes as a contents pool's object file followed by up to eight
// layout element records, each after a shape type code byte (the zone
// file's element list gives one per element). The elements, with shapes
// placed in a block as a zone resource places them, become a layout that is
// updated for frames with its dynamic elements moving; every element is
// then queried, given groups, converted and written back.
#include <cstring>
#include <string>

#include "engine/collision/cContentsPool.h"
#include "engine/collision/cLayoutElement.h"
#include "engine/collision/cZoneLayout.h"
#include "engine/collision/cZoneListener.h"
#include "engine/collision/rZone.h"
#include "engine/core/KxStream.h"
#include "engine/core/KxStreamReader.h"
#include "engine/core/KxStreamWriter.h"

namespace {

volatile f32 gSink = 0;
constexpr u32 kElementMax = 8;

void use(nZone::cLayoutElement& e, cZoneListenerEx& listener) {
  const KxVector3 points[] = {{0, 0, 0}, {0, 50, 0}, {30, 20, -10}};
  if (nZone::ShapeInfoBase* s = e.mpShapeInfo) {
    for (const KxVector3& p : points) {
      gSink = gSink + s->getDecayRate(p);
      if (s->isHitPoint(p)) listener.addHit(&e);
    }
    gSink = gSink + s->getAABB().maxpos.y;
  }
  e.copyContents(&e);
  e.setGroupNo(e.mGroupID);
  e.setContentsPoolID(e.mContentsPoolID);
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  {
    KxStreamWriter w(&out);
    e.writeBinary(&w);
  }
  // Another element of the same shape class reads its own record back whole.
  nZone::cLayoutElement back;
  back.mpContentsPool = e.mpContentsPool;
  back.changeShapeType(e.getShapeTypeInterface());
  if (!e.mpShapeInfo) back.setShapeInfo(nullptr);
  std::string bytes(static_cast<const char*>(out.getBuffer()), out.getPosition());
  KxMemoryStream in(bytes.data(), u32(bytes.size()), KxMemoryStream::READABLE);
  KxStreamReader r(&in);
  if (!back.readBinary(&r)) __builtin_trap();
  // Conversions from whatever was read.
  for (u32 code : {u32(nZone::SHAPE_AREA), u32(nZone::SHAPE_CONE), u32(nZone::SHAPE_OBB), u32(e.mPriority) % 13}) {
    back.changeShapeType(code);
    if (back.mpShapeInfo) gSink = gSink + back.mpShapeInfo->getDecayRate({1, 2, 3});
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > 1 << 16) return 0;
  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  KxStreamReader reader(&in);
  alignas(16) static u8 block[kElementMax * 256];
  KxShapeBuffer buffer{block, 0, sizeof block};
  auto* res = new rZone();
  res->mType = 2;
  if (!res->mContentsPool.read(&reader)) res->mContentsPool.clear();
  auto* elements = new nZone::cLayoutElement[kElementMax];
  u32 n = 0;
  while (n < kElementMax) {
    u8 code = 0;
    if (reader.read(&code, 1) != 1) break;
    nZone::cLayoutElement& e = elements[n];
    e.mpContentsPool = &res->mContentsPool;
    if (!e.createNativeShape(buffer, code % 13)) break;
    ++n;
    if (!e.readBinary(&reader)) break;
    e.mIsDynamic = e.mIndex & 1;
  }
  res->setElements(elements, n);
  {
    cZoneLayout layout(res);
    cZoneListenerEx listener;
    for (u32 frame = 0; frame < 3; ++frame) {
      for (u32 i = 0; i < layout.getElementNum(); ++i)
        if (nZone::cLayoutElement* e = layout.getElement(i); e && e->mpShapeInfo && e->mIsDynamic)
          e->mpShapeInfo->offset({f32(frame), 0, -f32(i)});
      layout.update();
    }
    for (u32 i = 0; i < layout.getElementNum(); ++i)
      if (nZone::cLayoutElement* e = layout.getElement(i)) use(*e, listener);
    for (u32 i = 0; i < n; ++i) use(elements[i], listener);
  }
  res->release();
  return 0;
}
