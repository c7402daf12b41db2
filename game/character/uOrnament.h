#pragma once
// One of a layout's 64 ornament models. The layout hides it by camera cut;
// a layout whose camera cuts (type 0) does not draw it then.
// Not yet: hiding by script, billboards and motions.
#include "engine/framework/cUnitRef.h"
#include "game/framework/uAppModel.h"

class uAppLayout;

class uOrnament : public uAppCameraModel {
  KX_DECLARE_DTI(uOrnament)
 public:
  // Drawn in the primary scene pass.
  uOrnament() { setDrawMode(1); }

  void draw(cDraw* draw) override;

  void setLayout(uAppLayout* layout);
  uAppLayout* getLayout() const;
  void setIndex(u32 index) { mIndex = index; }
  u32 getIndex() const { return mIndex; }
  void setHideCutNo(bool hide) { mHideCutNo = hide; }
  bool isHideCutNo() const { return mHideCutNo; }

 private:
  cUnitRef<cUnit> mpLayout;
  u32 mIndex = 0;
  bool mHideCutNo = false;
};
