#include "game/script/nScriptScenario.h"

#include <mutex>
#include <vector>

#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgInput.h"
#include "game/script/uScriptPlayer.h"

namespace nScriptScenario {
namespace {

struct StandIn {
  u32 sceFlag = 0;
  s32 state = 1;
  s32 skipMode = 0;
  s32 talkSeVariant = 0;
};
StandIn sStandIn;
// Players live on the game thread; the lock only guards construction order.
std::mutex sPlayerLock;
std::vector<uScriptPlayer*> sPlayers;

// Each reader takes the scenario's own field where it has one.
template <class S>
u32* sceFlagOf(S* s) {
  if constexpr (requires { s->mSceFlag; }) {
    return s ? &s->mSceFlag : &sStandIn.sceFlag;
  } else {
    return &sStandIn.sceFlag;
  }
}
template <class S>
s32* stateOf(S* s) {
  if constexpr (requires { s->mState; }) {
    return s ? &s->mState : &sStandIn.state;
  } else {
    return &sStandIn.state;
  }
}
template <class S>
s32* skipModeOf(S* s) {
  if constexpr (requires { s->mSkipMode; }) {
    return s ? &s->mSkipMode : &sStandIn.skipMode;
  } else {
    return &sStandIn.skipMode;
  }
}
template <class S>
s32* talkSeVariantOf(S* s) {
  if constexpr (requires { s->mTalkSeVariant; }) {
    return s ? &s->mTalkSeVariant : &sStandIn.talkSeVariant;
  } else {
    return &sStandIn.talkSeVariant;
  }
}
template <class S>
bool storedScriptOf(S* s, s32 (&script)[3]) {
  if constexpr (requires { s->mStoredScript[2]; }) {
    if (!s) return false;
    for (u32 i = 0; i < 3; ++i) script[i] = s32(s->mStoredScript[i]);
    return true;
  } else {
    (void)s, (void)script;
    return false;
  }
}
template <class S>
bool statementLabelOf(S* s, u32 n, s32* label) {
  if constexpr (requires { s->mStatement[0].labelNo; }) {
    constexpr u32 num = sizeof(s->mStatement) / sizeof(s->mStatement[0]);
    if (!s || n >= num) return false;
    *label = s32(s->mStatement[n].labelNo);
    return true;
  } else {
    (void)s, (void)n, (void)label;
    return false;
  }
}
template <class S>
uScriptPlayer* scenarioPlayerOf(S* s, u32 n, bool* known) {
  if constexpr (requires { s->getScriptPlayer(n); }) {
    *known = s != nullptr;
    return s ? s->getScriptPlayer(n) : nullptr;
  } else {
    (void)s, (void)n;
    *known = false;
    return nullptr;
  }
}
template <class S>
uMsgInput* msgInputOf(S* s) {
  if constexpr (requires { s->getMsgInput(); }) {
    return s ? s->getMsgInput() : nullptr;
  } else {
    (void)s;
    sAppUnit* units = sAppUnit::get();
    return units ? static_cast<uMsgInput*>(units->findUnit(sAppUnit::LINE_SYSTEM, &uMsgInput::DTI, 0)) : nullptr;
  }
}
template <class S>
void jumpSceneOf(S* s, u32 scenarioNo, u32 sceneNo) {
  if (!s) return;
  const u32 chapter = s->getScriptChapter(scenarioNo, sceneNo);
  if constexpr (requires { s->mScenarioNo; s->mChapterNo; s->mSceneNo; }) {
    if (scenarioNo != s->mScenarioNo) {
      if (sAppResource* resource = sAppResource::get()) {
        resource->clearArchiveList(2);
        resource->addScenarioArchive(scenarioNo);
      }
    }
    s->mScenarioNo = scenarioNo;
    s->mChapterNo = chapter;
    s->mSceneNo = sceneNo;
    *sceFlagOf(s) &= ~0x4u;
    if constexpr (requires { s->startMainScript(); }) s->startMainScript();
  } else {
    (void)chapter;
  }
}
}  // namespace

u32 getSceFlag() { return *sceFlagOf(sScenario::get()); }
void setSceFlag(u32 flag) { *sceFlagOf(sScenario::get()) = flag; }
s32 getState() { return *stateOf(sScenario::get()); }
void setState(s32 state) { *stateOf(sScenario::get()) = state; }
s32 getSkipMode() { return *skipModeOf(sScenario::get()); }
void setSkipMode(s32 mode) { *skipModeOf(sScenario::get()) = mode; }
s32 getTalkSeVariant() { return *talkSeVariantOf(sScenario::get()); }
void setTalkSeVariant(s32 variant) { *talkSeVariantOf(sScenario::get()) = variant; }

const char* getScriptInfo(u32 type, u32 index) {
  const sScenario* s = sScenario::get();
  const char* name = s ? s->getScriptInfo(type, index) : nullptr;
  return name && name[0] ? name : nullptr;
}

bool getStoredScript(s32 (&script)[3]) { return storedScriptOf(sScenario::get(), script); }
bool getStatementLabel(u32 statement, s32* label) {
  return label && statementLabelOf(sScenario::get(), statement, label);
}

void addPlayer(uScriptPlayer* player) {
  std::lock_guard<std::mutex> lock(sPlayerLock);
  sPlayers.push_back(player);
}

void removePlayer(uScriptPlayer* player) {
  std::lock_guard<std::mutex> lock(sPlayerLock);
  std::erase(sPlayers, player);
}

uScriptPlayer* getScriptPlayer(u32 n) {
  bool known = false;
  uScriptPlayer* player = scenarioPlayerOf(sScenario::get(), n, &known);
  if (known) return player;
  std::lock_guard<std::mutex> lock(sPlayerLock);
  for (uScriptPlayer* p : sPlayers)
    if (p->mID == s32(n) && p->isAlive()) return p;
  return nullptr;
}

s32 getActivePlayerNo() {
  for (u32 n = 0; n < 2; ++n)
    if (const uScriptPlayer* p = getScriptPlayer(n); p && p->isRunning()) return s32(n);
  return -1;
}

uMsgInput* getMsgInput() { return msgInputOf(sScenario::get()); }

void jumpScene(u32 scenarioNo, u32 sceneNo) { jumpSceneOf(sScenario::get(), scenarioNo, sceneNo); }
void returnToTitle() {}
void restart(u32 startKind) { (void)startKind; }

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
  if (sAppSound* sound = sAppSound::get()) sound->setBgmScriptVolume(factor, milliseconds);
}
bool isMentalGaugeBusy() { return false; }
void createLineEffect(uScriptPlayer* player, u32 position) { (void)player, (void)position; }

}  // namespace nScriptScenario
