#pragma once
// The model unit a model particle owns: a plain model whose transform,
// colour, transparency, draw state and culling its generator writes every
// frame, and which takes from the effect unit that owns the generator
// whether and in which viewports it is drawn. It kills itself when that
// unit is gone; the owner is a weak reference, since the unit system may
// delete the owner before this unit's next update.
#include "engine/effect/generator/cParticleDrawRecord.h"
#include "engine/framework/cUnitRef.h"
#include "engine/model/uBaseModel.h"

class uSynchroModel : public uBaseModel {
  KX_DECLARE_DTI(uSynchroModel)
 public:
  static constexpr u32 TRANSPARENCY_NUM = 8;

  // The registry's constructor: no owner, so the first update kills it.
  uSynchroModel() : uSynchroModel(nullptr) {}
  explicit uSynchroModel(cUnit* owner);

  void move() override {}           // slot 9: the work is done in the later pass
  void moveThird() override;        // slot 10: the synchronisation
  void draw(cDraw* draw) override;  // slot 12
  // Forwards to the model's primitive draw.
  virtual void drawPrimitive(cDraw* draw);

  // Draw mode, draw-view mask and the transparency of each viewport.
  void setDrawState(u32 drawMode, u32 viewMask, const f32 transparency[TRANSPARENCY_NUM]);

  cUnit* getOwner() const { return mpOwner.get(); }
  u32 getStoredDrawMode() const { return mDrawWord & 0xffff; }
  u32 getStoredDrawView() const { return mDrawWord >> 16; }
  f32 getTransparencyValue(u32 view) const { return view < TRANSPARENCY_NUM ? mTransparencyValue[view] : 0.0f; }

  // Written by the generator directly.
  u32 mDistanceCulling = 0;
  f32 mCullingDistance = 0.0f;  // squared
  KxVector3 mCullingCentre;
  cVolumeRecord mCullingRecord;

 private:
  cUnitRef<> mpOwner;
  u32 mDrawWord = 0;  // draw mode in the low half, draw-view mask in the high half
  f32 mTransparencyValue[TRANSPARENCY_NUM];
};
