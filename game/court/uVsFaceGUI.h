#pragma once
// The face-off picture of the two speakers at a cross-examination's start.
// It has no layout of its own and waits hidden until step 1 plays it.
#include "engine/gui/cGUIInstAnimation.h"
#include "game/framework/uAppGUI.h"

class uVsFaceGUI : public uAppGUI {
  KX_DECLARE_DTI(uVsFaceGUI)
 public:
  static constexpr u32 INSTANCE_NUM = 2;

  uVsFaceGUI() = default;

  void registerProperties(KxPropertyList* list) override { uAppGUI::registerProperties(list); }
  void setup() override;
  void move() override;
  void draw(cDraw* draw) override { uAppGUI::draw(draw); }

  bool isPlaying() const { return mRno == 1; }

  cGUIInstAnimation* mpInst[INSTANCE_NUM] = {};
};
