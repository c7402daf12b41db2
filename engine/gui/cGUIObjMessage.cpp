#include "engine/gui/cGUIObjMessage.h"

#include <utility>

#include "engine/core/KxPropertyList.h"
#include "engine/gui/nGUIDraw.h"
#include "engine/gui/nGUIMessageProperties.h"

KX_DEFINE_DTI(cGUIObjMessage, cGUIObj2D, 0);

void cGUIObjMessage::registerProperties(KxPropertyList* list) {
  cGUIObj2D::registerProperties(list);
  using M = cGUIObjMessage;
  list->addAccessor<KX_PROP_U32>("ResolutionAdjust", this, &M::getOwnResolutionAdjust, &M::setOwnResolutionAdjust);
  nGUI::addMessageProperties(list, this);
}

u32 cGUIObjMessage::getResolutionAdjust() const {
  const u32 own = getOwnResolutionAdjust();
  return own ? own : cGUIObj2D::getResolutionAdjust();
}

void cGUIObjMessage::setOwnResolutionAdjust(u32 mode) {
  if ((mode & 0xf) == getOwnResolutionAdjust()) return;
  mSettings.setLayoutBits(20, 0xf, mode);
  mFlags |= FLAG_MATRIX_DIRTY;
}

KxAABB cGUIObjMessage::getBounds() const {
  KxVector3 c[4];
  getCorners(c, mSettings.size[0], mSettings.size[1], 1.0f);
  return boundsOf(c);
}

bool cGUIObjMessage::hitTest(const KxVector2& point, const KxRay* ray, f32 scale) {
  const f32 w = mSettings.size[0], h = mSettings.size[1];
  if (w == 0.0f && h == 0.0f) return false;
  if (!is3D()) {
    KxVector3 c[4];
    getCorners(c, w, h, scale);
    return isInsideQuad(c, 4, point);
  }
  if (!ray) return false;
  f32 x, y;
  if (!rayOnPlane(mWorldMatrix, *ray, &x, &y)) return false;
  KxRectF r = getAnchorRect(w, h);
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  const f32 ex = r.right - r.left, ey = r.bottom - r.top;
  const f32 dx = (ex * scale - ex) / 2, dy = (ey * scale - ey) / 2;
  return x >= r.left - dx && x <= r.right + dx && y >= r.top - dy && y <= r.bottom + dy;
}

void cGUIObjMessage::draw(nGUI::Draw* draw) {
  if (!mpChain || !draw) return;
  setTextStates(draw);
  if (is3D()) {
    // As 3D polygons and instances: the unit's world matrix here, its view-projection in "fGUIViewProjL".
    writeMatrix(draw->getDraw(), mWorldMatrix * draw->getWorldMatrix());
  } else {
    draw->setMatrix(mWorldMatrix);
  }
  drawChain(draw);
}

cGUIMessageAnalyzer::Owner cGUIObjMessage::getAnalyzerOwner() const {
  cGUIMessageAnalyzer::Owner o = cGUIMessageBox::getAnalyzerOwner();
  // The box's top-left corner from the control point; vertical text starts at its right edge.
  const f32 w = mSettings.size[0], h = mSettings.size[1];
  const KxRectF r = getAnchorRect(w, h);
  o.originX = mSettings.isVertical() ? r.right : r.left;
  // In 3D the rectangle's y runs up, and the text's y (negated when drawn) down.
  o.originY = is3D() ? -r.top : r.top;
  return o;
}

void cGUIObjMessage::setCharsVisible(bool visible, s32 first, s32 last) {
  // The draw lists count only visible glyphs: a glyph shown later needs room
  // its batch never had, so the lists are built again.
  releaseDrawData();
  s32 n = 0;
  for (nGUI::MessageElement* e = getDrawStart(); e; e = e->next) {
    if (e->getKind() == nGUI::ELEMENT_PAGE && e != getDrawStart()) break;
    if (!e->isGlyph()) continue;
    if (first < last && n >= last) break;
    if (n >= first) {
      if (visible)
        e->setFlag(nGUI::ELEMENT_FLAG_VISIBLE);
      else
        e->clearFlag(nGUI::ELEMENT_FLAG_VISIBLE);
    }
    ++n;
  }
}

s32 cGUIObjMessage::countChars() const { return cGUIMessageAnalyzer::countChars(getDrawStart(), getDrawEnd(), true); }
