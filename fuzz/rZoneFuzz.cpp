// Any bytes given to the zone layout resource's loader load or fail cleanly,
// the resource left empty on failure. A loaded layout is used: a zone layout
// made from it runs frames with its dynamic elements moving, every element's
// shape is asked about points, its contents list is read, the layout grid and
// the group managers' grids are walked over boxes and every item they report
// is checked against its count; then the resource is saved, the save loaded
// again and saved again, which must give the same bytes.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/collision/cContentsPool.h"
#include "engine/collision/cLayoutElement.h"
#include "engine/collision/cZoneContents.h"
#include "engine/collision/cZoneLayout.h"
#include "engine/collision/rZone.h"
#include "engine/core/KxStream.h"
#include "engine/geometry/KxGeometry.h"

namespace {

void checkAt(bool ok, int line) {
  if (ok) return;
  std::fprintf(stderr, "rZoneFuzz: the check at line %d failed\n", line);
  std::abort();
}
#define check(ok) checkAt((ok), __LINE__)

volatile f32 gSink = 0;

struct GridWalk {
  GridItemBox* boxes;
  u32 itemNum;
  s32 onItem(void*, u32 item, const GridStamp* s) {
    check(item < itemNum);
    if (s) boxes[item].stampOf(s->slot, s->level) = s->stamp;
    gSink = gSink + boxes[item].min[0];
    return 1;
  }
};

void walkGrid(const cGridCollision* grid, GridItemBox* boxes, u32 itemNum) {
  if (!grid || !boxes) return;
  KxGeomAABB box;
  box.mAABB = grid->getBox();
  KxGeomLineSegment seg;
  seg.mLineSegment = {grid->getBox().minpos, grid->getBox().maxpos};
  for (const KxGeometry* shape : {static_cast<const KxGeometry*>(&box), static_cast<const KxGeometry*>(&seg)}) {
    GridWalk w{boxes, itemNum};
    grid->traverse(shape, &w, &GridWalk::onItem, nullptr, false, 0);
    grid->traverse(shape, &w, &GridWalk::onItem, nullptr, true, 1);
  }
}

std::vector<u8> saved(rZone& res) {
  KxMemoryStream out(0, KxMemoryStream::OWNED, nullptr);
  check(res.save(&out));
  const u8* b = static_cast<const u8*>(out.getBuffer());
  return std::vector<u8>(b, b + out.getPosition());
}

void use(rZone* res) {
  const KxVector3 points[] = {{0, 0, 0}, {0, 50, 0}, {-150, 10, 0}, {200, 45, -215}};
  for (u32 i = 0; i < res->getElementNum(); ++i) {
    const nZone::cLayoutElement* e = res->getElement(i);
    if (e->mContentsPoolID >= 0) {
      const auto* list = res->mContentsPool.getList(u32(e->mContentsPoolID));
      check(list != nullptr);
      for (u32 k = 0; k < list->getZoneContentsNum(); ++k)
        if (const cZoneContents* c = list->getContents(k)) gSink = gSink + f32(c->mName.length());
    }
  }
  {
    cZoneLayout layout(res);
    for (u32 frame = 0; frame < 3; ++frame) {
      for (u32 i = 0; i < layout.getElementNum(); ++i) {
        nZone::cLayoutElement* e = layout.getElement(i);
        e->mIsDynamic = (i + frame) % 2 == 0;
        if (e->mpShapeInfo) e->mpShapeInfo->offset({f32(frame), 0, -f32(i)});
      }
      layout.update();
    }
    for (u32 i = 0; i < layout.getElementNum(); ++i)
      if (const nZone::ShapeInfoBase* s = layout.getElement(i)->mpShapeInfo)
        for (const KxVector3& p : points) gSink = gSink + s->getDecayRate(p) + (s->isHitPoint(p) ? 1.0f : 0.0f);
  }
  walkGrid(res->mpGrid, res->mpGridItemBoxArray, res->getElementNum());
  for (u32 i = 0; i < res->mGroupManagerNum; ++i) {
    rZone::cGroupManager* m = res->getGroupManager(i);
    walkGrid(m->mpGrid, m->mpGridItemBoxArray, m->mIndexNum0);
    for (u32 k = 0; k < m->mIndexNum0; ++k) gSink = gSink + f32(m->mpIndex0[k] & 1);
    for (u32 k = 0; k < m->mIndexNum1; ++k) gSink = gSink + f32(m->mpIndex1[k] & 1);
  }
  for (u32 i = 0; i < res->mTable1Num; ++i) gSink = gSink + f32(res->mpTable1[i] & 1);
  for (u32 i = 0; i < res->mTable2Num; ++i) gSink = gSink + f32(res->mpTable2[i] & 1);

  std::vector<u8> first = saved(*res);
  rZone again;
  KxMemoryStream in(first.data(), u32(first.size()), KxMemoryStream::READABLE);
  check(again.load(&in));
  check(saved(again) == first);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size) {
  if (size > 1 << 16) return 0;
  auto* res = new rZone();
  KxMemoryStream in(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  if (res->load(&in)) {
    use(res);
  } else {
    check(res->getElementNum() == 0 && res->mGroupManagerNum == 0 && res->getBlockSize() == 0 &&
          res->mContentsPool.getListNum() == 0 && !res->mpGrid && !res->mpTable1 && !res->mpTable2);
  }
  // Loaded again, as a resource that held a layout is.
  KxMemoryStream again(const_cast<u8*>(data), u32(size), KxMemoryStream::READABLE);
  res->load(&again);
  res->release();
  return 0;
}
