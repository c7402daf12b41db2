#include "game/investigation/uInvestigationCheckGUI.h"

#include "engine/render/rTexture.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uInvestigationCheckGUI, uAppGUI, 0);

uInvestigationCheckGUI::~uInvestigationCheckGUI() { setCandidateTexture(nullptr); }

void uInvestigationCheckGUI::move() {
  uAppGUI::move();
  mIsWait = true;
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

void uInvestigationCheckGUI::success() {
  mMiss = false;
  mIsWait = false;
}

void uInvestigationCheckGUI::failure() {
  mMiss = true;
  mIsWait = false;
}

void uInvestigationCheckGUI::setCandidateTexture(rTexture* texture) {
  if (texture) texture->addRef();
  if (mpCandidate) mpCandidate->release();
  mpCandidate = texture;
}
