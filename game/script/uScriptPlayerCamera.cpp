// The staging commands: the current scene layout's camera (its cuts, camera
// sets and the motion camera's zoom, target, zoom-offset and look-up shots),
// motions on the layout's models, characters brought on stage once their
// archives have loaded, waits on a character's action and on the event id,
// the game speed, the line effect, movie animations and the rebuild of the
// main render target. A camera command without a scene, a layout or a
// camera does nothing and does not wait.
#include <cmath>

#include "engine/core/sResource.h"
#include "engine/effect/rEffect2D.h"
#include "engine/effect/uEffect2D.h"
#include "engine/framework/sAppDeltaTime.h"
#include "game/character/uAppLayout.h"
#include "game/character/uCharacter.h"
#include "game/character/uOrnament.h"
#include "game/character/uScene.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/framework/uAppMotionCamera.h"
#include "game/menu/uLoadingIconGUI.h"
#include "game/script/sScenario.h"
#include "game/script/uScriptPlayer.h"

namespace {

using Player = uScriptPlayer;

// The time tables of the camera and speed commands, in frames. An index
// comes from the script: one outside its table (negative ones too, as
// unsigned) gives entry 0.
constexpr f32 kTimeA[8] = {0.1f, 5, 10, 30, 60, 120, 240, 480};
constexpr f32 kTimeB[8] = {0.1f, 10, 30, 60, 120, 180, 240, 480};
constexpr f32 kTimeS[8] = {0.1f, 3, 5, 10, 20, 40, 60, 120};
f32 timeOf(const f32 (&table)[8], u32 index) { return table[index < 8 ? index : 0]; }

constexpr s32 kLookUpCamera = 59;
constexpr u32 kNoCameraSet = 255;
constexpr f32 kResetRotateFrames = 10.0f;
constexpr f32 kLineEffectX = 200.0f, kLineEffectY = 180.0f;
constexpr u32 kLineEffectNum = 3;
constexpr u32 kMovieNumMax = 32;
constexpr s32 kLayoutsWithout40[2] = {3, 7};
constexpr s32 kForm40 = 40, kForm40There = 6;
// The fixed group of 496 and 497.
constexpr s32 kGroupId[4] = {75, 76, 77, 78};
constexpr s32 kGroupForm[4] = {32, 33, 34, 38};

u32 arg(const Player* p, u32 i) { return p->mParam.arg[i]; }
s32 sarg(const Player* p, u32 i) { return s32(p->mParam.arg[i]); }

uScene* scene() {
  sScenario* s = sScenario::get();
  return s ? s->getScene() : nullptr;
}
uAppLayout* layout() {
  uScene* s = scene();
  return s ? s->getLayout() : nullptr;
}
// The motion camera the current layout owns.
uAppMotionCamera* layoutCamera() {
  const uAppLayout* l = layout();
  return l ? l->getAppCamera() : nullptr;
}
uOrnament* model(u32 slot) {
  const uAppLayout* l = layout();
  return l ? l->getModel(s32(slot)) : nullptr;
}
uCharacter* character(s32 id) {
  uScene* s = scene();
  return s ? s->getCharacter(id, 0) : nullptr;
}

// A saved wait of a command that does not wait any more ends on its first run.

// ---- 319, 320, 329: the layout's models ----
void cmdModelMotion(Player* p, const cScriptCommand*) {
  if (uOrnament* m = model(arg(p, 1))) m->setMotion(arg(p, 2), sarg(p, 3));
}
// A layer that plays no motion (none asked for, or one its lists lack)
// never reaches an end: it counts as ended, else the wait would hold the
// text for good.
bool isModelMotionEnd(const uOrnament* m) {
  const uModel::Motion* motion = const_cast<uOrnament*>(m)->getMotion(0);
  if (!motion || motion->isEnd()) return true;
  return !motion->getData() && !(motion->mState & uModel::Motion::STATE_CHANGED);
}
void cmdModelMotionWait(Player* p, const cScriptCommand*) {
  if (const uOrnament* m = model(arg(p, 1)); m && !isModelMotionEnd(m)) p->setExtendRoutine(0);
}
void routineModelMotionWait(Player* p) {
  const uOrnament* m = model(arg(p, 1));
  if (!m || isModelMotionEnd(m)) p->endExtendRoutine();
}
void cmdModelBaseColor(Player* p, const cScriptCommand*) {
  if (uOrnament* m = model(arg(p, 1))) m->setDisableBaseColor(arg(p, 2) == 0);
}

// ---- 515: the turn back to the front ----
uAppMotionCamera* currentMotionCamera() {
  sAppCamera* cameras = sAppCamera::get();
  return cameras ? kxCast<uAppMotionCamera>(cameras->getCurrentCamera()) : nullptr;
}
void enterWait(Player* p, const cScriptCommand*) { p->setExtendRoutine(0); }
void routineResetRotate(Player* p) {
  uAppMotionCamera* camera = currentMotionCamera();
  if (!camera) return;  // waits for a motion camera
  if (p->mRoutineNo == 0) {
    if (std::fabs(camera->mRotate.x) <= camera->mLowerToResetX && std::fabs(camera->mRotate.y) <= camera->mLowerToResetY) {
      p->endExtendRoutine();
      return;
    }
    camera->resetRotate(kResetRotateFrames);
    p->mRoutineNo = 1;
    return;
  }
  if (!camera->isRotating()) p->endExtendRoutine();
}

// ---- 525, 526, 527: the layout camera ----
bool isCameraBusy() {
  const uAppLayout* l = layout();
  const uAppMotionCamera* camera = layoutCamera();
  return l && camera && (l->isCameraMoving() || camera->isInterpolating());
}
void cmdCameraWait(Player* p, const cScriptCommand*) {
  if (isCameraBusy()) p->setExtendRoutine(0);
}
void routineCameraWait(Player* p) {
  if (!isCameraBusy()) p->endExtendRoutine();
}
void cmdCamera(Player* p, const cScriptCommand*) {
  if (uAppLayout* l = layout()) {
    l->setCamera(sarg(p, 1));
    l->mCameraSet = kNoCameraSet;
  }
}
void cmdCameraSet(Player* p, const cScriptCommand*) {
  if (uAppLayout* l = layout()) l->setCameraSet(sarg(p, 0), arg(p, 1) != 0);
}

// ---- 552 to 555, 576, 596 to 599: the motion camera's shots ----
void cmdResetZoom(Player* p, const cScriptCommand*) {
  if (uAppMotionCamera* c = layoutCamera()) c->resetZoom(sarg(p, 1), timeOf(kTimeA, arg(p, 0)));
}
void cmdZoom(Player* p, const cScriptCommand*) {
  if (uAppMotionCamera* c = layoutCamera()) c->setZoom(arg(p, 0), sarg(p, 2), timeOf(kTimeA, arg(p, 1)));
}
void cmdTarget(Player* p, const cScriptCommand*) {
  if (uAppMotionCamera* c = layoutCamera()) c->setTarget(arg(p, 0), sarg(p, 2), timeOf(kTimeB, arg(p, 1)));
}
void cmdResetTarget(Player* p, const cScriptCommand*) {
  if (uAppMotionCamera* c = layoutCamera()) c->resetTarget(sarg(p, 1), timeOf(kTimeB, arg(p, 0)));
}
void cmdZoomCharacterTimed(Player* p, const cScriptCommand*) {
  if (uAppMotionCamera* c = layoutCamera())
    c->setZoomOffsetCharacter(sarg(p, 0), arg(p, 3), sarg(p, 2), timeOf(kTimeA, arg(p, 1)));
}
void cmdZoomCharacter(Player* p, const cScriptCommand*) {
  if (uAppMotionCamera* c = layoutCamera()) c->setZoomOffset(sarg(p, 0), arg(p, 1), false);
}
// The shot stands at once: the new cut is taken before it and the shot
// applied after it within this frame.
void cmdCameraZoomCharacter(Player* p, const cScriptCommand*) {
  uAppLayout* l = layout();
  uAppMotionCamera* c = layoutCamera();
  if (!l || !c) return;
  l->setCamera(sarg(p, 1));
  l->mCameraSet = kNoCameraSet;
  c->move();
  c->setZoomOffset(sarg(p, 2), arg(p, 3), true);
  c->move();
}
void cmdResetZoomAll(Player* p, const cScriptCommand*) {
  if (uAppMotionCamera* c = layoutCamera()) c->resetZoomAll(sarg(p, 1), timeOf(kTimeA, arg(p, 0)));
}
void cmdLookUp(Player* p, const cScriptCommand*) {
  uAppLayout* l = layout();
  if (!l || !layoutCamera()) return;
  l->setCamera(kLookUpCamera);
  l->move();
  if (uAppMotionCamera* c = layoutCamera()) c->setLookUp(sarg(p, 0), arg(p, 1));
  p->setExtendRoutine(0);
}

// ---- 494 to 497: characters onto the stage ----
s32 formOf(s32 form) {
  const uScene* s = scene();
  if (form == kForm40 && s)
    for (s32 n : kLayoutsWithout40)
      if (s->mLayoutNo == n) return kForm40There;
  return form;
}
void clearAppear(sScenario* s) {
  for (sScenario::cAppearChara& r : s->mAppearChara) r = {};
}
void addAppear(sScenario* s, u32 slot, s32 id, s32 position, s32 form, s32 fade, s32 time) {
  s->mAppearChara[slot] = {id, position, form, fade, time};
}
bool hasAppear(const sScenario* s) {
  for (const sScenario::cAppearChara& r : s->mAppearChara)
    if (r.characterId != 0) return true;
  return false;
}
void startAppear(Player* p, sScenario* s, bool direct) {
  s->mAppearDirect = direct ? 1 : 0;
  if (!hasAppear(s)) return;
  p->setExtendRoutine(0);
  p->mWork[0] = p->mWork[1] = p->mWork[2] = 0;
}
void cmdAppearPair(Player* p, const cScriptCommand*) {
  sScenario* s = sScenario::get();
  if (!s || !scene()) return;
  const s32 id[2] = {sarg(p, 0), sarg(p, 3)};
  // Id 0 is an empty place.
  const bool standing[2] = {id[0] == 0 || character(id[0]), id[1] == 0 || character(id[1])};
  if (standing[0] && standing[1]) return;
  clearAppear(s);
  for (u32 n = 0; n < 2; ++n)
    if (!standing[n])
      addAppear(s, n, id[n], sarg(p, 3 * n + 1), formOf(sarg(p, 3 * n + 2)), sarg(p, 6), sarg(p, 7));
  startAppear(p, s, p->mParam.id == 495);
}
void cmdAppearGroup(Player* p, const cScriptCommand*) {
  sScenario* s = sScenario::get();
  if (!s || !scene()) return;
  clearAppear(s);
  for (u32 n = 0; n < 4; ++n)
    if (!character(kGroupId[n])) addAppear(s, n, kGroupId[n], sarg(p, n), kGroupForm[n], sarg(p, 4), sarg(p, 5));
  startAppear(p, s, p->mParam.id == 497);
}
uLoadingIconGUI* loadingIcon() {
  sAppUnit* units = sAppUnit::get();
  return units && units->isExistLoadingIconGUI() ? units->getLoadingIconGUI().get() : nullptr;
}
// An id the character table lacks has no archive to wait for: it is skipped
// rather than waited on for ever.
bool hasArchive(const uScene* s, const sScenario::cAppearChara& r) {
  char path[uScene::ARCHIVE_PATH_SIZE] = {};
  s->getCharacterArchivePath(path, r.characterId, r.stagePos);
  return path[0] != '\0';
}
// Word 0 of mWork is the record, word 1 the phase, word 2 the records whose
// archive has been asked for (asking again would start the load over).
void routineAppear(Player* p) {
  sScenario* s = sScenario::get();
  uScene* sc = scene();
  if (!s || !sc) {
    p->endExtendRoutine();
    return;
  }
  if (p->mWork[1] == 0) {
    for (; p->mWork[0] < 4; ++p->mWork[0]) {
      const sScenario::cAppearChara& r = s->mAppearChara[p->mWork[0]];
      if (r.characterId == 0 || !hasArchive(sc, r)) continue;
      if (!sc->isCharacterLoadEnd(r.characterId, r.stagePos)) {
        const u32 bit = 1u << p->mWork[0];
        if (!(p->mWork[2] & bit)) {
          sc->loadCharacterArchive(r.characterId, r.stagePos);
          p->mWork[2] |= bit;
        }
        if (uLoadingIconGUI* icon = loadingIcon()) icon->requestShow(true);
        return;
      }
      sc->loadCharacterSe(r.characterId);
    }
    if (uLoadingIconGUI* icon = loadingIcon()) icon->requestHide(1);
    p->mWork[0] = 0;
    p->mWork[1] = 1;
  }
  if (p->mWork[1] == 1) {
    for (; p->mWork[0] < 4; ++p->mWork[0]) {
      const sScenario::cAppearChara& r = s->mAppearChara[p->mWork[0]];
      if (r.characterId == 0) continue;
      const f32 fade = r.fadeIn != 0 ? Player::getShortWaitFrame(u32(r.timeIndex)) : 0.0f;
      uCharacter* c = sc->addCharacter(r.characterId, r.stagePos, r.form, 0, fade);
      if (c && s->mAppearDirect) c->requestDirectAction();
    }
    p->mWork[1] = 2;
  }
  p->endExtendRoutine();
}

// ---- 585, 586: the game speed ----
void cmdSpeed(Player* p, const cScriptCommand*) {
  if (sAppDeltaTime* time = sAppDeltaTime::get())
    time->set(arg(p, 2), false, f32(sarg(p, 0)) / 10.0f, timeOf(kTimeS, arg(p, 1)));
}
bool isSpeedChanging() {
  const sAppDeltaTime* time = sAppDeltaTime::get();
  return time && time->isChanging();
}
void cmdSpeedWait(Player* p, const cScriptCommand*) {
  if (isSpeedChanging()) p->setExtendRoutine(0);
}
void routineSpeedWait(Player* p) {
  if (!isSpeedChanging()) p->endExtendRoutine();
}

// ---- 588, 589: waits on a character's action and on the event id ----
// A test outside 0-5 counts as passed, so that its wait ends.
bool passes(u32 test, s64 value, s64 against) {
  switch (test) {
    case 0: return value != against;
    case 1: return value == against;
    case 2: return value >= against;
    case 3: return value <= against;
    case 4: return value > against;
    case 5: return value < against;
    default: return true;
  }
}
// The character's action is changing or its action step is busy.
bool isActionBusy(const uCharacter* c) { return c->isActionRequested(); }
// The numbered step of the character's action; the action classes number
// none yet.
s32 actionStep(const uCharacter*) { return -1; }
void routineActionWait(Player* p) {
  const uCharacter* c = character(sarg(p, 0));
  if (!c) {
    p->endExtendRoutine();
    return;
  }
  if (isActionBusy(c)) return;
  const s32 step = actionStep(c);
  if (step < 0 ? c->isActionEnd() : passes(arg(p, 1), step, sarg(p, 2))) p->endExtendRoutine();
}
bool eventIdPasses(const Player* p) {
  const sAppUnit* units = sAppUnit::get();
  const s64 id = units ? s64(s32(units->mEventID)) : 0;
  return passes(arg(p, 0), id, sarg(p, 1));
}
void cmdEventWait(Player* p, const cScriptCommand*) {
  if (!eventIdPasses(p)) p->setExtendRoutine(0);
}
void routineEventWait(Player* p) {
  if (eventIdPasses(p)) p->endExtendRoutine();
}

// ---- 590, 591: the line effect ----
void cmdLineEffect(Player* p, const cScriptCommand*) { p->setLineEffect(arg(p, 0)); }
void cmdLineEffectEnd(Player* p, const cScriptCommand*) { p->endLineEffect(arg(p, 0) != 0); }

// ---- 523, 540: movie animations ----
bool isMovieReady() {
  sAppUnit* units = sAppUnit::get();
  return units && units->isReadyMovieAnime();
}
void cmdMovie(Player* p, const cScriptCommand*) {
  sAppUnit* units = sAppUnit::get();
  if (!units || arg(p, 0) > kMovieNumMax) return;
  units->createMovieAnime(sarg(p, 0), arg(p, 1) != 0);
  units->setMovieAnimeSkippable(true);
  p->setExtendRoutine(0);
}
void cmdMovieForceEnd(Player* p, const cScriptCommand*) {
  if (sAppUnit* units = sAppUnit::get()) units->forceEndMovieAnime();
  p->setExtendRoutine(0);
}
void routineMovie(Player* p) {
  if (!isMovieReady()) p->endExtendRoutine();
}

// ---- 584: the main render target rebuilt ----
void setRenderMode(bool on) {
  if (auto* main = kxCast<sMobileSkeletonMain>(sMain::get())) main->setRenderMode(on);
}
// Word 0 of mWork counts the frames of the current step.
void routineRenderTarget(Player* p) {
  switch (p->mRoutineNo) {
    case 0:
      setRenderMode(false);
      p->mWork[0] = 0;
      p->mRoutineNo = 1;
      return;
    case 1:
      if (++p->mWork[0] < 2) return;
      setRenderMode(true);
      p->mWork[0] = 0;
      p->mRoutineNo = 2;
      return;
    default:
      if (++p->mWork[0] >= 2) p->endExtendRoutine();
  }
}

}  // namespace

void uScriptPlayer::setLineEffect(u32 n) {
  endLineEffect(true);
  if (n >= kLineEffectNum) return;
  sAppUnit* units = sAppUnit::get();
  sResource* manager = sResource::get();
  auto* unit = units ? kxCast<uEffect2D>(units->createUnit(&uEffect2D::DTI, sAppUnit::LINE_EFFECT, sAppUnit::MASK_PAUSE))
                     : nullptr;
  if (!unit) return;
  cResource* got = manager ? manager->requestResource(&rEffect2D::DTI, LINE_EFFECT_PATH, sResource::REQUEST_NOW) : nullptr;
  unit->setEffect2D(kxCast<rEffect2D>(got), 1u << n, 0xFFFFFFFFu);
  if (got) manager->releaseResource(got);  // the unit holds its own
  unit->mPos = KxVector3(kLineEffectX, kLineEffectY, 0.0f);
  mLineEffect = unit;
  mLineEfcPos = n;
}

void uScriptPlayer::endLineEffect(bool fade) {
  if (cUnit* unit = mLineEffect.get()) {
    if (auto* effect = kxCast<uEffect2D>(unit); effect && fade)
      effect->requestEnd();
    else
      unit->kill();
  }
  mLineEffect = nullptr;
  mLineEfcPos = NO_LINE_EFFECT;
}

void uScriptPlayer::installCameraCommands() {
  setHandler(319, cmdModelMotion);
  setHandler(320, cmdModelMotionWait);
  setRoutine(320, routineModelMotionWait);
  setHandler(329, cmdModelBaseColor);
  setHandler(515, enterWait);
  setRoutine(515, routineResetRotate);
  setHandler(525, cmdCameraWait);
  setRoutine(525, routineCameraWait);
  setHandler(526, cmdCamera);
  setHandler(527, cmdCameraSet);
  setRoutine(527, routineEndAtOnce);
  setHandler(552, cmdResetZoom);
  setHandler(553, cmdZoom);
  setHandler(554, cmdTarget);
  setHandler(555, cmdResetTarget);
  setHandler(576, cmdZoomCharacterTimed);
  setHandler(596, cmdZoomCharacter);
  setHandler(597, cmdCameraZoomCharacter);
  setHandler(598, cmdResetZoomAll);
  setHandler(599, cmdLookUp);
  setRoutine(599, routineCameraWait);
  for (s32 id : {494, 495}) {
    setHandler(id, cmdAppearPair);
    setRoutine(id, routineAppear);
  }
  for (s32 id : {496, 497}) {
    setHandler(id, cmdAppearGroup);
    setRoutine(id, routineAppear);
  }
  setHandler(585, cmdSpeed);
  setHandler(586, cmdSpeedWait);
  setRoutine(586, routineSpeedWait);
  setHandler(588, enterWait);
  setRoutine(588, routineActionWait);
  setHandler(589, cmdEventWait);
  setRoutine(589, routineEventWait);
  setHandler(590, cmdLineEffect);
  setHandler(591, cmdLineEffectEnd);
  setHandler(523, cmdMovie);
  setRoutine(523, routineMovie);
  setHandler(540, cmdMovieForceEnd);
  setRoutine(540, routineMovie);
  setHandler(584, enterWait);
  setRoutine(584, routineRenderTarget);
}
