#include "game/investigation/uPuzzleBoxMainGUI.h"

KX_DEFINE_DTI(uPuzzleBoxMainGUI, uAppGUI, 0);

void uPuzzleBoxMainGUI::setup() {
  uAppGUI::setup();
  snap();
}

void uPuzzleBoxMainGUI::move() {
  uAppGUI::move();
  if (mMoveTimer > 0.0f) mMoveTimer -= getDeltaTime();
}

void uPuzzleBoxMainGUI::moveDial(u32 n) {
  if (n > 3 || n == mDialNo) return;
  snap();
  mDialNo = n;
  mMoveTimer = MOVE_FRAMES;
}
