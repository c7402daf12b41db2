#include "game/character/uScene.h"

#include <cmath>

KX_DEFINE_DTI(uScene, uAppUnit, 0);

// Block: place s32, layout s32, colour rate f32, darkening byte, saved byte.
void uScene::saveState(cSaveBlock& out) const {
  out.putS32(0, mBgNo);
  out.putS32(4, mLayoutNo);
  out.putF32(8, mColorRate);
  out.putU8(12, mBgDark);
  out.putU8(13, mSavedByte);
}

bool uScene::checkState(const cSaveBlockView& in) {
  if (in.room() < SAVE_SIZE) return false;
  // The place indexes the scenario's topic and place tables.
  const s32 bg = in.getS32(0);
  return bg >= 0 && bg < PLACE_NUM && std::isfinite(in.getF32(8));
}

bool uScene::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  mBgNo = in.getS32(0);
  mLayoutNo = in.getS32(4);
  mColorRate = in.getF32(8) < 0.0f ? 0.0f : in.getF32(8);
  mBgDark = in.getU8(12);
  mSavedByte = in.getU8(13);
  return true;
}

bool uScene::isRestoring(const cSaveBlockView&) const { return mLoading != 0; }

uCharacter* uScene::getCharacter(s32 id, u32 instance) const {
  for (const cUnitRef<uCharacter>& slot : mpCharacter) {
    uCharacter* character = slot.get();
    if (!character || !character->isAlive() || character->mId != id) continue;
    if (instance-- == 0) return character;
  }
  return nullptr;
}

uCharacter* uScene::getCharacterByPosition(s32 position) const {
  for (const cUnitRef<uCharacter>& slot : mpCharacter)
    if (uCharacter* character = slot.get(); character && character->isAlive() && character->mStagePos == position)
      return character;
  return nullptr;
}

bool uScene::setCharacterSlot(u32 slot, uCharacter* character) {
  if (slot >= CHARACTER_SLOT_NUM) return false;
  mpCharacter[slot] = character;
  return true;
}
