#pragma once
// A sprite that data places on the screen or in the scene: a destination
// rectangle, a source rectangle in texels and a colour, drawn through the
// screen primitive recorder. Timelines and object files create it by name.
#include "engine/core/KxMath.h"
#include "engine/framework/cUnit.h"

class cPrim;
class cResource;
class rTexture;

class uIdSprite : public cUnit {
  KX_DECLARE_DTI(uIdSprite)
 public:
  uIdSprite();
  ~uIdSprite() override;

  void registerProperties(KxPropertyList* list) override;  // slot 4
  void move() override {}                                   // slot 9
  void draw(cDraw* draw) override;                          // slot 12

  rTexture* getTexture() const { return mpTexture; }
  // Holds a counted reference to the texture, releasing the old one.
  void setTexture(rTexture* texture);
  // The "mpTexture" property: only a texture is taken, anything else clears it.
  cResource* getTextureProp() const;
  void setTextureProp(cResource* resource);

  f32 mDestX = 0, mDestY = 0, mDestW = 64, mDestH = 64;
  s32 mSrcX = 0, mSrcY = 0, mSrcW = 64, mSrcH = 64;
  KxColor mColor{255, 255, 255, 255};
  bool mSprite3D = false;
  KxVector3 mWorldPos;

 private:
  void draw3D(cPrim* prim);

  rTexture* mpTexture = nullptr;
};
