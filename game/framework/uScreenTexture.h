#pragma once
// A textured rectangle in screen space, drawn through the screen primitive
// recorder. It is a model unit for the data that names it, but it has no
// model, no motion and no update of its own.
#include "engine/model/uModel.h"

class cResource;
class rTexture;

class uScreenTexture : public uModel {
  KX_DECLARE_DTI(uScreenTexture)
 public:
  uScreenTexture();
  ~uScreenTexture() override;

  void registerProperties(KxPropertyList* list) override;  // slot 4
  void move() override {}                                   // slot 9
  void moveThird() override {}                              // slot 10
  void moveSecond() override {}                             // slot 11
  void draw(cDraw* draw) override;                          // slot 12
  // Holds a counted reference to the texture, releasing the old one.
  virtual void setTexture(rTexture* texture);               // slot 31
  virtual void setRect(const KxRectF& rect) { mRect = rect; }  // slot 32
  virtual void setPriority(s32 priority) { mPri = priority; }  // slot 33

  rTexture* getTexture() const { return mpTexture; }
  // The "mpTexture" property: only a texture is taken, anything else clears it.
  cResource* getTextureProp() const;
  void setTextureProp(cResource* resource);

  KxRectF mRect{100, 100, 700, 700};
  s32 mPri = 0;

 private:
  rTexture* mpTexture = nullptr;
};
