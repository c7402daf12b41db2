/*
 * Shields the message units from the scenario and camera systems: each call fetches the system
 * again, reads one value and falls back to 0, false or null. Nothing is cached, so an answer holds
 * only for the moment of the call. The one writer, setBacklogOpen(), changes the same flag word
 * that isBacklogOpen() reads.
 */
#include "game/script/cMsgScenario.h"

#include "game/framework/sAppCamera.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"

s32 cMsgScenario::state() {
  const sScenario* s = sScenario::get();
  return s ? s->mState : 0;
}

u32 cMsgScenario::sceFlag() {
  const sScenario* s = sScenario::get();
  return s ? s->mSceFlag : 0;
}

u32 cMsgScenario::sceFlag2() {
  const sScenario* s = sScenario::get();
  return s ? s->mSceFlag2 : 0;
}

s32 cMsgScenario::skipMode() {
  const sScenario* s = sScenario::get();
  return s ? s->mSkipMode : 0;
}

s32 cMsgScenario::statementCount() {
  const sScenario* s = sScenario::get();
  return s ? s->getStatementCount() : 0;
}

s32 cMsgScenario::statementPos() {
  const sScenario* s = sScenario::get();
  return s ? s->getStatementPos() : 0;
}

s32 cMsgScenario::consultHintState() {
  const sScenario* s = sScenario::get();
  return s ? s->getConsultHintState() : 0;
}

bool cMsgScenario::activePlayerFlag(u32* flag) {
  const sScenario* s = sScenario::get();
  const uScriptPlayer* player = s ? s->getActiveScriptPlayer() : nullptr;
  // The flag is written even without a player, as 0, so only the return value tells a missing
  // player from one with no bits set.
  if (flag) *flag = player ? player->loadFlag() : 0;
  return player != nullptr;
}

bool cMsgScenario::isBacklogOpen() { return sceFlag() & sScenario::SCE_FLAG_BACKLOG; }

s32 cMsgScenario::displayLayout() {
  const sAppCamera* camera = sAppCamera::get();
  return camera ? camera->mLayoutClass : 0;
}

uMsgInput* cMsgScenario::msgInput() {
  const sScenario* s = sScenario::get();
  return s ? s->getMsgInput() : nullptr;
}

void cMsgScenario::setBacklogOpen(bool on) {
  if (sScenario* s = sScenario::get()) {
    // Only the backlog bit changes; the word's other bits belong to other users and must survive.
    if (on)
      s->mSceFlag |= sScenario::SCE_FLAG_BACKLOG;
    else
      s->mSceFlag &= ~sScenario::SCE_FLAG_BACKLOG;
  }
}
