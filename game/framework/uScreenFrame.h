#pragma once
// The two border bands outside the game picture as two black quads that
// follow the camera system's band corners each frame. Nothing turns their
// drawing on: the show flag stays off, as the frame GUI covers the borders.
#include "engine/render/cPrim.h"
#include "game/framework/uAppUnit.h"

class uScreenFrame : public uAppUnit {
  KX_DECLARE_DTI(uScreenFrame)
 public:
  static constexpr u32 QUADS = 2;
  static constexpr u32 CORNERS = 4;
  uScreenFrame();
  void registerProperties(KxPropertyList* list) override;
  void setup() override;
  void move() override;
  void draw(cDraw* draw) override;

  bool isShow() const { return mShow; }
  const cPrimSpriteVertex& getVertex(u32 quad, u32 corner) const { return mQuad[quad][corner]; }

 private:
  void copyCorners();

  cPrimSpriteVertex mQuad[QUADS][CORNERS] = {};
  KxVector3 mPos[QUADS][CORNERS] = {};  // the property view of the positions
  bool mShow = false;
  bool mUpdate = false;
};
