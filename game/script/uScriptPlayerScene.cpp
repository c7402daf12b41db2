// The scene and layout commands: layout changes behind a dissolve, the layout
// camera, the layout's models, scene demos, the scene's colour and the
// current motion camera's cut, far and near planes.
#include <algorithm>

#include "engine/core/KxDebugReport.h"
#include "engine/framework/sMain.h"
#include "game/character/uAppLayout.h"
#include "game/character/uOrnament.h"
#include "game/character/uScene.h"
#include "game/character/uSceneDemoCtrl.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppMotionCamera.h"
#include "game/menu/uLoadingIconGUI.h"
#include "game/script/nScriptScenario.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"

namespace {

using Player = uScriptPlayer;

// Set when a dissolve deletes the insight background and cleared when a later one with mode 0
// creates it again, so the fact outlives the single command.
constexpr u32 kInsightBgTaken = 1u << 27;  // of the scenario flag word
constexpr u32 kSysFlagInsightBg = 8;
constexpr u32 kHalfVolume = 5, kVolumeTime = 2;  // 0.5 over 200 ms
constexpr f32 kDissolveFrames = 2.0f;

u32 arg(const Player* p, u32 i) { return p->mParam.arg[i]; }
void setFlag(Player* p, u32 bits) { p->storeFlag(p->loadFlag() | bits); }

// Null when there is no scenario or the scenario has no scene. The commands treat that as nothing
// to do, and the waits treat it as done.
uScene* scene() {
  sScenario* s = sScenario::get();
  return s ? s->getScene() : nullptr;
}
uAppLayout* layout() {
  uScene* s = scene();
  return s ? s->getLayout() : nullptr;
}
uAppMotionCamera* currentMotionCamera() {
  sAppCamera* cameras = sAppCamera::get();
  return cameras ? kxCast<uAppMotionCamera>(cameras->getCurrentCamera()) : nullptr;
}
void setSystemFlag(u32 bit, bool on) {
  if (sAppFlag* flags = sAppFlag::get()) {
    if (on)
      flags->onFlag(0, bit);
    else
      flags->offFlag(0, bit);
  }
}
bool fadeBusy() {
  const sAppFade* f = sAppFade::get();
  return f && f->isBusy();
}

// For commands whose whole work is in their routine; the handler only enters it.
void enterWait(Player* p, const cScriptCommand*) { p->setExtendRoutine(0); }

// ---- 58: jump by the camera's cut ----
void routineCutJump(Player* p) {
  if (p->mRoutineNo != 0) return;
  const uAppMotionCamera* camera = currentMotionCamera();
  // Both sides are compared as signed, so an argument stored as 4294967295 matches a cut of -1.
  // With another cut, or without a motion camera, the command ends and no jump is made.
  if (!camera || s32(camera->mCut) != s32(arg(p, 1))) {
    p->endExtendRoutine();
    return;
  }
  // Moving to 1 makes the guard at the top return on any further run, so the label is requested
  // once. This path does not call endExtendRoutine.
  p->mRoutineNo = 1;
  p->mReqLabelNo = arg(p, 2);
  setFlag(p, Player::FLAG_REQ_LABEL);
}

// ---- 77, 78, 110, 111: layout change behind a dissolve ----
// Where each command keeps its arguments.
struct Dissolve {
  // The command carries a camera number in argument 1 and waits for that camera's move at the end.
  bool camera;
  bool chosen;  // the SE, fade and BGM come from the arguments
  // Mode 0 restores the insight background and ends the BGM lock; any other mode removes the
  // background, and 1 and 2 also request a colour effect of that number.
  u32 mode, se, fadeType, fadeIndex, bgm, lock;
};
// Argument 0 is the layout for all four. 77 and 110 have the camera in argument 1, which pushes
// the rest up by one: the mode is argument 2 there but argument 1 for 78 and 111. The zeros for 77
// and 78 are not read, since chosen is false.
Dissolve dissolveOf(const Player* p) {
  switch (p->mParam.id) {
    case 77: return {true, false, arg(p, 2), 0, 0, 0, 0, 0};
    case 78: return {false, false, arg(p, 1), 0, 0, 0, 0, 0};
    case 110: return {true, true, arg(p, 2), arg(p, 3), arg(p, 4), arg(p, 5), arg(p, 6), arg(p, 7)};
    default: return {false, true, arg(p, 1), arg(p, 2), arg(p, 3), arg(p, 4), arg(p, 5), arg(p, 6)};
  }
}

// A state machine on mRoutineNo that does one step per call: 0 starts the fade, 1 waits for it and
// drops the background, 2 changes the layout, 3 waits for the load, 4 sets camera and colour, 5
// waits for the camera. The arguments are read afresh on each call, so mParam must stay unchanged
// until the end.
void routineDissolve(Player* p) {
  const Dissolve d = dissolveOf(p);
  sScenario* s = sScenario::get();
  uScene* sc = scene();
  switch (p->mRoutineNo) {
    case 0:
      if (!d.chosen) {
        nScriptScenario::playSe(2, 3);
        p->setBgmVolume(kHalfVolume, kVolumeTime);
        p->requestFade(2, 0, kDissolveFrames);
      } else {
        if (d.se) nScriptScenario::playSe(2, 3);
        if (d.bgm) p->setBgmVolume(kHalfVolume, kVolumeTime);
        p->requestFade(d.fadeType, 0, Player::getWaitFrame(d.fadeIndex));
      }
      p->mRoutineNo = 1;
      return;
    case 1:
      // The scene is left alone until the fade has finished, so the change is not seen.
      if (fadeBusy()) return;
      // The flag is set only if a background was really there. Otherwise a later mode 0 would
      // create one that the scene never had.
      if (d.mode != 0 && sc && sc->getInsightBg()) {
        if (s) s->mSceFlag |= kInsightBgTaken;
        sc->deleteInsightBg();
        setSystemFlag(kSysFlagInsightBg, false);
      }
      p->mRoutineNo = 2;
      return;
    case 2:
      // The layout is already the right one, so only the characters are cleared. There is no load
      // to wait for, and state 3 is skipped.
      if (sc && sc->mLayoutNo == s32(arg(p, 0))) {
        sc->deleteAllCharacter(0.0f);
        p->mRoutineNo = 4;
        return;
      }
      if (sc) sc->setLayoutNo(s32(arg(p, 0)), false);
      p->mRoutineNo = 3;
      return;
    case 3:
      // Without a scene there is nothing to load, and the steps go on so that the command still
      // ends.
      if (sc && !sc->isLoadEnd()) return;
      // Clearing the flag here means each removal is answered by one restore at most.
      if (d.mode == 0 && s && (s->mSceFlag & kInsightBgTaken)) {
        s->mSceFlag &= ~kInsightBgTaken;
        if (sc) sc->createInsightBg();
        setSystemFlag(kSysFlagInsightBg, true);
      }
      p->mRoutineNo = 4;
      return;
    case 4: {
      if (d.chosen) setSystemFlag(sAppSound::SYS_FLAG_BGM_LOCK, d.lock != 0);
      // This comes after the lock argument and wins over it: 110 with mode 0 and lock 1 ends with
      // the lock off. 77 and 78 with another mode leave the lock as it was.
      if (d.mode == 0) setSystemFlag(sAppSound::SYS_FLAG_BGM_LOCK, false);
      // The camera belongs to the layout, so it can be chosen only now that the new layout is
      // loaded.
      if (d.camera)
        if (uAppLayout* l = layout()) l->setCamera(s32(arg(p, 1)));
      const sAppFade* fade = sAppFade::get();
      if (uColorEffectFader* f = fade ? fade->mpColorEffectFader[APP_DISP_M].get() : nullptr) {
        // Modes 1 and 2 are passed on as the effect number itself. Mode 0 instead requests the
        // filter's present preset again with all three values at 0, and does nothing if that
        // preset is 0.
        if (d.mode == 1 || d.mode == 2) {
          f->request(d.mode, 1.0f, 1.0f, 0.0f);
        } else if (d.mode == 0) {
          const uAppColorCorrectFilter* filter = f->getFilter();
          if (filter && filter->getPreset() != 0) f->request(filter->getPreset(), 0.0f, 0.0f, 0.0f);
        }
      }
      p->mRoutineNo = 5;
      return;
    }
    default:
      // Only 77 and 110 wait here. If the layout goes away the wait ends.
      if (d.camera)
        if (const uAppLayout* l = layout(); l && l->isCameraMoving()) return;
      p->endExtendRoutine();
  }
}

// ---- 80: the loading icon ----
void cmdLoadingIconRelease(Player*, const cScriptCommand*) {
  sAppUnit* units = sAppUnit::get();
  if (units && units->isExistLoadingIconGUI())
    if (uLoadingIconGUI* icon = units->getLoadingIconGUI().get()) icon->requestHide(uLoadingIconGUI::HIDE_LATER);
}

// ---- 115: the camera's layout cut ----
void cmdLayoutCut(Player* p, const cScriptCommand*) {
  // This is a separate field from mCut, which command 58 compares.
  if (uAppMotionCamera* camera = currentMotionCamera()) camera->mLayoutCut = s32(arg(p, 1));
}

// ---- 117 to 119, 121, 122, 129: the layout's models ----
// The model number comes from the script: one outside the layout's slots or
// an empty slot does nothing (and 119 does not wait).
uOrnament* model(const Player* p) {
  const uAppLayout* l = layout();
  return l ? l->getModel(s32(arg(p, 0))) : nullptr;
}
// The fades are handed a hair past the time so that a time of 0 still
// counts as a fade in or out.
constexpr f32 kFadeBias = 0.0001f;

void cmdModelFadeIn(Player* p, const cScriptCommand*) {
  if (uOrnament* m = model(p)) m->showFade(Player::getShortWaitFrame(arg(p, 1)) + kFadeBias);
}
void cmdModelFadeOut(Player* p, const cScriptCommand*) {
  if (uOrnament* m = model(p)) m->showFade(-Player::getShortWaitFrame(arg(p, 1)) - kFadeBias);
}
void cmdModelFadeWait(Player* p, const cScriptCommand*) {
  if (model(p)) p->setExtendRoutine(0);
}
void routineModelFadeWait(Player* p) {
  const uOrnament* m = model(p);
  // The model is looked up again on each call, so one that disappears during the fade ends the
  // wait. A step of exactly 0 means no fade is running.
  if (!m || m->mFadeStep == 0.0f) p->endExtendRoutine();
}
void cmdModelShow(Player* p, const cScriptCommand*) {
  uOrnament* m = model(p);
  if (!m) return;
  const bool show = arg(p, 1) != 0;
  // setHideScript takes the opposite sense to setDraw: an argument of 1 gives hide false and draw
  // true. Both are changed together.
  m->setHideScript(!show);
  m->setDraw(show);
}
void cmdModelAnimation(Player* p, const cScriptCommand*) {
  if (uOrnament* m = model(p)) m->setAnimationSlot(arg(p, 1));
}
// The alpha is in percent; below full the fade alpha is forced over what
// the layout's timeline animates.
void cmdModelAlpha(Player* p, const cScriptCommand*) {
  uOrnament* m = model(p);
  if (!m) return;
  // The cast to signed comes first so that negative values clamp to 0: -20 gives -0.2 and then 0.
  // Read as unsigned it would be a huge number and clamp to 1. At the other end 150 gives 1.
  const f32 target = std::clamp(f32(s32(arg(p, 1))) / 100.0f, 0.0f, 1.0f);
  m->startFade(target, Player::getShortWaitFrame(arg(p, 2)) - kFadeBias);
  // The exact comparison holds because 100 / 100 and the clamp both give exactly 1. So 50 forces
  // the alpha, and 100 or more hands it back to the timeline.
  m->mForceAlpha = target != 1.0f;
}

// ---- 120, 123: layout change without a dissolve ----
void cmdLayout(Player* p, const cScriptCommand*) {
  if (uScene* s = scene()) s->setLayoutNo(s32(arg(p, 0)), true);
  p->setExtendRoutine(0);
}
void cmdLayoutIfOther(Player* p, const cScriptCommand* record) {
  const uScene* s = scene();
  // The layout is already shown, so the command returns before entering any wait. With no scene it
  // goes on to cmdLayout, whose wait ends on its first run.
  if (s && s->mLayoutNo == s32(arg(p, 0))) return;
  cmdLayout(p, record);
}
void routineLayout(Player* p) {
  const uScene* s = scene();
  if (!s || s->isLoadEnd()) p->endExtendRoutine();
}

// ---- 130, 131: far and near planes ----
void cmdFarPlane(Player* p, const cScriptCommand*) {
  uAppMotionCamera* camera = currentMotionCamera();
  // Two equal arguments make an empty range and are ignored; the camera keeps its earlier range
  // and flag.
  if (!camera || arg(p, 0) == arg(p, 1)) return;
  // Script values are scaled by 100: arguments 5 and 20 give a range of 500 to 2000. The signed
  // cast keeps negative values negative.
  camera->mFarRange = KxVector2(f32(s32(arg(p, 0))) * 100.0f, f32(s32(arg(p, 1))) * 100.0f);
  camera->mUpdateFarFlag = false;
}
void cmdNearPlane(Player* p, const cScriptCommand*) {
  uAppMotionCamera* camera = currentMotionCamera();
  if (!camera || arg(p, 0) == arg(p, 1)) return;
  camera->mNearRange = KxVector2(f32(s32(arg(p, 0))) * 100.0f, f32(s32(arg(p, 1))) * 100.0f);
  camera->mUpdateNearFlag = false;
}

// ---- 210, 211, 261: scene demos ----
void cmdDemo(Player* p, const cScriptCommand*) {
  if (sAppUnit* units = sAppUnit::get()) units->mEventID = 0;
  sAppResource* resources = sAppResource::get();
  // Demos 9 and 16 need an archive beyond the usual ones, and it is requested before playDemo is
  // called. The two go to different lists, character and mode.
  if (resources && arg(p, 0) == 9) resources->addArchive(sAppResource::LIST_CHARACTER, "archive\\chr324_jpn", true);
  if (resources && arg(p, 0) == 16) resources->addArchive(sAppResource::LIST_MODE, "archive\\demo_relic", true);
  // The second argument is inverted: 0 passes true.
  if (uScene* s = scene()) s->playDemo(s32(arg(p, 0)), arg(p, 1) == 0);
}
void routineDemo(Player* p) {
  const uScene* s = scene();
  // 210 only starts the demo; a script that must wait for its end uses 211. No scene counts as
  // ended.
  if (s && s->isDemoPlaying()) return;
  sAppCamera* cameras = sAppCamera::get();
  uAppLayout* l = layout();
  // After the demo the view goes back to the layout's own camera. If any part of that chain is
  // missing the camera is left as it is, and the wait still ends.
  if (cameras && l && l->mpCamera) cameras->setCamera(l->mpCamera.get());
  p->endExtendRoutine();
}
void cmdDemoRelease(Player*, const cScriptCommand*) {
  if (uScene* s = scene()) s->stopDemo();
}

// ---- 216: the scene's colour back ----
void routineColorBack(Player* p) {
  if (uScene* s = scene()) {
    // updateLayoutColor is given no rate, so the new one is stored before the call; keep this
    // order.
    s->setColorRate(1.0f);
    s->updateLayoutColor();
    s->mBgDark = 0;
  }
  p->endExtendRoutine();
}

}  // namespace

void uScriptPlayer::installSceneCommands() {
  setHandler(58, enterWait);
  setRoutine(58, routineCutJump);
  // All four share one routine, which tells them apart by mParam.id. Another number added here
  // needs its own case in dissolveOf, or its arguments are read in the places of 111.
  for (s32 id : {77, 78, 110, 111}) {
    setHandler(id, enterWait);
    setRoutine(id, routineDissolve);
  }
  setHandler(80, cmdLoadingIconRelease);
  setHandler(115, cmdLayoutCut);
  setHandler(117, cmdModelFadeIn);
  setHandler(118, cmdModelFadeOut);
  setHandler(119, cmdModelFadeWait);
  setRoutine(119, routineModelFadeWait);
  setHandler(121, cmdModelShow);
  setHandler(122, cmdModelAnimation);
  setHandler(129, cmdModelAlpha);
  setHandler(120, cmdLayout);
  setRoutine(120, routineLayout);
  setHandler(123, cmdLayoutIfOther);
  setRoutine(123, routineLayout);
  setHandler(130, cmdFarPlane);
  setHandler(131, cmdNearPlane);
  setHandler(210, cmdDemo);
  setHandler(211, enterWait);
  setRoutine(211, routineDemo);
  setHandler(216, enterWait);
  setRoutine(216, routineColorBack);
  setHandler(261, cmdDemoRelease);
}
