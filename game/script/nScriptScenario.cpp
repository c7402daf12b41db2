/*
 * Offers the script player and message units free functions over the scenario singleton, which may
 * be absent. The paired getters and setters then use one file-local record, so a value written
 * without a scenario reads back until a scenario exists; nothing here copies that record into it.
 * Player lookup splits the same way, between the scenario's own slots and the list that
 * addPlayer() and removePlayer() keep. The other calls pass requests on to the sound, area, save
 * and camera systems, and do nothing or return a neutral value when the system is missing.
 */
#include "game/script/nScriptScenario.h"

#include <mutex>
#include <vector>

#include "engine/core/KxDebugReport.h"
#include "game/court/uMentalGaugeGUI.h"
#include "game/framework/sAppArea.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgInput.h"
#include "game/script/uScriptPlayer.h"

namespace nScriptScenario {
namespace {

// The state starts at 1 here, whereas sScenario::reset() puts the scenario's own at 0.
struct StandIn {
  u32 sceFlag = 0;
  s32 state = 1;
  s32 skipMode = 0;
  s32 talkSeVariant = 0;
};
StandIn sStandIn;
// Players live on the game thread; the lock only guards construction order.
std::mutex sPlayerLock;
// The list does not own the players. One must be removed before it is destroyed, because the
// lookup reads through the pointers.
std::vector<uScriptPlayer*> sPlayers;

}  // namespace

u32 getSceFlag() {
  const sScenario* s = sScenario::get();
  return s ? s->mSceFlag : sStandIn.sceFlag;
}
void setSceFlag(u32 flag) {
  // The conditional below yields the field itself, not a copy, so a single assignment reaches
  // whichever record is in use.
  sScenario* s = sScenario::get();
  (s ? s->mSceFlag : sStandIn.sceFlag) = flag;
}
s32 getState() {
  const sScenario* s = sScenario::get();
  return s ? s->mState : sStandIn.state;
}
void setState(s32 state) {
  sScenario* s = sScenario::get();
  (s ? s->mState : sStandIn.state) = state;
}
s32 getSkipMode() {
  const sScenario* s = sScenario::get();
  return s ? s->mSkipMode : sStandIn.skipMode;
}
void setSkipMode(s32 mode) {
  sScenario* s = sScenario::get();
  (s ? s->mSkipMode : sStandIn.skipMode) = mode;
}
s32 getTalkSeVariant() {
  const sScenario* s = sScenario::get();
  return s ? s->mTalkSeVariant : sStandIn.talkSeVariant;
}
void setTalkSeVariant(s32 variant) {
  sScenario* s = sScenario::get();
  (s ? s->mTalkSeVariant : sStandIn.talkSeVariant) = variant;
}

// A missing scenario, a null name and an empty name all come out as null, so a caller has one test
// to make.
const char* getScriptInfo(u32 type, u32 index) {
  const sScenario* s = sScenario::get();
  const char* name = s ? s->getScriptInfo(type, index) : nullptr;
  return name && name[0] ? name : nullptr;
}

// On false the caller's array is left as it was.
bool getStoredScript(s32 (&script)[3]) {
  const sScenario* s = sScenario::get();
  if (!s) return false;
  for (u32 i = 0; i < 3; ++i) script[i] = s->mStoredScript[i];
  return true;
}

// The slot's enable mark is not looked at: true means only that the number is within the table. On
// false the label is not written.
bool getStatementLabel(u32 statement, s32* label) {
  const sScenario* s = sScenario::get();
  if (!s || !label || statement >= sScenario::STATEMENT_NUM) return false;
  *label = s->mStatement[statement].labelNo;
  return true;
}

void addPlayer(uScriptPlayer* player) {
  std::lock_guard<std::mutex> lock(sPlayerLock);
  sPlayers.push_back(player);
}

void removePlayer(uScriptPlayer* player) {
  std::lock_guard<std::mutex> lock(sPlayerLock);
  // Drops every entry equal to the pointer; one that was not added is no error.
  std::erase(sPlayers, player);
}

uScriptPlayer* getScriptPlayer(u32 n) {
  // While a scenario exists its answer is final: an empty slot there gives null and the list is
  // not searched.
  if (const sScenario* s = sScenario::get()) return s->getScriptPlayer(n);
  // Without a scenario, the players the unit system holds by number.
  std::lock_guard<std::mutex> lock(sPlayerLock);
  for (uScriptPlayer* p : sPlayers)
    if (p->mID == s32(n) && p->isAlive()) return p;
  return nullptr;
}

s32 getActivePlayerNo() {
  // Asks by number instead of walking the list, so player 0 wins over player 1 whatever order they
  // were added in.
  for (u32 n = 0; n < 2; ++n)
    if (const uScriptPlayer* p = getScriptPlayer(n); p && p->isRunning()) return s32(n);
  return -1;
}

uMsgInput* getMsgInput() {
  if (const sScenario* s = sScenario::get()) return s->getMsgInput();
  sAppUnit* units = sAppUnit::get();
  return units ? static_cast<uMsgInput*>(units->findUnit(sAppUnit::LINE_SYSTEM, &uMsgInput::DTI, 0)) : nullptr;
}

void jumpScene(u32 scenarioNo, u32 sceneNo) {
  sScenario* s = sScenario::get();
  if (!s) return;
  // The target comes from the command's arguments: one that names no
  // script leaves the story where it is.
  if (!s->isStartPosition(scenarioNo, sceneNo)) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "nScriptScenario::jumpScene() no script at scenario %u scene %u\n", scenarioNo,
                      sceneNo);
    return;
  }
  const u32 chapter = s->getScriptChapter(scenarioNo, sceneNo);
  // This comparison has to come before the new number is stored below, or a change of scenario
  // would go unnoticed and its archives would not be requested.
  if (scenarioNo != s->mScenarioNo) {
    if (sAppResource* resource = sAppResource::get()) {
      resource->clearArchiveList(2);
      resource->addScenarioArchive(scenarioNo);
    }
  }
  s->mScenarioNo = scenarioNo;
  s->mChapterNo = chapter;
  s->mSceneNo = sceneNo;
  // The call takes no arguments, so the three position fields are set before it.
  s->startMainScript();
  // This is SCE_FLAG_CHAPTER_START; clearing it after the start leaves it off on return, whatever
  // the start did to it.
  s->mSceFlag &= ~0x4u;
}
void returnToTitle() {
  if (sAppSaveData* save = sAppSaveData::get()) save->mReturnToTitle = 1;
  // The request bit stays set until the screen change takes the player
  // away, so the change is made at once: a faded one asked for again every
  // frame would restart its fade for ever.
  sScenario::changeArea(false, &aScrnTitleIOS::DTI);
}

void restart(u32 startKind) {
  sAppArea* area = sAppArea::get();
  if (!area) return;
  // Any kind other than 4 takes the plain restart.
  if (startKind == 4)
    area->restartScenarioKeep();
  else
    area->restartScenario();
}

void playSe(s32 kind, s32 no) {
  if (sAppSound* sound = sAppSound::get()) sound->playSe(kind, no);
}
bool isPlayingSe(s32 kind, s32 no) {
  const sAppSound* sound = sAppSound::get();
  return sound && sound->isSePlaying(kind, no);
}
bool isHeadphones() {
  const sAppSound* sound = sAppSound::get();
  return sound && sound->isHeadphones();
}
void setBgmScriptVolume(u32 volume, u32 milliseconds) {
  // A volume level 0-10 is the factor 1 - level / 10; a level past 10 is silence.
  const f32 factor = volume <= 10 ? 1.0f - f32(volume) / 10.0f : 0.0f;
  // Level 3 arrives here as 0.7 and level 10 as 0. Level 12 would give -0.2 by the formula, which
  // is why it takes the other branch.
  if (sAppSound* sound = sAppSound::get()) sound->setBgmScriptVolume(factor, milliseconds);
}
bool isMentalGaugeBusy() {
  const uMentalGaugeGUI* g = sAppUnit::findSlot<uMentalGaugeGUI>(sAppUnit::SLOT_MentalGaugeGUI);
  return g && (g->isMoving() || g->isDamageAnim());
}
void createLineEffect(uScriptPlayer* player, u32 position) {
  if (player) player->setLineEffect(position);
}

u32 getSceFlag2() {
  const sScenario* s = sScenario::get();
  return s ? s->mSceFlag2 : 0;
}
s32 getStatementCount() {
  const sScenario* s = sScenario::get();
  return s ? s->getStatementCount() : 0;
}
s32 getStatementPos() {
  const sScenario* s = sScenario::get();
  return s ? s->getStatementPos() : 0;
}
s32 getConsultHintState() {
  const sScenario* s = sScenario::get();
  return s ? s->getConsultHintState() : 0;
}
bool getActivePlayerFlag(u32* flag) {
  const s32 n = getActivePlayerNo();
  const uScriptPlayer* player = n >= 0 ? getScriptPlayer(u32(n)) : nullptr;
  // The word is written even when no player runs, so the caller does not keep a stale value; a
  // null pointer asks for the result alone.
  if (flag) *flag = player ? player->loadFlag() : 0;
  return player != nullptr;
}
bool isBacklogOpen() { return getSceFlag() & SCE_FLAG_BACKLOG; }
void setBacklogOpen(bool on) {
  const u32 flag = getSceFlag();
  setSceFlag(on ? flag | SCE_FLAG_BACKLOG : flag & ~u32(SCE_FLAG_BACKLOG));
}
s32 getDisplayLayout() {
  const sAppCamera* camera = sAppCamera::get();
  return camera ? camera->mLayoutClass : 0;
}

}  // namespace nScriptScenario
