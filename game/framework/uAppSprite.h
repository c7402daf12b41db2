#pragma once
// A sprite that follows a model: in the scene it stands at the model's
// position, its actor offset and an offset of its own. Its source rectangle
// is its own draw rectangle, copied over the sprite's before every draw.
#include "engine/framework/cUnitRef.h"
#include "engine/framework/uCoord.h"
#include "game/framework/uIdSprite.h"

class uAppSprite : public uIdSprite {
  KX_DECLARE_DTI(uAppSprite)
 public:
  void registerProperties(KxPropertyList* list) override;  // slot 4
  void move() override;                                     // slot 9
  void draw(cDraw* draw) override;                          // slot 12

  uCoord* getParent() const { return mpParent.get(); }
  void setParent(uCoord* parent) { mpParent = parent; }
  // The "mpParent" property: a transform unit, else none.
  KxObject* getParentObject() const { return mpParent.get(); }
  void setParentObject(KxObject* parent) { mpParent = kxCast<uCoord>(parent); }

  KxVector3 mOffset;
  bool mDualDisp = false;
  s32 mDrawSrcX = 0, mDrawSrcY = 0, mDrawSrcW = 64, mDrawSrcH = 64;

 private:
  cUnitRef<uCoord> mpParent;
};
