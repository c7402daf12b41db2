#pragma once
// A GUI for close-up faces that only plays out its face animation: once the
// face's sequence ends it stops moving and drawing.
#include "game/framework/uAppGUI.h"

class uBigFaceGUI : public uAppGUI {
  KX_DECLARE_DTI(uBigFaceGUI)
 public:
  uBigFaceGUI() = default;
  void setup() override;
  void move() override;

  cGUIInstAnimation* mpInstFace = nullptr;
};
