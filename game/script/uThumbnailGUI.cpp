#include "game/script/uThumbnailGUI.h"

#include "game/script/sScenario.h"

KX_DEFINE_DTI(uThumbnailGUI, uAppGUI, 0);

// Block: state, item kind, variant, item id, draw mode (s32 each).
void uThumbnailGUI::saveState(cSaveBlock& out) const {
  out.putS32(0, mState);
  out.putS32(4, mKind);
  out.putS32(8, mVariant);
  out.putS32(12, mId);
  out.putS32(16, mDrawMode);
}

bool uThumbnailGUI::checkState(const cSaveBlockView& in) {
  if (in.room() < SAVE_SIZE) return false;
  const s32 state = in.getS32(0);
  if (state != 1 && state != 3) return true;
  // A shown item is a row of the court record's evidence or person-file table.
  const u32 id = in.getU32(12);
  return in.getS32(4) == 0 ? id < sScenario::EVIDENCE_ID_NUM : id < sScenario::PROFILE_ID_NUM;
}

bool uThumbnailGUI::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  mState = in.getS32(0);
  mKind = in.getS32(4);
  mVariant = in.getS32(8);
  mId = in.getS32(12);
  mDrawMode = in.getS32(16);
  return true;
}
