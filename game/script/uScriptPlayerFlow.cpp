// The flow and branch commands: ending the script, timed waits, label jumps
// by story flag, register, chance, story position and held items, sub-script
// calls, scene jumps, the script registers and a few scenario switches.
//
// A jump is made from the wait routine: the handler only pauses the text, and
// the routine's first run sets the request without leaving the wait, so no
// further command of the page runs before the third pass carries the jump out
// and the new label clears the wait.
#include <cstring>

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxRandom.h"
#include "engine/framework/sMain.h"
#include "game/court/uMentalGaugeGUI.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/script/nScriptScenario.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"

namespace {

using Player = uScriptPlayer;

constexpr u32 kRegisterNum = 4;
// A timed wait longer than this (in sixtieths of a second) closes the mouth.
constexpr s32 kLongWait = 30;

s32 arg(const Player* p, u32 i) { return s32(p->mParam.arg[i]); }

void setFlag(Player* p, u32 bits) { p->storeFlag(p->loadFlag() | bits); }
void clearFlag(Player* p, u32 bits) { p->storeFlag(p->loadFlag() & ~bits); }

// Script arguments name the register: one outside the four is ignored.
u32* getRegister(u32 index) {
  sScenario* s = sScenario::get();
  if (!s || index >= kRegisterNum) {
    if (s) nativeDebugPrintf(KX_DEBUG_ERROR, "script register out of range: %u\n", index);
    return nullptr;
  }
  return &s->mReg[index];
}

f32 framesOf(s32 sixtieths) {
  const sMain* main = sMain::get();
  const f32 fps = main ? main->getFps() : 30.0f;
  return f32(sixtieths) * (fps / 60.0f);
}

// The label jump a routine requests on its first run; later runs wait for
// the third pass to carry it out.
void requestLabel(Player* p, u32 label) {
  if (p->mRoutineNo != 0) return;
  p->mRoutineNo = 1;
  p->requestLabelJump(s32(label));
}

void doNothing(Player*, const cScriptCommand*) {}
void enterWait(Player* p, const cScriptCommand*) { p->setExtendRoutine(0); }

// ---- 1: end ----
void cmdEnd(Player* p, const cScriptCommand*) { setFlag(p, Player::FLAG_REQ_STOP); }

// ---- 3: timed wait ----
void cmdWait(Player* p, const cScriptCommand*) {
  setFlag(p, Player::FLAG_WAIT | (arg(p, 0) > kLongWait ? Player::FLAG_LONG_WAIT : 0u));
  p->setExtendRoutine(0);
}
void routineWait(Player* p) {
  const u32 runs = p->mRoutineNo;
  if (p->mRoutineNo < 2) ++p->mRoutineNo;
  const u32 flag = p->loadFlag();
  // Skipping with the skip-wait flag cuts the wait to its second run.
  const bool skipped =
      runs >= 1 && (flag & Player::FLAG_SKIP) && (flag & Player::FLAG_SKIP_WAIT);
  if (!(p->mRoutineTimer > framesOf(arg(p, 0))) && !skipped) return;
  clearFlag(p, Player::FLAG_WAIT);
  if (arg(p, 0) > kLongWait) p->mTalkMuteFrame = 2;
  p->endExtendRoutine();
}

// ---- 4: jump ----
void routineJump(Player* p) { requestLabel(p, p->mParam.arg[0]); }

// ---- 20, 21, 37, 38: registers ----
void cmdSetRegister(Player* p, const cScriptCommand*) {
  if (u32* r = getRegister(p->mParam.arg[0])) *r = p->mParam.arg[1];
}
void cmdIncRegister(Player* p, const cScriptCommand*) {
  if (u32* r = getRegister(p->mParam.arg[0])) *r += 1;
}
void cmdDecRegister(Player* p, const cScriptCommand*) {
  if (u32* r = getRegister(p->mParam.arg[0])) *r -= 1;
}
void cmdTestRegister(Player* p, const cScriptCommand*) {
  if (getRegister(p->mParam.arg[0])) p->setExtendRoutine(0);
}
void routineTestRegister(Player* p) {
  if (p->mRoutineNo != 0) return;
  const u32* r = getRegister(p->mParam.arg[0]);
  if (!r) {
    p->endExtendRoutine();
    return;
  }
  const s32 value = s32(*r), other = arg(p, 2);
  bool holds;
  switch (arg(p, 1)) {
    case 0: holds = value == other; break;
    case 1: holds = value != other; break;
    case 2: holds = value < other; break;
    case 3: holds = value > other; break;
    case 4: holds = value <= other; break;
    case 5: holds = value >= other; break;
    default: holds = true; break;
  }
  if (holds)
    requestLabel(p, p->mParam.arg[3]);
  else
    p->endExtendRoutine();
}

// ---- 22: weighted random jump ----
void routineRandomJump(Player* p) {
  if (p->mRoutineNo != 0) return;
  // Script weights are signed: a negative one counts as none, and the sum of
  // four is taken wide enough that it cannot overflow.
  u64 weight[4], sum = 0;
  for (u32 i = 0; i < 4; ++i) {
    weight[i] = arg(p, 2 * i) > 0 ? u64(arg(p, 2 * i)) : 0u;
    sum += weight[i];
  }
  const u32 number = gKxRandom.getU32();
  const u64 r = sum ? number % sum : 0;
  u32 label = p->mParam.arg[1];
  u64 total = 0;
  for (u32 i = 0; i < 4; ++i) {
    total += weight[i];
    if (total > r) {
      label = p->mParam.arg[2 * i + 1];
      break;
    }
  }
  requestLabel(p, label);
}

// ---- 26, 33: sub-script calls ----
void routineSubLabel(Player* p) {
  if (p->mRoutineNo == 0) {
    p->mReqLabelNo = p->mParam.arg[0];
    setFlag(p, Player::FLAG_REQ_SUB_LABEL);
    p->mRoutineNo = 1;
  } else {
    p->endExtendRoutine();
  }
}
void routineLabelName(Player* p) {
  if (p->mRoutineNo == 0) {
    p->mJumpScriptType = p->mParam.arg[0];
    p->mJumpScriptIndex = p->mParam.arg[1];
    std::memset(p->mJumpLabelName, 0, sizeof p->mJumpLabelName);
    std::memcpy(p->mJumpLabelName, p->mParam.str, cScriptCommand::STRING_SIZE);
    p->mJumpLabelName[cScriptCommand::STRING_SIZE - 1] = '\0';
    setFlag(p, Player::FLAG_REQ_LABEL_NAME);
    p->mRoutineNo = 1;
  } else {
    p->endExtendRoutine();
  }
}

// ---- 28 to 30: story flags ----
void cmdOnFlag(Player* p, const cScriptCommand*) {
  if (sAppFlag* flags = sAppFlag::get()) flags->onFlag(p->mParam.arg[0], p->mParam.arg[1]);
}
void cmdOffFlag(Player* p, const cScriptCommand*) {
  if (sAppFlag* flags = sAppFlag::get()) flags->offFlag(p->mParam.arg[0], p->mParam.arg[1]);
}
void cmdTestFlag(Player* p, const cScriptCommand*) {
  const sAppFlag* flags = sAppFlag::get();
  const bool on = flags && flags->isFlag(p->mParam.arg[0], p->mParam.arg[1]);
  if (on == (arg(p, 2) != 0)) p->setExtendRoutine(0);
}
void routineTestFlag(Player* p) { requestLabel(p, p->mParam.arg[3]); }

// ---- 31, 39: scene jumps ----
// The checks and the scene-start steps; false when the jump is refused.
bool startSceneJump(Player* p, u32 scenarioNo, u32 sceneNo, bool testScenario) {
  if (p->mID != 1) debugReport(&gKxDebugChannel, "シーンジャンプはメインのスクリプトでしか使用できません。\n");
  if (testScenario && !sScenario::isValidScenarioNo(scenarioNo))
    debugReport(&gKxDebugChannel, "シーンジャンプ命令はシナリオスクリプトのみ使用できます。\n");
  sScenario* s = sScenario::get();
  if (!s) return false;
  // The scene indexes the scenario's table: a row it does not have is refused.
  const u32 rows = sScenario::isValidScenarioNo(scenarioNo) ? s->getParam().getReadableRowNum(scenarioNo) : 0;
  if (sceneNo >= rows) {
    nativeDebugPrintf(KX_DEBUG_ERROR, "scene jump refused: scenario %u has no scene %u (%u rows)\n", scenarioNo,
                      sceneNo, rows);
    return false;
  }
  s->takeListSnapshot();
  s->mMissCount = 0;
  if (sAppUnit* units = sAppUnit::get())
    if (uMentalGaugeGUI* gauge = units->getMentalGaugeGUI().get()) gauge->setDamage(0);
  if (sAppFlag* flags = sAppFlag::get()) flags->offFlag(0, sAppSound::SYS_FLAG_BGM_LOCK);
  p->setExtendRoutine(0);
  return true;
}
void cmdSceneJump(Player* p, const cScriptCommand*) { startSceneJump(p, p->mParam.arg[0], p->mParam.arg[1], true); }
void cmdNextScene(Player* p, const cScriptCommand*) {
  const sScenario* s = sScenario::get();
  startSceneJump(p, s ? s->mScenarioNo : 0, s ? s->mSceneNo + 1 : 0, false);
}
void requestScene(Player* p, u32 scenarioNo, u32 sceneNo) {
  if (p->mRoutineNo != 0) return;
  p->mRoutineNo = 1;
  p->mJumpScenarioNo = scenarioNo;
  p->mJumpSceneNo = sceneNo;
  setFlag(p, Player::FLAG_REQ_SCENE);
}
void routineSceneJump(Player* p) { requestScene(p, p->mParam.arg[0], p->mParam.arg[1]); }
void routineNextScene(Player* p) {
  if (const sScenario* s = sScenario::get()) requestScene(p, s->mScenarioNo, s->mSceneNo + 1);
}

// ---- 32: chapter-start branch ----
void cmdChapterBranch(Player* p, const cScriptCommand*) {
  const u32 sceFlag = nScriptScenario::getSceFlag();
  if (!(sceFlag & nScriptScenario::SCE_FLAG_CHAPTER_START)) return;
  nScriptScenario::setSceFlag(sceFlag & ~u32(nScriptScenario::SCE_FLAG_CHAPTER_START));
  p->setExtendRoutine(0);
}
void routineChapterBranch(Player* p) {
  p->mBranchSceJumpNo = p->mParam.arg[0];
  setFlag(p, Player::FLAG_REQ_BRANCH);
  p->endExtendRoutine();
}

// ---- 50, 51, 107 to 109: branch conditions ----
void cmdTestBranchFlag(Player* p, const cScriptCommand*) {
  sScenario* s = sScenario::get();
  if (!s) return;
  const bool holds = s->checkBranchFlag(arg(p, 0) != 0);
  s->clearBranchFlag();
  if (holds) p->setExtendRoutine(0);
}
void routineTestBranchFlag(Player* p) { requestLabel(p, p->mParam.arg[1]); }
void cmdAddBranchFlag(Player* p, const cScriptCommand*) {
  if (sScenario* s = sScenario::get()) s->addBranchFlag(arg(p, 0), arg(p, 1));
}
void cmdTestItem(Player* p, const cScriptCommand*) {
  const sScenario* s = sScenario::get();
  if (!s) return;
  const u32 id = p->mParam.arg[1];
  if (arg(p, 0) == 0 ? s->hasEvidence(id) : s->hasProfile(id)) p->setExtendRoutine(0);
}
void routineTestItem(Player* p) { requestLabel(p, p->mParam.arg[2]); }
void cmdTestBranchItem(Player* p, const cScriptCommand*) {
  sScenario* s = sScenario::get();
  if (!s) return;
  const bool holds = s->checkBranchItem();
  s->clearBranchItem();
  if (holds) p->setExtendRoutine(0);
}
void routineTestBranchItem(Player* p) { requestLabel(p, p->mParam.arg[0]); }
void cmdAddBranchItem(Player* p, const cScriptCommand*) {
  if (sScenario* s = sScenario::get()) s->addBranchItem(arg(p, 0), arg(p, 1));
}

// ---- 52: story position ----
void cmdTestPosition(Player* p, const cScriptCommand*) {
  const sScenario* s = sScenario::get();
  if (!s) return;
  if (s->mScenarioNo == p->mParam.arg[0] && s->mChapterNo == p->mParam.arg[1] &&
      s->getScriptTableValue(s->mScenarioNo, s->mSceneNo) == p->mParam.arg[2])
    p->setExtendRoutine(0);
}
void routineTestPosition(Player* p) { requestLabel(p, p->mParam.arg[3]); }

// ---- 53, 54: skip and typing-sound switches ----
void cmdNoSkip(Player* p, const cScriptCommand*) {
  const u32 sceFlag = nScriptScenario::getSceFlag();
  nScriptScenario::setSceFlag(arg(p, 0) != 0 ? sceFlag | nScriptScenario::SCE_FLAG_NO_SKIP
                                             : sceFlag & ~u32(nScriptScenario::SCE_FLAG_NO_SKIP));
}
void cmdTalkSound(Player* p, const cScriptCommand*) { p->setExtendRoutine(1); }
void routineTalkSound(Player* p) {
  const u32 sceFlag = nScriptScenario::getSceFlag();
  nScriptScenario::setSceFlag(arg(p, 0) == 0 ? sceFlag | nScriptScenario::SCE_FLAG_TALK_MUTE
                                             : sceFlag & ~u32(nScriptScenario::SCE_FLAG_TALK_MUTE));
  p->endExtendRoutine();
}

// ---- 207, 214: modes ----
void cmdSceMode(Player* p, const cScriptCommand*) {
  if (sScenario* s = sScenario::get()) s->mSceMode = arg(p, 0);
}
void cmdNow(Player* p, const cScriptCommand*) {
  if (sScenario* s = sScenario::get()) s->setNow(arg(p, 0), arg(p, 1), arg(p, 2));
}

// ---- 70, 71: the master fade ----
// a0 the fade type (0 back to the picture, 1 to 6 a colour's cover), a1 the
// fade-time index, a2 the display.
void cmdMasterFade(Player* p, const cScriptCommand*) {
  p->requestFade(p->mParam.arg[0], p->mParam.arg[2], Player::getWaitFrame(p->mParam.arg[1]));
}
// The wait ends once neither master fader runs: a fader that has covered the
// screen stays busy until it is uncovered, and a script that covers and
// waits would wait for ever.
void routineWaitMasterFade(Player* p) {
  const sAppFade* fade = sAppFade::get();
  if (fade)
    for (const cUnitRef<uMasterFader>& ref : fade->mpMasterFader)
      if (const uMasterFader* f = ref.get(); f && f->isRunning()) return;
  p->endExtendRoutine();
}

}  // namespace

void uScriptPlayer::installFlowCommands() {
  struct Row {
    s32 id;
    Handler handler;
    Routine routine;
  };
  static constexpr Row kRows[] = {
      {1, cmdEnd, nullptr},
      {3, cmdWait, routineWait},
      {4, enterWait, routineJump},
      {20, cmdSetRegister, nullptr},
      {21, cmdTestRegister, routineTestRegister},
      {22, enterWait, routineRandomJump},
      {26, enterWait, routineSubLabel},
      {28, cmdOnFlag, nullptr},
      {29, cmdOffFlag, nullptr},
      {30, cmdTestFlag, routineTestFlag},
      {31, cmdSceneJump, routineSceneJump},
      {32, cmdChapterBranch, routineChapterBranch},
      {33, enterWait, routineLabelName},
      {37, cmdIncRegister, nullptr},
      {38, cmdDecRegister, nullptr},
      {39, cmdNextScene, routineNextScene},
      {50, cmdTestBranchFlag, routineTestBranchFlag},
      {51, cmdAddBranchFlag, nullptr},
      {52, cmdTestPosition, routineTestPosition},
      {53, cmdNoSkip, nullptr},
      {54, cmdTalkSound, routineTalkSound},
      {70, cmdMasterFade, nullptr},
      {71, enterWait, routineWaitMasterFade},
      {107, cmdTestItem, routineTestItem},
      {108, cmdTestBranchItem, routineTestBranchItem},
      {109, cmdAddBranchItem, nullptr},
      {207, cmdSceMode, nullptr},
      {214, cmdNow, nullptr},
  };
  for (const Row& row : kRows) {
    setHandler(row.id, row.handler);
    setRoutine(row.id, row.routine);
  }
  for (s32 id : {27, 35, 36, 42, 43, 44, 45, 46, 47, 48, 49}) setHandler(id, doNothing);
}
