/*
 * Keeps two black quads on the camera system's border corners and submits them as strips when
 * shown. Both setup and move run copyCorners, which refreshes the vertices and their property
 * copies; draw only reads the vertices. Without a camera system every corner collapses to the
 * origin, so the quads have no area.
 */
#include "game/framework/uScreenFrame.h"

#include <cstring>

#include "engine/core/KxPropertyList.h"
#include "engine/render/sPrimitive.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/uAppGUI.h"

KX_DEFINE_DTI(uScreenFrame, uAppUnit, 0);

namespace {

constexpr u32 PRIM_SCREEN = 2;
constexpr u32 PRIM_STRIP = 4;
constexpr u32 OPAQUE_BLACK = 0xFF000000u;  // r, g, b 0 and alpha 255 in memory order

}  // namespace

uScreenFrame::uScreenFrame() {
  const f32 one = 1.0f;
  for (auto& quad : mQuad)
    for (cPrimSpriteVertex& v : quad) {
      v.value = OPAQUE_BLACK;
      // Copies the raw bits of 1.0, with no numeric conversion to the field's type.
      std::memcpy(&v.unused16, &one, sizeof one);
    }
}

void uScreenFrame::registerProperties(KxPropertyList* list) {
  static const char* const kNames[CORNERS] = {"pos0", "pos1", "pos2", "pos3"};
  for (u32 q = 0; q < QUADS; ++q)
    for (u32 c = 0; c < CORNERS; ++c) list->addField<KX_PROP_VECTOR3>(kNames[c], this, &mPos[q][c]);
  uAppUnit::registerProperties(list);
}

void uScreenFrame::copyCorners() {
  // The camera system's band corners; none without it.
  const sAppCamera* camera = sAppCamera::get();
  for (u32 q = 0; q < QUADS; ++q)
    for (u32 c = 0; c < CORNERS; ++c) {
      cPrimSpriteVertex& v = mQuad[q][c];
      v.x = camera ? camera->mBorderCorner[q][c].x : 0.0f;
      v.y = camera ? camera->mBorderCorner[q][c].y : 0.0f;
      v.z = 0.0f;
      v.value = OPAQUE_BLACK;
      // Refilled on each move, so a value written through the properties lasts only until then.
      mPos[q][c] = KxVector3(v.x, v.y, v.z);
    }
}

void uScreenFrame::setup() {
  uAppUnit::setup();
  setDrawView(uAppGUI::DRAW_VIEW_OVERLAY);
  setDrawMode(1);
  // Gives the quads their corners before the first move.
  copyCorners();
}

void uScreenFrame::move() {
  uAppUnit::move();
  copyCorners();
  mUpdate = true;
}

void uScreenFrame::draw(cDraw* draw) {
  if (!mShow) return;
  sPrimitive* primitives = sPrimitive::get();
  cPrim* prim = primitives ? primitives->getPrimByType(draw, PRIM_SCREEN, 0) : nullptr;
  if (!prim) return;
  // The top byte is alpha; a quad whose last corner is fully transparent is skipped.
  for (const auto& quad : mQuad)
    if (quad[CORNERS - 1].value >> 24)
      prim->addPacket(quad, sizeof quad, 0, PRIM_STRIP, 0, CORNERS, 0);
}
