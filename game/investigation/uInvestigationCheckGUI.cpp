#include "game/investigation/uInvestigationCheckGUI.h"

#include "game/script/sScenario.h"

KX_DEFINE_DTI(uInvestigationCheckGUI, uAppGUI, 0);

void uInvestigationCheckGUI::setup() {
  uAppGUI::setup();
  mReady = true;
}

void uInvestigationCheckGUI::preparePersonList() {
  const sScenario* s = sScenario::get();
  mPersonNum = s ? s->getProfileNum() : 0;
  mSelect = s32(mPersonNum) - 2;
  mSelectMode = 1;
  mPrepared = true;
}

s32 uInvestigationCheckGUI::getProfileId() const {
  const sScenario* s = sScenario::get();
  if (!s || mSelect < 0 || u32(mSelect) >= s->getProfileNum()) return 0;
  return s32(s->getProfile(u32(mSelect)));
}

void uInvestigationCheckGUI::reset() {
  mPrepared = false;
  mFinished = false;
  mResult = RESULT_NONE;
  mSelectMode = 0;
}
