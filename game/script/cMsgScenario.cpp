#include "game/script/cMsgScenario.h"

#include "game/script/uMsgInput.h"

cMsgScenario& cMsgScenario::get() {
  static cMsgScenario state;
  return state;
}

void cMsgScenario::reset() {
  mState = 0;
  mSceFlag = mSceFlag2 = 0;
  mSkipMode = 0;
  mStatementCount = mStatementPos = mConsultHintState = 0;
  mPlayerActive = false;
  mPlayerFlag0 = 0;
  mDisplayLayout = 0;
  mMsgInput.setUnit(nullptr);
}
