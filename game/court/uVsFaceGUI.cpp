/*
 * Idles until mRno is 1, then hides itself once its animations have ended.
 */
#include "game/court/uVsFaceGUI.h"

KX_DEFINE_DTI(uVsFaceGUI, uAppGUI, 0);

namespace {
}  // namespace

void uVsFaceGUI::setup() {
  uAppGUI::setup();
  setDrawView(DRAW_VIEW_GUI);
  setMove(false);
  setDraw(false);
  mRno = 2;
}

void uVsFaceGUI::move() {
  uAppGUI::move();
  if (mRno != 1) return;
  // A null slot counts as ended; with both null, step 1 finishes on its first move.
  for (const cGUIInstAnimation* inst : mpInst)
    if (inst && !inst->isAnimationEnd()) return;
  setMove(false);
  setDraw(false);
  // Gives 258, which is not 1, so isPlaying() turns false.
  mRno = 2 | (1u << 8);
}
