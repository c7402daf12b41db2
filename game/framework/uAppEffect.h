#pragma once
// The game's particle effect: shown only on some places or while a story
// flag is on or off, and copying a model's views and transparency.
#include "engine/effect/uEffect.h"
#include "engine/framework/cUnitRef.h"
#include "engine/model/uBaseModel.h"

class uAppEffect : public uEffect {
  KX_DECLARE_DTI(uAppEffect)
 public:
  static constexpr s32 SYS_FLAG_LAST = 131;

  uAppEffect() = default;
  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void moveThird() override;
  void draw(cDraw* draw) override;

  // Whether this frame's draw would show the effect.
  bool isDrawn() const;

  cUnitRef<uBaseModel> mpController;
  s32 mVisibleByPlace = 0;
  bool mVisible = true;
  bool mIsAsyncTransparent = false;
  s32 mDispCtrlSysFlag = 132;
  s32 mDispCtrl = 0;
  bool mViewKakiwari = false;
};
