#pragma once
// The picture cut the player can call up during the puzzle box. Held here
// in a least form: the unit the box creates and kills, with no layout yet.
#include "game/framework/uAppGUI.h"

class uPuzzleBoxCutGUI : public uAppGUI {
  KX_DECLARE_DTI(uPuzzleBoxCutGUI)
 public:
  uPuzzleBoxCutGUI() = default;
};
