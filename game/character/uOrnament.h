#pragma once
// One of a layout's 64 ornament models. The layout hides it by camera cut
// (which only a type-0 layout honours when drawing) and the script by its
// own flag; it can face the layout camera as a billboard, whole or by one
// joint, and let its fade alpha win over an animated Alpha.
#include "engine/framework/cUnitRef.h"
#include "game/framework/uAppModel.h"

class uAppLayout;

class uOrnament : public uAppCameraModel {
  KX_DECLARE_DTI(uOrnament)
 public:
  enum : u32 { HIDE_CUT = 0x1, HIDE_SCRIPT = 0x2 };

  uOrnament();

  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void moveThird() override;
  void draw(cDraw* draw) override;

  void setLayout(uAppLayout* layout);
  uAppLayout* getLayout() const;
  void setIndex(u32 index) { mIndex = index; }
  u32 getIndex() const { return mIndex; }
  void setHideCutNo(bool hide) { setHide(HIDE_CUT, hide); }
  bool isHideCutNo() const { return mHide & HIDE_CUT; }
  void setHideScript(bool hide) { setHide(HIDE_SCRIPT, hide); }
  bool isHideScript() const { return mHide & HIDE_SCRIPT; }
  // Whether the draw rule lets it draw now.
  bool isDrawn() const;
  // Motion layer 0 by play type: 0 forward from the start, 1 backward from
  // the end, 2 held at the end, 3 backward from the start.
  void setMotion(u32 motionNo, s32 playType);

  bool mPrevHide = true;
  bool mBillboard = false;
  s8 mBillboardJoint = -1;  // -1: the whole model faces the camera
  bool mForceAlpha = false;

 private:
  void setHide(u32 bit, bool on) { mHide = on ? mHide | bit : mHide & ~bit; }
  void faceCamera();

  u32 mHide = 0;
  cUnitRef<cUnit> mpLayout;
  u32 mIndex = 0;
};
