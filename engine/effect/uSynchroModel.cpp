/*
 * Steps and draws a model on behalf of an owning unit. setDrawState and the public culling fields
 * supply the frame's data, moveThird hands them to updateModelVisibility before the base model
 * moves, and draw picks the transparency of the viewport being drawn.
 */
#include "engine/effect/uSynchroModel.h"

#include "engine/effect/nEffectHelper.h"
#include "engine/render/cDraw.h"

KX_DEFINE_DTI(uSynchroModel, uBaseModel, 0);

uSynchroModel::uSynchroModel(cUnit* owner) : mpOwner(owner) {
  // Clears the three test bytes that moveThird unpacks; the top byte, whose low nibble is the
  // mode, is kept.
  mCullingRecord.flags &= 0xff000000u;
  for (f32& t : mTransparencyValue) t = 1.0f;
}

void uSynchroModel::setDrawState(u32 drawMode, u32 viewMask, const f32 transparency[TRANSPARENCY_NUM]) {
  // Mode 2 with view mask 7 is stored as 0x00070002; bits above the low 16 of either are dropped.
  mDrawWord = (drawMode & 0xffff) | (viewMask & 0xffff) << 16;
  for (u32 i = 0; i < TRANSPARENCY_NUM; ++i) mTransparencyValue[i] = transparency ? transparency[i] : 1.0f;
}

void uSynchroModel::moveThird() {
  if (!nEffectHelper::isUnitAlive(mpOwner)) {
    kill();
    return;
  }
  nEffectHelper::VisibilityRecord r;
  r.owner = mpOwner.get();
  r.drawMode = u16(getStoredDrawMode());
  r.viewMask = u16(getStoredDrawView());
  r.distanceTest = mDistanceCulling;
  r.distanceSq = mCullingDistance;
  r.position = mCullingCentre;
  const cVolumeRecord& v = mCullingRecord;
  r.shape.centre = v.point;
  r.shape.boxMin = v.segment[0];
  r.shape.boxMax = v.segment[1];
  r.shape.radius = v.radius;
  r.shape.distanceSq = v.value;
  r.shape.sphereTest = u8(v.flags & 0xff);
  r.shape.boxTest = u8(v.flags >> 8 & 0xff);
  r.shape.distanceTest = u8(v.flags >> 16 & 0xff);
  r.shape.mode = u8(v.flags >> 24 & 0xf);
  nEffectHelper::updateModelVisibility(r, this);
  uBaseModel::move();
  updateMaterial();
}

void uSynchroModel::draw(cDraw* draw) {
  if (!draw) return;
  // The mask limits the index to 0 to 3, so a viewport index of 4 would read entry 0.
  mTransparency = mTransparencyValue[draw->getViewportIndex() & 3];
  uBaseModel::draw(draw);
}

void uSynchroModel::drawPrimitive(cDraw* draw) {
  if (draw && mpModel) drawPrimitives(draw, mpModel, mpMaterials, getSortPosition(), 0);
}
