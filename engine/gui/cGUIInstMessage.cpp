#include "engine/gui/cGUIInstMessage.h"

#include <cmath>
#include <string_view>

#include "engine/core/KxPropertyList.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/nGUIMessageProperties.h"
#include "engine/gui/uGUI.h"
#include "engine/gui/cGUIObj2D.h"
#include "engine/render/cDraw.h"

KX_DEFINE_DTI(cGUIInstMessage, cGUIInstNull, 0);

void cGUIInstMessage::registerProperties(KxPropertyList* list) {
  // The inherited entries are copied in their order: the scales are kept out
  // of property tables, and "ResolutionAdjust" (which the base registers only
  // with its pass entries) follows "Alignment".
  KxPropertyList base;
  cGUIInstNull::registerProperties(&base);
  for (const KxProperty* p = base.getFirst(); p; p = p->getNewer()) {
    const std::string_view name = p->getName() ? p->getName() : "";
    if (name == "SclX")
      list->addAccessor<KX_PROP_F32>("SclX", this, &cGUIInstNull::getScaleX, &cGUIInstNull::setScaleX,
                                     KX_PROP_NO_TABLE);
    else if (name == "SclY")
      list->addAccessor<KX_PROP_F32>("SclY", this, &cGUIInstNull::getScaleY, &cGUIInstNull::setScaleY,
                                     KX_PROP_NO_TABLE);
    else if (name == "SclZ")
      list->addAccessor<KX_PROP_F32>("SclZ", this, &cGUIInstNull::getScaleZ, &cGUIInstNull::setScaleZ,
                                     KX_PROP_NO_TABLE);
    else if (name != "ResolutionAdjust")
      list->copyProperty(p, list->getNewest());
    if (name == "Alignment")
      list->addAccessor<KX_PROP_U32>("ResolutionAdjust", this, &cGUIInstNull::getResolutionAdjust,
                                     &cGUIInstNull::setResolutionAdjust);
  }
  using M = cGUIInstMessage;
  list->addAccessor<KX_PROP_U32>("Billboard", this, &M::getBillboard, &M::setBillboard);
  nGUI::addMessageProperties(list, this);
}

void cGUIInstMessage::setBillboard(u32 v) {
  if ((v & 0xf) == getBillboard()) return;
  mSettings.setLayoutBits(20, 0xf, v);
  mFlags |= FLAG_CHANGED;
}

cGUIMessageAnalyzer::Owner cGUIInstMessage::getAnalyzerOwner() const {
  cGUIMessageAnalyzer::Owner o = cGUIMessageBox::getAnalyzerOwner();
  // An instance's box starts at its origin; vertical text at the box's right edge.
  o.originX = mSettings.isVertical() ? mSettings.size[0] : 0.0f;
  return o;
}

// ------------------------------------------------------------------ drawing

void cGUIInstMessage::getBillboardMatrix(KxMatrix* out, const KxMatrix* camera) const {
  if (!out) return;
  const u32 mode = getBillboard();
  if (mode == 1 || mode == 2) {
    cGUIInstance::getBillboardMatrix(out, mode, camera);
  } else if (mode == 0) {
    *out = mWorldMatrix * (mpOwner ? mpOwner->getWorldMatrix() : KxMatrix::IDENTITY);
  }
}

void cGUIInstMessage::setMatrixConstants(nGUI::Draw* draw) const {
  if (!is3D()) return draw->setMatrix(mWorldMatrix);
  cDraw* d = draw->getDraw();
  const u32 mode = getBillboard();
  if (mode == 1 || mode == 2) {
    if (!d) return;
    KxMatrix camera = d->getViewInverseMatrix();
    camera.m[3][0] = camera.m[3][1] = camera.m[3][2] = 0.0f;
    KxMatrix m = KxMatrix::IDENTITY;
    cGUIInstance::getBillboardMatrix(&m, mode, &camera);
    draw->setWorldMatrix(m);
    writeMatrix(d, m);
  } else if (mode == 0) {
    // As 3D polygons: the unit's world matrix here, its view-projection in "fGUIViewProjL".
    writeMatrix(d, mWorldMatrix * draw->getWorldMatrix());
  }
}

void cGUIInstMessage::draw(nGUI::Draw* draw) {
  cGUIInstNull::draw(draw);
  if (!mpChain || !draw) return;
  setTextStates(draw);
  setMatrixConstants(draw);
  drawChain(draw);
}

// ------------------------------------------------------------------ hits and bounds

bool cGUIInstMessage::hitTest(const KxVector2& point, const KxRay* ray, const KxMatrix* camera, f32 scale) {
  const f32 w = mSettings.size[0], h = mSettings.size[1];
  if (w == 0.0f && h == 0.0f) return false;
  if (!is3D()) {
    const f32 dx = (w * scale - w) / 2, dy = (h * scale - h) / 2;
    const f32 l = -dx, t = -dy, r = w + dx, b = h + dy;
    const KxVector3 c[4] = {mWorldMatrix.transformCoord({l, t, 0.0f}), mWorldMatrix.transformCoord({l, b, 0.0f}),
                            mWorldMatrix.transformCoord({r, b, 0.0f}), mWorldMatrix.transformCoord({r, t, 0.0f})};
    return cGUIObj2D::isInsideQuad(c, 4, point);
  }
  if (!ray) return false;
  const u32 mode = getBillboard();
  KxMatrix space;
  if (mode == 0) {
    space = mWorldMatrix;
  } else if (mode == 1 || mode == 2) {
    space = KxMatrix::IDENTITY;
    cGUIInstance::getBillboardMatrix(&space, mode, camera);
  } else {
    return false;  // no hit for the other billboard kinds
  }
  f32 x, y;
  if (!rayOnPlane(space, *ray, &x, &y)) return false;
  const f32 a = (std::fabs(w) * scale - std::fabs(w)) / 2, b = (std::fabs(h) * scale - std::fabs(h)) / 2;
  return x >= std::fmin(0.0f, w) - a && x <= std::fmax(0.0f, w) + a && y >= std::fmin(0.0f, -h) - b &&
         y <= std::fmax(0.0f, -h) + b;
}

KxAABB cGUIInstMessage::getBounds() const {
  const f32 w = mSettings.size[0];
  f32 h = mSettings.size[1];
  KxMatrix m = mWorldMatrix;
  if (is3D()) {
    getBillboardMatrix(&m, nullptr);
    h = -h;
  }
  const KxVector3 c[4] = {m.transformCoord({0, 0, 0}), m.transformCoord({0, h, 0}), m.transformCoord({w, h, 0}),
                          m.transformCoord({w, 0, 0})};
  return boundsOf(c);
}
