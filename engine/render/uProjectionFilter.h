#pragma once
// Projects a texture onto the drawn scene like a slide projector: a
// projector with a position, a direction and a field of view, optionally
// carried by a joint of a unit, casts its texture onto every visible
// surface found through the scene's depth, fading between two distances.
// On layer 9 with filters combined it only hands its constants on.
#include "engine/framework/cUnitRef.h"
#include "engine/framework/uCoord.h"
#include "engine/render/uFilter.h"

class uProjectionFilter : public uFilter {
  KX_DECLARE_DTI(uProjectionFilter)
 public:
  static constexpr f32 NEAR_PLANE = 20.0f;
  static constexpr u32 MODE_COUNT = 4;

  uProjectionFilter();
  ~uProjectionFilter() override;
  void registerProperties(KxPropertyList* list) override;  // slot 4
  void moveThird() override;                                // slot 10
  void draw(cDraw* draw) override;                          // slot 12
  void setShaderParam(cDraw* draw) override;                // slot 17

  rTexture* getTexture() const { return mpTexture; }
  // Keeps its own reference; the same texture again changes nothing.
  void setTexture(rTexture* texture);
  uCoord* getParent() const { return mpParent.get(); }
  void setParent(uCoord* parent) { mpParent = parent; }
  // The "mpParent" property: a transform unit, else none.
  KxObject* getParentObject() const;
  void setParentObject(KxObject* parent);

  const KxMatrix& getViewMatrix() const { return mViewMatrix; }
  const KxMatrix& getProjMatrix() const { return mProjMatrix; }
  // False when the projector cannot be set up: no direction, a field of
  // view outside (0, 180) degrees or a far plane not beyond the near one.
  bool isValid() const { return mValid; }

  KxVector4 mColor{1, 1, 1, 1};

 private:
  rTexture* mpTexture = nullptr;
  // Emptied by the unit system when the unit is deleted.
  cUnitRef<uCoord> mpParent;

 public:
  s32 mParentNo = -1;
  KxVector3 mPos{0, 0, 0};
  KxVector3 mDir{0, 0, 1};
  f32 mStart = 200.0f;
  f32 mEnd = 2000.0f;
  f32 mFov = 45.0f;

 private:
  KxMatrix mViewMatrix = KxMatrix::IDENTITY;
  KxMatrix mProjMatrix = KxMatrix::IDENTITY;
  bool mValid = false;

 public:
  u32 mMode = 0;
  u32 mPass = 9;
};
