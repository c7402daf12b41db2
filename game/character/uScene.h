#pragma once
// The scene: the place's background layout and the characters on it.
// Not yet: layout loading, character slots, demos and the save block; the
// current layout is only held.
#include "engine/framework/cUnitRef.h"
#include "game/character/uAppLayout.h"
#include "game/framework/uAppUnit.h"

class uScene : public uAppUnit {
  KX_DECLARE_DTI(uScene)
 public:
  uScene() = default;
  explicit uScene(s32 bgNo) : mBgNo(bgNo) {}

  uAppLayout* getLayout() const { return mpLayout.get(); }
  void setLayout(uAppLayout* layout) { mpLayout = layout; }

  s32 mBgNo = 0;  // the place number

 private:
  cUnitRef<uAppLayout> mpLayout;
};
