#pragma once
// The scene: the place's background layout and the characters on it.
// Not yet: layouts, character slots, loading, demos and the save block.
#include "game/framework/uAppUnit.h"

class uScene : public uAppUnit {
  KX_DECLARE_DTI(uScene)
 public:
  uScene() = default;
  explicit uScene(s32 bgNo) : mBgNo(bgNo) {}

  s32 mBgNo = 0;  // the place number
};
