#pragma once
// The button of the choice panel: the animated button with the choice
// panel's own looks and a touch tracker of its own.
#include "game/court/cSubPanelButtonAnime.h"
#include "game/court/cSubPanelButtonTouch.h"

class cSubPanelChoiceButton : public cSubPanelButtonAnime {
 public:
  void initAnimTable() override;
  cSubPanelButtonTouch mTouch;
};
