#include "game/investigation/uPuzzleBox.h"

#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uPuzzleBox, uAppUnit, 0);

void uPuzzleBox::startPuzzleBox() {
  if (sAppUnit* units = sAppUnit::get()) units->createPuzzleBox();
  if (sScenario* scenario = sScenario::get()) scenario->mSceFlag |= sScenario::SCE_FLAG_PUZZLE_BOX;
  if (sAppSound* sound = sAppSound::get()) sound->loadSe(SE_KIND);
}

// Block: phase s32.
void uPuzzleBox::saveState(cSaveBlock& out) const { out.putS32(0, mPhase); }

bool uPuzzleBox::checkState(const cSaveBlockView& in) { return in.room() >= SAVE_SIZE; }

bool uPuzzleBox::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  mPhase = in.getS32(0);
  return true;
}

bool uPuzzleBox::isRestoring(const cSaveBlockView&) const { return false; }
