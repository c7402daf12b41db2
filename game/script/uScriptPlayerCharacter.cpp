// The character commands: bringing characters on and off the stage and
// loading and unloading their archives, their actions with and without sounds
// and effects, alpha fades, flag bits and material variants, the waits on
// them, the courtroom gadget and the bench character. A command that names a
// character not in the scene does nothing and does not wait.
#include <algorithm>

#include "engine/framework/sMain.h"
#include "game/character/uAppLayout.h"
#include "game/character/uCharacter.h"
#include "game/character/uScene.h"
#include "game/court/uGadgetGUI.h"
#include "game/framework/cAppParamResource.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppMotionCamera.h"
#include "game/menu/uLoadingIconGUI.h"
#include "game/script/sScenario.h"
#include "game/script/uMsgWndGUI.h"
#include "game/script/uScriptPlayer.h"

namespace {

using Player = uScriptPlayer;

constexpr u32 kTalkingBit = 1u << 4;
constexpr u32 kFlagBit11 = 1u << 11;
// Bits 1, 2 and 9 together make 0x206; resetActionRequests clears them as one group.
constexpr u32 kActionRequestBits = 1u << 1 | 1u << 2 | 1u << 9;
constexpr u32 kNoLipSyncBit = 1u << 26;  // of the scenario flag word
constexpr s32 kWaitCharacter = 59;       // command 127's
constexpr u32 kExitShortTime = 7;

u32 arg(const Player* p, u32 i) { return p->mParam.arg[i]; }

// Turns sixtieths of a second into frames at the current rate: 15 gives 7.5 at 30 fps and 15 at 60
// fps. Without sMain, 30 fps is assumed.
f32 framesOf(s32 sixtieths) {
  const sMain* main = sMain::get();
  const f32 fps = main ? main->getFps() : 30.0f;
  return f32(sixtieths) * (fps / 60.0f);
}

uScene* scene() {
  sScenario* s = sScenario::get();
  return s ? s->getScene() : nullptr;
}
// Looks up instance 0 only and gives null when there is no scene. The routines call it afresh on
// each run instead of keeping the pointer, so a character deleted during a wait is noticed.
uCharacter* character(u32 id) {
  uScene* s = scene();
  return s ? s->getCharacter(s32(id), 0) : nullptr;
}
// Busy means an alpha fade is running or the action has not ended. The pointer must not be null;
// callers test it first.
bool isBusy(const uCharacter* c) { return c->mAlphaFadeCtrl.isActive() || !c->isActionEnd(); }

// An action with its sounds on or off and every other action effect off.
void setPlainAction(uCharacter* c, s32 action, bool sounds) {
  c->setAction(action);
  c->mSeCtrl.mPlayFlag = sounds;
  c->mSeCtrl.mExtraFlag = false;
  c->mStrmSeCtrl.mPlayFlag = sounds;
  c->mStrmSeCtrl.mExtraFlag = false;
  c->mBgmCtrl.mEnable = false;
  c->mQuakeCtrl.setEnable(false);
  c->mFlashCtrl.setEnable(false);
}
void resetActionRequests(uCharacter* c) {
  c->mFlags &= ~kActionRequestBits;
  c->mMinSeVolRate = 0.0f;
  c->mIsSeForceFadeOut = false;
}
void setFlagBit(uCharacter* c, u32 bit, bool on) { c->mFlags = on ? c->mFlags | bit : c->mFlags & ~bit; }

// Enters the wait only for a character on stage.
void waitOn(Player* p, u32 id) {
  if (character(id)) p->setExtendRoutine(0);
}

// ---- 124 ----
void doNothing(Player*, const cScriptCommand*) {}

// ---- 126, 127: the timed wait, then the action requests reset ----
void cmdTimedWait(Player* p, const cScriptCommand* record) {
  // Borrows the handler of command 3 to start the wait, so the wait arguments must be laid out as
  // that command reads them.
  if (Player::Handler wait = Player::getHandler(3)) wait(p, record);
}
// Runs the routine of command 3 and then looks at mExtendRoutine: while it is not 0 the wait goes
// on. In the run in which it drops to 0 the character's requests are reset, unless the character
// has left the stage.
void routineTimedWait(Player* p, s32 id) {
  if (Player::Routine wait = Player::getRoutine(3)) wait(p);
  if (p->mExtendRoutine != 0) return;
  if (uCharacter* c = character(u32(id))) resetActionRequests(c);
}
// Command 126 names its character in argument 1; command 127 has no such argument and takes
// character 59.
void routineTimedWaitFor(Player* p) { routineTimedWait(p, s32(arg(p, 1))); }
void routineTimedWait59(Player* p) { routineTimedWait(p, kWaitCharacter); }

// ---- 128, 150, 151: flag bits ----
void cmdFlag11(Player* p, const cScriptCommand*) {
  if (uCharacter* c = character(arg(p, 0))) setFlagBit(c, kFlagBit11, arg(p, 1) != 0);
}
void cmdTalking(Player* p, const cScriptCommand*) {
  if (uCharacter* c = character(arg(p, 0))) setFlagBit(c, kTalkingBit, arg(p, 1) != 0);
}
void cmdTalkingSe(Player* p, const cScriptCommand*) {
  uCharacter* c = character(arg(p, 0));
  if (!c) return;
  setFlagBit(c, kTalkingBit, arg(p, 1) != 0);
  // Switching talking on also turns the sounds on; switching it off leaves the sound flag as it
  // was.
  if (arg(p, 1) != 0) c->setSePlayFlag(true);
}

// ---- 138, 144: waits on a character ----
void cmdWaitCharacter(Player* p, const cScriptCommand*) { waitOn(p, arg(p, 0)); }
// Waits for the fade alone, where routineIdleWait also waits for the action to end. Either wait
// ends if the character is gone.
void routineAlphaWait(Player* p) {
  const uCharacter* c = character(arg(p, 0));
  if (!c || !c->mAlphaFadeCtrl.isActive()) p->endExtendRoutine();
}
void routineIdleWait(Player* p) {
  const uCharacter* c = character(arg(p, 0));
  if (!c || !isBusy(c)) p->endExtendRoutine();
}

// ---- 141: off the stage ----
void removeCharacter(u32 id, bool fade, u32 shortTime) {
  // Without a fade the time is 0.0 and the short time argument is not looked at.
  if (uScene* s = scene()) s->deleteCharacter(s32(id), 0, false, fade ? Player::getShortWaitFrame(shortTime) : 0.0f);
}
void cmdRemove(Player* p, const cScriptCommand*) { removeCharacter(arg(p, 0), arg(p, 1) != 0, arg(p, 2)); }

// ---- 143, 145 to 148, 163 to 165: actions ----
void cmdActionWhenIdle(Player* p, const cScriptCommand*) { waitOn(p, arg(p, 0)); }
// Holds the script until the running fade and action are over, then sets the new action with its
// sounds on. If the character left meanwhile, the command just ends.
void routineActionWhenIdle(Player* p) {
  uCharacter* c = character(arg(p, 0));
  if (c && isBusy(c)) return;
  if (c) setPlainAction(c, s32(arg(p, 1)), true);
  p->endExtendRoutine();
}
void cmdActionIfOther(Player* p, const cScriptCommand*) {
  uCharacter* c = character(arg(p, 0));
  // A character already in this action is left alone: the action is not set again and its sound
  // and effect flags keep their values.
  if (c && c->mAction != s32(arg(p, 1))) setPlainAction(c, s32(arg(p, 1)), true);
}
void cmdAction(Player* p, const cScriptCommand*) {
  if (uCharacter* c = character(arg(p, 0))) {
    c->setAction(s32(arg(p, 1)));
    c->setSePlayFlag(true);
  }
}
void cmdActionDirect(Player* p, const cScriptCommand*) {
  // Commands 147 and 148 differ only in the second argument: true for 147, false for 148.
  if (uCharacter* c = character(arg(p, 0))) c->setActionDirect(s32(arg(p, 1)), p->mParam.id == 147);
}
void cmdActionSilent(Player* p, const cScriptCommand*) {
  if (uCharacter* c = character(arg(p, 0))) setPlainAction(c, s32(arg(p, 1)), false);
}
// Arguments 2 to 4 set the extra sounds, with argument 4 serving both as the row for mSeCtrl and
// as the number for mStrmSeCtrl. Arguments 5, 6 and 7 switch music, quake and flash.
void cmdActionEffects(Player* p, const cScriptCommand*) {
  uCharacter* c = character(arg(p, 0));
  if (!c) return;
  c->setAction(s32(arg(p, 1)));
  const bool extra = arg(p, 2) != 0;
  c->mSeCtrl.mPlayFlag = true;
  c->mSeCtrl.mExtraFlag = extra;
  c->mSeCtrl.mExtraKind = arg(p, 3);
  c->mSeCtrl.mExtraRow = s32(arg(p, 4));
  c->mStrmSeCtrl.mPlayFlag = true;
  c->mStrmSeCtrl.mExtraFlag = extra;
  c->mStrmSeCtrl.mExtraNo = s32(arg(p, 4));
  c->mBgmCtrl.mEnable = arg(p, 5) != 0;
  c->mQuakeCtrl.setEnable(arg(p, 6) != 0);
  c->mFlashCtrl.setEnable(arg(p, 7) != 0);
  // Command 165 takes the same arguments as 164 but ends with both play flags off; the extra sound
  // settings above stay in place.
  if (p->mParam.id == 165) {
    c->mSeCtrl.mPlayFlag = false;
    c->mStrmSeCtrl.mPlayFlag = false;
  }
}

// ---- 154: stage position ----
void cmdPosition(Player* p, const cScriptCommand*) {
  uScene* s = scene();
  if (!s) return;
  s32 position = s32(arg(p, 1));
  // The same rule as stagePosition: 40 becomes 6 in layouts 3 and 7, and other positions pass
  // unchanged.
  if (position == 40 && (s->mLayoutNo == 3 || s->mLayoutNo == 7)) position = 6;
  for (u32 slot = 0; slot < uScene::CHARACTER_SLOT_NUM; ++slot) {
    uCharacter* c = s->getCharacterBySlot(s32(slot));
    if (c && c->mId == s32(arg(p, 0)) && c->mInstanceNo == 0) c->setPosition(position);
  }
}

// ---- 157, 170: alpha ----
// The fade recomputes its value each frame: the level a script sets is the
// base alpha the fade scales.
void cmdAlphaFade(Player* p, const cScriptCommand*) {
  uCharacter* c = character(arg(p, 0));
  if (!c) return;
  // Argument 2 is not a frame count itself; getShortWaitFrame turns it into the fade time.
  const f32 time = Player::getShortWaitFrame(arg(p, 2));
  if (arg(p, 1) != 0)
    c->setAlphaFadeIn(time);
  else
    c->setAlphaFadeOut(time);
}
void cmdAlpha(Player* p, const cScriptCommand*) {
  // The argument is a percentage: 50 gives 0.5, and 150 is held at 1.0. The cast to s32 matters
  // for negative values: -20 is held at 0.0, whereas read as unsigned it would be huge and end up
  // at 1.0.
  if (uCharacter* c = character(arg(p, 0)))
    c->mAlphaFadeCtrl.setBaseAlpha(std::clamp(f32(s32(arg(p, 1))) / 100.0f, 0.0f, 1.0f));
}

// ---- 160: action requests ----
void cmdResetRequests(Player* p, const cScriptCommand*) {
  if (uCharacter* c = character(arg(p, 0))) resetActionRequests(c);
}

// ---- 162: exit with music ----
void cmdExit(Player* p, const cScriptCommand*) { waitOn(p, arg(p, 0)); }
// Three stages: a pause of 15 sixtieths, the fade off the stage, then 80 sixtieths more. At 30 fps
// the timer must pass 7.5 frames for the first and 40 for the last.
void routineExit(Player* p) {
  switch (p->mRoutineNo) {
    case 0:
      if (!(p->mRoutineTimer > framesOf(15))) return;
      if (arg(p, 1) != 0)
        if (sAppSound* sound = sAppSound::get()) sound->stopStreamFade(0, -1, 2000);
      // Argument 1 has just been read as the music switch, so it may be overwritten only now. Both
      // arguments then hold what command 141 reads there: fade on, short time 7.
      p->mParam.arg[1] = 1;
      p->mParam.arg[2] = kExitShortTime;
      removeCharacter(arg(p, 0), true, kExitShortTime);
      p->mRoutineNo = 1;
      return;
    case 1:
      if (const uCharacter* c = character(arg(p, 0)); c && c->mAlphaFadeCtrl.isActive()) return;
      p->mRoutineNo = 2;
      // The timer starts again here, so the last pause counts from the end of the fade and not
      // from the start of the command.
      p->mRoutineTimer = 0.0f;
      return;
    default:
      if (p->mRoutineTimer > framesOf(80)) p->endExtendRoutine();
  }
}

// ---- 169: lip sync ----
void cmdLipSync(Player* p, const cScriptCommand*) {
  sScenario* s = sScenario::get();
  if (!s) return;
  // The bit means no lip sync, so the sense is turned round: argument 0 sets the bit and any other
  // value clears it.
  s->mSceFlag = arg(p, 0) == 0 ? s->mSceFlag | kNoLipSyncBit : s->mSceFlag & ~kNoLipSyncBit;
}

// ---- 140, 142, 149, 194: onto the stage ----
// Position 40 stands at 6 in the layouts that have no place 40.
s32 stagePosition(u32 position) {
  const uScene* s = scene();
  return position == 40 && s && (s->mLayoutNo == 3 || s->mLayoutNo == 7) ? 6 : s32(position);
}
uLoadingIconGUI* loadingIcon() {
  sAppUnit* units = sAppUnit::get();
  return units && units->isExistLoadingIconGUI() ? units->getLoadingIconGUI().get() : nullptr;
}
void cmdAppear(Player* p, const cScriptCommand*) {
  // With arguments 3 and 4 at 0, routineAppear gives command 194 a fade time of 0.0, whatever the
  // script passed.
  if (p->mParam.id == 194) p->mParam.arg[3] = p->mParam.arg[4] = 0;
  if (!scene() || character(arg(p, 0))) return;
  p->setExtendRoutine(0);
}
// Empties the position before the usual entrance. The comparison uses the mapped position, so in
// layout 3 a request for 40 clears whoever stands at 6. The clearing comes first and happens even
// if cmdAppear then finds the named character already on stage and does nothing.
void cmdAppearClearing(Player* p, const cScriptCommand* record) {
  if (uScene* s = scene()) {
    const s32 position = stagePosition(arg(p, 2));
    for (u32 slot = 0; slot < uScene::CHARACTER_SLOT_NUM; ++slot) {
      uCharacter* c = s->getCharacterBySlot(s32(slot));
      if (!c || c->mStagePos != position) continue;
      c->fadeOutDelete(0.0f);
      // The slot is emptied at once instead of being left pointing at a character marked for
      // deletion.
      s->setCharacterSlot(slot, nullptr);
    }
  }
  cmdAppear(p, record);
}
// Step 0 asks for the archive if it is not loaded, step 1 waits for it and adds the character, and
// step 2 waits for the fade in. The loading icon is asked for only when a load is really started.
// Without a scene the command ends on the spot.
void routineAppear(Player* p) {
  uScene* s = scene();
  if (!s) {
    p->endExtendRoutine();
    return;
  }
  const s32 id = s32(arg(p, 0)), position = stagePosition(arg(p, 2));
  switch (p->mRoutineNo) {
    case 0:
      if (!s->isCharacterLoadEnd(id, position)) {
        s->loadCharacterArchive(id, position);
        if (uLoadingIconGUI* icon = loadingIcon()) icon->requestShow(false);
      }
      p->mRoutineNo = 1;
      return;
    case 1: {
      if (!s->isCharacterLoadEnd(id, position)) {
        // A character the table has no row for never loads: it stays off
        // the stage rather than holding the story.
        char archive[uScene::ARCHIVE_PATH_SIZE];
        s->getCharacterArchivePath(archive, id, position);
        if (archive[0] != '\0') return;
        if (uLoadingIconGUI* icon = loadingIcon()) icon->requestHide(uLoadingIconGUI::HIDE_LATER);
        p->endExtendRoutine();
        return;
      }
      // The sounds and the character come only after the archive is in.
      s->loadCharacterSe(id);
      if (uLoadingIconGUI* icon = loadingIcon()) icon->requestHide(uLoadingIconGUI::HIDE_LATER);
      const f32 fade = arg(p, 3) != 0 ? Player::getShortWaitFrame(arg(p, 4)) : 0.0f;
      uCharacter* c = s->addCharacter(id, position, s32(arg(p, 1)), 0, fade);
      // Command 194 puts the character on stage and fades it out in zero time, so it is present
      // but not seen.
      if (c && p->mParam.id == 194) c->setAlphaFadeOut(0.0f);
      // Its first action change starts with the loop motion.
      if (c && p->mParam.id == 149) c->requestDirectAction();
      // Without a fade, or when no character could be added, the command ends in this same run and
      // step 2 is never entered.
      if (!c || !c->mAlphaFadeCtrl.isActive()) {
        p->endExtendRoutine();
        return;
      }
      p->mRoutineNo = 2;
      return;
    }
    default:
      if (const uCharacter* c = character(u32(id)); c && c->mAlphaFadeCtrl.isActive()) return;
      p->endExtendRoutine();
  }
}

// ---- 152: a character's archive ahead of its entrance ----
constexpr u32 kSysFlagCharacterLoad = 117;
// The position is needed although nobody enters yet, because the archive is chosen by character
// and position together. It goes through stagePosition here and in the routine, so both ask about
// the same archive.
void cmdLoadArchive(Player* p, const cScriptCommand*) {
  uScene* s = scene();
  if (!s) return;
  s->loadCharacterArchive(s32(arg(p, 0)), stagePosition(arg(p, 1)));
  if (uLoadingIconGUI* icon = loadingIcon()) icon->requestShow(false);
  p->setExtendRoutine(0);
}
void routineLoadArchive(Player* p) {
  uScene* s = scene();
  if (s && !s->isCharacterLoadEnd(s32(arg(p, 0)), stagePosition(arg(p, 1)))) return;
  if (s) s->loadCharacterSe(s32(arg(p, 0)));
  if (uLoadingIconGUI* icon = loadingIcon()) icon->requestHide(uLoadingIconGUI::HIDE_LATER);
  // The flag goes off only after the archive is loaded and the sounds have been asked for. If the
  // scene is gone, the flag is still cleared and the icon still hidden, so neither is left on.
  if (sAppFlag* flags = sAppFlag::get()) flags->offFlag(0, kSysFlagCharacterLoad);
  p->endExtendRoutine();
}

// ---- 125: the sounds the next action change stops ----
void cmdStopSounds(Player* p, const cScriptCommand*) {
  uCharacter* c = character(arg(p, 0));
  if (!c) return;
  c->mSeCtrl.mStopKind = arg(p, 1);
  c->mSeCtrl.mStopNo = s32(arg(p, 2));
  c->mSeCtrl.mStopFlag = true;
  c->mStrmSeCtrl.mStopNo = s32(arg(p, 2));
  c->mStrmSeCtrl.mStopFlag = true;
}

// ---- 139: the action stops at its stop point ----
void setPlayerFlag(Player* p, u32 bits) { p->storeFlag(p->loadFlag() | bits); }
void cmdStopAction(Player* p, const cScriptCommand*) {
  uCharacter* c = character(arg(p, 0));
  if (!c) return;
  c->mMotionCtrl.requestStop();
  setPlayerFlag(p, Player::FLAG_OPEN_WINDOW);  // a following command 41 opens the window at once
  // routineStopAction uses mWork[0] to remember that the stop point was seen. A leftover 1 would
  // end the wait on its first run with the window open.
  p->mWork[0] = 0;
  p->setExtendRoutine(0);
}
bool isWindowOpen() {
  const uMsgWndGUI* window = Player::getMsgWnd();
  return window && window->isOpen();
}
// With no message window open, the run that finds the stop point ends the wait. With one open,
// that run only sets mWork[0] to 1 and the next run ends it. A character that is gone or no longer
// busy ends the wait in either case.
void routineStopAction(Player* p) {
  const uCharacter* c = character(arg(p, 0));
  if (!c || !isBusy(c)) {
    p->mWork[0] = 0;
    p->endExtendRoutine();
    return;
  }
  if (!isWindowOpen()) {
    if (c->mMotionCtrl.isStopPoint()) p->endExtendRoutine();
    return;
  }
  // With the window up the stop point is let stand for one more run.
  if (p->mWork[0] != 0) {
    p->mWork[0] = 0;
    p->endExtendRoutine();
  } else if (c->mMotionCtrl.isStopPoint()) {
    p->mWork[0] = 1;
  }
}

// ---- 153, 161: character archives ----
void cmdUnload(Player* p, const cScriptCommand*) {
  if (uScene* s = scene()) s->unloadCharacter(s32(arg(p, 0)));
}
void cmdUnloadAll(Player*, const cScriptCommand*) {
  if (uScene* s = scene()) s->unloadAllCharacterArchive();
}

// ---- 156, 168: the material variant ----
constexpr s32 kGadgetCharacter = 4;
void cmdMaterialVariant(Player* p, const cScriptCommand*) {
  // The argument is cut down to a signed byte, so 255 arrives as -1.
  if (uCharacter* c = character(arg(p, 0))) c->mPatternReq = s8(arg(p, 1));
}
void cmdGadgetVariant(Player* p, const cScriptCommand*) {
  if (uCharacter* c = character(kGadgetCharacter)) c->mPatternReq = s8(arg(p, 0));
}

// ---- 158: jump when the character is on stage ----
void cmdJumpIfOnStage(Player* p, const cScriptCommand*) { waitOn(p, arg(p, 0)); }
// The label number is stored before the flag that announces it. The routine does not end itself;
// the step number keeps it from making the request a second time.
void routineJumpIfOnStage(Player* p) {
  if (p->mRoutineNo != 0) return;
  p->mRoutineNo = 1;
  p->mReqLabelNo = arg(p, 1);
  setPlayerFlag(p, Player::FLAG_REQ_LABEL);
}

// ---- 159: wait while the motion plays ----
void routinePlayingWait(Player* p) {
  const uCharacter* c = character(arg(p, 0));
  if (!c || !c->mMotionCtrl.isPlaying()) p->endExtendRoutine();
}

// ---- 166, 167, 171: the gadget ----
uGadgetGUI* gadget() {
  sAppUnit* units = sAppUnit::get();
  return units && units->isExistGadgetGUI() ? units->getGadgetGUI().get() : nullptr;
}
// The gadget fades in over a time that camera data of version 39 on carries;
// the camera lists this engine reads are all of version 5 and carry none, so
// the gadget keeps its alpha.
void cmdGadgetFade(Player*, const cScriptCommand*) {}
void cmdGadgetSequence(Player* p, const cScriptCommand*) {
  if (uGadgetGUI* g = gadget()) g->setSequenceIndex(s32(arg(p, 0)));
}
// A missing gadget counts as settled. One that exists must be both not busy and at the end of its
// animation.
bool gadgetSettled(const uGadgetGUI* g) { return !g || (!g->isBusy() && g->isAnimationEnd()); }
void cmdGadgetWait(Player* p, const cScriptCommand*) {
  // If the gadget is settled already, no wait is entered at all.
  if (!gadgetSettled(gadget())) p->setExtendRoutine(0);
}
void routineGadgetWait(Player* p) {
  if (gadgetSettled(gadget())) p->endExtendRoutine();
}

// ---- 208, 209, 213, 262: the bench character ----
constexpr s32 kBenchCharacter = 84;
constexpr s32 kBenchCharacterListed = 90;  // in the listed backgrounds
constexpr s32 kBenchPosition = 5;
constexpr s32 kBenchCamera = 69;
constexpr u32 kBenchShotCut = 24;

// The id is worked out on each call from the current background: 90 in the listed ones, 84
// elsewhere. A change of background between the entrance and a wait would make the wait look for
// the other id.
s32 benchId() {
  const sScenario* s = sScenario::get();
  return s && s->isListedBg() ? kBenchCharacterListed : kBenchCharacter;
}
uAppMotionCamera* currentMotionCamera() {
  sAppCamera* cameras = sAppCamera::get();
  // Gives null when the current camera is of another type, so callers must test the result.
  return cameras ? kxCast<uAppMotionCamera>(cameras->getCurrentCamera()) : nullptr;
}
// The entrance: the bench camera, the character at its place without a
// fade, its sounds on.
uCharacter* enterBench(u32 appearance) {
  uScene* s = scene();
  if (!s) return nullptr;
  if (uAppLayout* layout = s->getLayout()) layout->setCamera(kBenchCamera);
  // Only an appearance of 1 passes 0 as the third argument; every other value, 0 included, passes
  // 1.
  uCharacter* c = s->addCharacter(benchId(), kBenchPosition, appearance != 1 ? 1 : 0, 0, 0.0f);
  if (!c) return nullptr;
  c->setSePlayFlag(true);
  c->mFlags |= kFlagBit11;
  return c;
}
// Up means that the unit has become active and its step is 0; until then the entrance routine
// leaves camera and drawing alone.
bool isBenchUp(const uCharacter* c) { return c->getBeFlag() == cUnit::STATE_ACTIVE && c->getStep() == 0; }

void cmdBenchEnter(Player* p, const cScriptCommand*) {
  if (enterBench(arg(p, 0))) p->setExtendRoutine(0);
}
// Waits until the character is up, then sets the camera to cut 24 at normal speed and shows the
// character in the same run. If the character is gone, the camera is not touched.
void routineBenchEnter(Player* p) {
  uCharacter* c = character(u32(benchId()));
  if (c && !isBenchUp(c)) return;
  if (c) {
    if (uAppMotionCamera* camera = currentMotionCamera()) {
      camera->mCut = kBenchShotCut;
      camera->mSpeed = 1.0f;
    }
    c->setDraw(true);
    c->setShown(true);
  }
  p->endExtendRoutine();
}

// Without waiting, behind the bench character's archive (archive list 5).
uCharacter* enterBenchLoaded(u32 appearance) {
  cAppParamHolder<APP_PARAM_ID_CHARACTER> table;
  table.load();
  const APP_PARAM_ID_CHARACTER::PARAM* row = table.row(u32(benchId()));
  // The archive is asked for before the character is added. The row belongs to the local table, so
  // it must not be kept after this function returns. Without a row the request is left out and the
  // entrance is still tried.
  if (sAppResource* resources = sAppResource::get(); resources && row)
    resources->addArchive(sAppResource::LIST_BG, row->archive.c_str(), false);
  return enterBench(appearance);
}
void cmdBenchAdd(Player* p, const cScriptCommand*) {
  if (uCharacter* c = enterBenchLoaded(arg(p, 0))) c->mBgmCtrl.mEnable = true;
}
void cmdBenchAddMusic(Player* p, const cScriptCommand*) {
  uCharacter* c = enterBenchLoaded(arg(p, 0));
  if (!c) return;
  // Arguments 1 and 2 can only switch these on; 0 leaves the value the character already has.
  if (arg(p, 1) != 0) c->mBgmCtrl.mEnable = true;
  if (arg(p, 2) != 0) c->mBgmCtrl.mStopStrmSe = true;
}

// A cover that stands at level 1 counts as idle: its fader has stopped.
bool masterFadersIdle() {
  const sAppFade* f = sAppFade::get();
  if (!f) return true;
  for (const cUnitRef<uMasterFader>& ref : f->mpMasterFader)
    if (const uMasterFader* m = ref.get(); m && m->isRunning()) return false;
  return true;
}
// Stricter than isBenchUp: the character must also be drawn and shown, with no fade running and
// its action ended.
bool isBenchSettled(const uCharacter* c) {
  return c->getTrans() && c->isShown() && isBenchUp(c) && !c->mAlphaFadeCtrl.isActive() && c->isActionEnd();
}
void cmdBenchWait(Player* p, const cScriptCommand*) { p->setExtendRoutine(0); }
void routineBenchWait(Player* p) {
  switch (p->mRoutineNo) {
    case 0:
      // A bench character that is not on stage does not hold the script.
      if (const uCharacter* c = character(u32(benchId())); c && !isBenchSettled(c)) return;
      // With argument 0 at 0 the command is only a wait on the character; otherwise arguments 1 to
      // 3 describe a screen fade that is waited for as well.
      if (arg(p, 0) == 0) break;
      p->requestFade(arg(p, 1), arg(p, 2), Player::getWaitFrame(arg(p, 3)));
      // The faders are first tested on a later run, after the fade has been requested.
      p->mRoutineNo = 2;
      return;
    default:
      if (!masterFadersIdle()) return;
  }
  p->endExtendRoutine();
}

}  // namespace

// Commands without a routine finish inside their handler. Those with one start it through
// setExtendRoutine, so a handler that begins a wait needs its routine registered here under the
// same number.
void uScriptPlayer::installCharacterCommands() {
  setHandler(152, cmdLoadArchive);
  setRoutine(152, routineLoadArchive);
  // The three commands share handler and routine and are told apart inside by mParam.id.
  for (s32 id : {140, 149, 194}) {
    setHandler(id, cmdAppear);
    setRoutine(id, routineAppear);
  }
  setHandler(142, cmdAppearClearing);
  setRoutine(142, routineAppear);
  setHandler(124, doNothing);
  setHandler(126, cmdTimedWait);
  setRoutine(126, routineTimedWaitFor);
  setHandler(127, cmdTimedWait);
  setRoutine(127, routineTimedWait59);
  setHandler(128, cmdFlag11);
  setHandler(138, cmdWaitCharacter);
  setRoutine(138, routineAlphaWait);
  setHandler(141, cmdRemove);
  setHandler(143, cmdActionWhenIdle);
  setRoutine(143, routineActionWhenIdle);
  setHandler(144, cmdWaitCharacter);
  setRoutine(144, routineIdleWait);
  setHandler(145, cmdActionIfOther);
  setHandler(146, cmdAction);
  setHandler(147, cmdActionDirect);
  setHandler(148, cmdActionDirect);
  setHandler(150, cmdTalking);
  setHandler(151, cmdTalkingSe);
  setHandler(154, cmdPosition);
  setHandler(157, cmdAlphaFade);
  setHandler(160, cmdResetRequests);
  setHandler(162, cmdExit);
  setRoutine(162, routineExit);
  setHandler(163, cmdActionSilent);
  setHandler(164, cmdActionEffects);
  setHandler(165, cmdActionEffects);
  setHandler(169, cmdLipSync);
  setHandler(170, cmdAlpha);
  setHandler(125, cmdStopSounds);
  setHandler(139, cmdStopAction);
  setRoutine(139, routineStopAction);
  setHandler(153, cmdUnload);
  setHandler(156, cmdMaterialVariant);
  setHandler(158, cmdJumpIfOnStage);
  setRoutine(158, routineJumpIfOnStage);
  // The handler also serves 138 and 144; only the routine decides what is waited for.
  setHandler(159, cmdWaitCharacter);
  setRoutine(159, routinePlayingWait);
  setHandler(161, cmdUnloadAll);
  setHandler(166, cmdGadgetFade);
  setHandler(167, cmdGadgetSequence);
  setHandler(168, cmdGadgetVariant);
  setHandler(171, cmdGadgetWait);
  setRoutine(171, routineGadgetWait);
  setHandler(208, cmdBenchEnter);
  setRoutine(208, routineBenchEnter);
  setHandler(209, cmdBenchWait);
  setRoutine(209, routineBenchWait);
  setHandler(213, cmdBenchAdd);
  setHandler(262, cmdBenchAddMusic);
}
