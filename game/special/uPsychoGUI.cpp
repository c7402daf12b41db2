#include "game/special/uPsychoGUI.h"

KX_DEFINE_DTI(uPsychoGUI, uAppGUI, 0);

void uPsychoGUI::request(s32 code, s32 value) {
  switch (code) {
    case REQ_START:
      mLevel = 1.0f;
      [[fallthrough]];
    case REQ_START_2:
      mLockCount = mLockLeft = value;
      break;
    case REQ_CLOSE:
      mCloseFlag = value != 0;
      break;
    case REQ_20:
    case REQ_23:
    case REQ_45:
    case REQ_49:
      break;
    default:
      return;
  }
  mRequest = code;
  mRequestTime = REQUEST_FRAMES;
}

void uPsychoGUI::move() {
  uAppGUI::move();
  const f32 dt = getDeltaTime();
  mRequestTime = mRequestTime > dt ? mRequestTime - dt : 0.0f;
}

// Block: lock count s32, locks left s32.
void uPsychoGUI::saveState(cSaveBlock& out) const {
  out.putS32(0, mLockCount);
  out.putS32(4, mLockLeft);
}

bool uPsychoGUI::checkState(const cSaveBlockView& in) { return in.room() >= SAVE_SIZE; }

bool uPsychoGUI::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  mLockCount = in.getS32(0);
  mLockLeft = in.getS32(4);
  return true;
}

bool uPsychoGUI::isRestoring(const cSaveBlockView&) const { return false; }
