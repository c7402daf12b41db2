#include "game/character/uOrnament.h"

#include "game/character/uAppLayout.h"

KX_DEFINE_DTI(uOrnament, uAppCameraModel, 0);

void uOrnament::setLayout(uAppLayout* layout) { mpLayout = layout; }

uAppLayout* uOrnament::getLayout() const { return static_cast<uAppLayout*>(mpLayout.get()); }

void uOrnament::draw(cDraw* draw) {
  const uAppLayout* layout = getLayout();
  if (mHideCutNo && layout && layout->mType == 0) return;
  uAppCameraModel::draw(draw);
}
