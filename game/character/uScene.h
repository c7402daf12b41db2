#pragma once
// The scene: the place's background layout and the characters on it.
// Not yet: layout loading, adding and removing characters, and demos; the
// current layout and the characters' slots are only held, and the save block
// carries the place, layout and colour.
#include "engine/framework/cUnitRef.h"
#include "game/character/uCharacter.h"
#include "game/framework/cSaveBlock.h"
#include "game/character/uAppLayout.h"
#include "game/framework/uAppUnit.h"

class uScene : public uAppUnit {
  KX_DECLARE_DTI(uScene)
 public:
  uScene() = default;
  explicit uScene(s32 bgNo) : mBgNo(bgNo) {}

  uAppLayout* getLayout() const { return mpLayout.get(); }
  void setLayout(uAppLayout* layout) { mpLayout = layout; }

  static constexpr u32 CHARACTER_SLOT_NUM = 16;
  // The instance-th character with that id in slot order, or null.
  uCharacter* getCharacter(s32 id, u32 instance) const;
  // The first live character standing at a stage position, or null.
  uCharacter* getCharacterByPosition(s32 position) const;
  // Puts a character into a slot (null empties it); false past the slots.
  bool setCharacterSlot(u32 slot, uCharacter* character);

  s32 mBgNo = 0;  // the place number
  bool mLODEnable = false;  // the characters draw their close level of detail

  // ---- save block ----
  static constexpr u32 SAVE_SIZE = 1360;
  void saveState(cSaveBlock& out) const;
  static bool checkState(const cSaveBlockView& in);
  // A block that fails the check changes nothing and answers false.
  bool loadState(const cSaveBlockView& in);
  // The restore test after a load: true while the unit is still restoring.
  bool isRestoring(const cSaveBlockView& in) const;
  static constexpr s32 PLACE_NUM = 35;

  s32 mLayoutNo = 0;
  f32 mColorRate = 0.0f;
  u8 mBgDark = 0;     // the background darkened with a lowered colour rate
  u8 mSavedByte = 0;  // kept for the save only (command 524)
  u8 mLoading = 0;    // the load state: not 0 while the layout loads

 private:
  cUnitRef<uAppLayout> mpLayout;
  cUnitRef<uCharacter> mpCharacter[CHARACTER_SLOT_NUM];
};
