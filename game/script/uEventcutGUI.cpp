#include "game/script/uEventcutGUI.h"

#include <cmath>

KX_DEFINE_DTI(uEventcutGUI, uAppGUI, 0);

// Block: row s32, depth f32, zoom kind s32, from [4], to [4], time f32,
// duration f32, base rectangle [4].
void uEventcutGUI::saveState(cSaveBlock& out) const {
  out.putS32(0, mShownRow);
  out.putF32(4, mDepth);
  out.putS32(8, mZoomKind);
  for (u32 i = 0; i < 4; ++i) {
    out.putS32(12 + 4 * i, mZoomFrom[i]);
    out.putS32(28 + 4 * i, mZoomTo[i]);
    out.putS32(52 + 4 * i, mBaseRect[i]);
  }
  out.putF32(44, mZoomTime);
  out.putF32(48, mZoomDuration);
}

bool uEventcutGUI::checkState(const cSaveBlockView& in) {
  if (in.room() < SAVE_SIZE || in.getS32(0) < -1) return false;
  for (u32 offset : {4u, 44u, 48u})
    if (!std::isfinite(in.getF32(offset))) return false;
  return true;
}

bool uEventcutGUI::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  mShownRow = in.getS32(0);
  mDepth = in.getF32(4);
  mZoomKind = in.getS32(8);
  for (u32 i = 0; i < 4; ++i) {
    mZoomFrom[i] = in.getS32(12 + 4 * i);
    mZoomTo[i] = in.getS32(28 + 4 * i);
    mBaseRect[i] = in.getS32(52 + 4 * i);
  }
  mZoomTime = in.getF32(44);
  mZoomDuration = in.getF32(48);
  return true;
}
