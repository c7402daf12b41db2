#include "game/court/uObjectionComboController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/sResource.h"
#include "engine/framework/cTouchBuffer.h"
#include "engine/framework/sAppTouch.h"
#include "engine/render/nDrawMaterial.h"
#include "game/character/uAppLayout.h"
#include "game/character/uOrnament.h"
#include "game/character/uCharacter.h"
#include "game/character/uScene.h"
#include "game/court/uSubPanelChoiceGUI.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/framework/sAppCamera.h"
#include "game/framework/sAppEffect.h"
#include "game/framework/sAppFlag.h"
#include "game/framework/sAppResource.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/uAppEffect.h"
#include "game/framework/uAppMotionCamera.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uObjectionComboController, uAppUnit, 0);

namespace {
f32 countDown(f32 t, f32 dt) { return t > dt ? t - dt : 0.0f; }
void playSe(s32 no) {
  if (sAppSound* sound = sAppSound::get()) sound->playSe(uObjectionComboController::SE_KIND, no);
}
void setSystemFlag(u32 bit, bool on) {
  if (sAppFlag* flags = sAppFlag::get()) on ? flags->onFlag(0, bit) : flags->offFlag(0, bit);
}
uSubPanelChoiceGUI* choicePanel() {
  const uSubPanelCtrlGUI* ctrl = sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI);
  return ctrl ? ctrl->getChoiceGUI() : nullptr;
}
s32 choiceCount() {
  const sScenario* s = sScenario::get();
  return s ? s->countEnabledSlots() : 0;
}
// Where each player's character stands during the combo, by sScenario::mPlayer.
struct PlayerPlace {
  s32 layoutUnit;
  s32 character;
  f32 x, y, z;
};
constexpr PlayerPlace kPlayerPlace[3] = {{17, 1, 370, 9, -705}, {19, 2, 350, 16, -705}, {18, 4, 370, 2, -700}};
}  // namespace

// ---- controller: statics ----

uObjectionComboController::Rotation uObjectionComboController::judgeSwipe(s32 area, s32 dx, s32 dy, f32 threshold) {
  if (std::sqrt(f32(dx) * f32(dx) + f32(dy) * f32(dy)) < threshold) return ROTATION_NONE;
  enum { UP, DOWN, LEFT, RIGHT };
  const s32 dir = std::abs(dx) > std::abs(dy) ? (dx < 1 ? LEFT : RIGHT) : (dy < 1 ? UP : DOWN);
  constexpr Rotation CW = ROTATION_CW, CCW = ROTATION_CCW;
  static constexpr Rotation kTable[4][4] = {
      {CW, CCW, CCW, CW},  // upper left
      {CCW, CW, CCW, CW},  // upper right
      {CW, CCW, CW, CCW},  // lower left
      {CCW, CW, CW, CCW},  // lower right
  };
  if (area < 1 || area > 4) return ROTATION_NONE;
  return kTable[area - 1][dir];
}

s32 uObjectionComboController::quadrantOf(s32 x, s32 y, f32 cx, f32 cy) {
  const bool right = f32(x) >= cx;
  const bool lower = f32(y) >= cy;
  return 1 + (right ? 1 : 0) + (lower ? 2 : 0);
}

s32 uObjectionComboController::turnRequest(s32 from, s32 to, s32 n) {
  if (n <= 2) return ROTATE_TURN_FORWARD;
  return to == (from + n - 1) % n ? ROTATE_TURN_BACK : ROTATE_TURN_FORWARD;
}

f32 uObjectionComboController::rotateEndMark(s32 x) {
  switch (x) {
    case 1: return 9.0f;
    case 20: return 150.0f;
    case 210: return 219.0f;
    case 220: return 229.0f;
    case 1020: return 1150.0f;
    default: return f32(x);
  }
}

f32 uObjectionComboController::rotateStandMark(s32 x) {
  return x == ROTATE_TURN_FORWARD || x == ROTATE_TURN_BACK ? f32(x) : rotateEndMark(x);
}

// ---- controller: life ----

uObjectionComboController::~uObjectionComboController() {
  setSystemFlag(SYS_FLAG_COMBO, false);
  releaseRoute();
}

void uObjectionComboController::releaseRoute() {
  mpRouteSch = nullptr;
  if (!mpRouteOwned) return;
  mpRouteOwned->setScheduler(nullptr);
  delete mpRouteOwned;
  mpRouteOwned = nullptr;
}

void uObjectionComboController::killUnits() {
  releaseRoute();
  if (uScheduler* stage = mpStageSch.get()) stage->kill();
  if (uScheduler* rotate = mpRotateSch.get()) rotate->kill();
  if (uObjectionComboMainGUI* gui = mpMainGUI.get()) gui->kill();
  mpRouteSch = nullptr;
  mpStageSch = nullptr;
  mpRotateSch = nullptr;
  mpMainGUI = nullptr;
  for (auto& m : mRouteModel) m = nullptr;
}

void uObjectionComboController::kill() {
  killUnits();
  uAppUnit::kill();
}

uAppMotionCamera* uObjectionComboController::camera() const {
  const sAppCamera* cam = sAppCamera::get();
  return cam ? kxCast<uAppMotionCamera>(cam->getCurrentCamera()) : nullptr;
}

uScheduler* uObjectionComboController::makeTimeline(const char* path, u32 line, bool inLine) {
  sAppUnit* units = sAppUnit::get();
  if (!units) return nullptr;
  auto* sch = new uScheduler;
  if (sResource* resources = sResource::get()) {
    cResource* r = resources->requestResource(&rScheduler::DTI, path, sResource::REQUEST_NOW);
    sch->setScheduler(kxCast<rScheduler>(r));
    if (r) r->release();  // the timeline holds its own reference
  }
  sch->mLoop = false;
  if (!units->addUnit(sch, line, sAppUnit::MASK_PAUSE)) {
    delete sch;
    return nullptr;
  }
  (void)inLine;
  return sch;
}

void uObjectionComboController::hideStageEffect() {
  if (uScheduler* stage = mpStageSch.get())
    if (auto* effect = kxCast<uAppEffect>(stage->getUnit(0))) effect->setDraw(false);
}

void uObjectionComboController::reset() {
  mLevel = 0;
  mLevelTimer = 0.0f;
  mAnswer = 0;
  mRotateRequest = 0.0f;
  mIsAnswerEffect = 0;
  mIsCorrect = 0;
  mIsRest = 0;
  mStage = 0;
  mCardTimer = 0.0f;
  mShowValue = -1;
  mShowValueFrame = 546.0f;
}

void uObjectionComboController::start(bool restoring) {
  if (sAppSound* sound = sAppSound::get()) sound->loadSe(SE_KIND);
  sAppUnit* units = sAppUnit::get();
  if (!mpRouteSch.get()) {
    if (uScheduler* route = makeTimeline(ROUTE_TIMELINE, sAppUnit::LINE_SCHEDULER, true)) {
      // One update binds the timeline's units; afterwards only this controller updates it.
      route->setPause(false);
      route->setDeltaTime(0.001f);
      route->move();
      units->removeUnit(route);
      mpRouteSch = route;
      mpRouteOwned = route;
      for (u32 i = 0; i < 3; ++i) {
        mRouteModel[i] = kxCast<uModel>(route->getUnit(i));
        if (uModel* model = mRouteModel[i].get())
          if (nDraw::Material* m = model->getMaterial(0)) m->resetAnimationSlots();
      }
      if (!restoring) setRouteLevel(0);
    }
  }
  if (!mpRotateSch.get()) {
    if (uScheduler* rotate = makeTimeline(ROTATE_TIMELINE, sAppUnit::LINE_SCHEDULER, true)) {
      rotate->setPause(false);
      rotate->mSpeed = 0.0f;
      mpRotateSch = rotate;
    }
    mRotateRequest = 0.0f;
  }
  if (uScheduler* route = mpRouteSch.get()) {
    route->setFrame(restoring ? 369 : 360);
    route->mSpeed = 1.0f;
    route->setPause(false);
  }
  if (!restoring) playSe(0);
  if (!mpMainGUI.get() && units) {
    auto* gui = new uObjectionComboMainGUI;
    if (units->addUnit(gui, sAppUnit::LINE_GUI, sAppUnit::MASK_PAUSE_GUI)) {
      gui->setController(this);
      mpMainGUI = gui;
    }
    else
      delete gui;
  }
  if (uObjectionComboMainGUI* gui = mpMainGUI.get()) gui->startCombo();
  setRoutine(&uObjectionComboController::routineIntro);
  if (uAppMotionCamera* cam = camera()) {
    cam->mCut = 1;
    cam->mFrame = restoring ? 10.0f : 0.0f;
    cam->mSpeed = 1.0f;
  }
  const sScenario* s = sScenario::get();
  uScene* scene = s ? s->getScene() : nullptr;
  uAppLayout* layout = scene ? scene->getLayout() : nullptr;
  if (!layout || s->mPlayer < 0 || s->mPlayer > 2) return;
  const PlayerPlace& place = kPlayerPlace[s->mPlayer];
  if (uOrnament* unit = layout->getModel(place.layoutUnit)) unit->setDraw(true);
  if (uCharacter* chr = scene->getCharacter(place.character, 0)) {
    mSavedPos = chr->mPos;
    chr->mPos = KxVector3{place.x, place.y, place.z};
  }
}

void uObjectionComboController::open() {
  setRoutine(&uObjectionComboController::routineOpening);
  setRouteLevel(mLevelNow);
}

void uObjectionComboController::setAnswer(s32 id) {
  if (sScenario* s = sScenario::get()) s->mChoiceNo = 0;
  mAnswer = id;
  mPrevChoiceIndex = 0;
  mIsHold = 0;
  mCardTimer = mCardWait;
  if (uSubPanelChoiceGUI* choice = choicePanel()) choice->clearRequestIndex();
  setRoutine(&uObjectionComboController::routineCardWait);
}

void uObjectionComboController::raise() {
  setRoutine(&uObjectionComboController::routineRaiseEnd);
  uScheduler* stage = mpStageSch.get();
  if (!stage || stage->getFrameF() == stageBase() + 40.0f) return;
  stage->setFrame(u32(stageBase()) + 20);
  stage->mSpeed = 1.0f;
  stage->setPause(false);
  playSe(2);
}

void uObjectionComboController::playRotateByCount() {
  switch (choiceCount()) {
    case 1: requestRotate(1); break;
    case 2: requestRotate(1020); break;
    case 3: requestRotate(20); break;
    default: break;
  }
}

void uObjectionComboController::rest(bool withStageSe) {
  if (const uScheduler* stage = mpStageSch.get()) {
    const f32 f = stage->getFrameF();
    if (f == 2050.0f || f == stageBase() + 19.0f) return;
  }
  setRoutine(&uObjectionComboController::routineRestWait);
  requestRotate(1);
  mIsSePlayed = 0;
  if (withStageSe && mStage >= 1 && mStage <= 3) mStageSe = 10 + s32(mStage);
}

void uObjectionComboController::objection(bool atFinale) {
  if (uAppMotionCamera* cam = camera()) cam->mCut = 87;
  uScheduler* route = mpRouteSch.get();
  if (atFinale) {
    if (route) route->setFrame(1000);
    if (uObjectionComboMainGUI* gui = mpMainGUI.get()) gui->showObjection(true);
    setRoutine(&uObjectionComboController::routineObjectionWait);
  } else {
    if (route) route->setFrame(900);
    setRoutine(&uObjectionComboController::routineObjectionRun);
  }
  setRouteLevel(mLevel);
}

void uObjectionComboController::setLevel(s32 n) { mLevel = mLevelNow = std::clamp(n, 0, LEVEL_MAX); }

void uObjectionComboController::end() {
  setRoutine(&uObjectionComboController::routineEnding);
  if (!mpRouteSch.get()) {
    // No combo runs: the ending's clean-up at once.
    routineEnding();
    return;
  }
  mIsFlashDone = 0;
  if (uScheduler* route = mpRouteSch.get()) route->setFrame(1069);
  if (uAppMotionCamera* cam = camera()) cam->setPause(false);
  if (uObjectionComboMainGUI* gui = mpMainGUI.get()) {
    gui->setWait(false);
    gui->playEnd();
  }
  mSavedPos = KxVector3{};
  const sScenario* s = sScenario::get();
  if (s && s->mPlayer == 1)
    if (uScene* scene = s->getScene())
      if (uCharacter* chr = scene->getCharacter(2, 0)) chr->mPos = KxVector3{370, 13, -705};
}

void uObjectionComboController::selectByCard(s32 card) {
  uSubPanelChoiceGUI* choice = choicePanel();
  const sScenario* s = sScenario::get();
  const s32 n = choiceCount();
  if (!choice || !s || n <= 0) return;
  const s32 i = s->mChoiceNo;
  if (card == 0) choice->setRequestIndex(i);
  if (card == 1) choice->setRequestIndex((i + 1) % n);
  if (card == 2) choice->setRequestIndex((i + n - 1) % n);
}

bool uObjectionComboController::isBusy() const {
  if (mRoutine || mRotateRequest != 0.0f) return true;
  const uObjectionComboMainGUI* gui = mpMainGUI.get();
  return gui && gui->isBusy();
}

bool uObjectionComboController::isCardWait() const {
  if (mRoutine == &uObjectionComboController::routineCardWait) return true;
  const uObjectionComboMainGUI* gui = mpMainGUI.get();
  return gui && gui->isFlowPlaying();
}

bool uObjectionComboController::isShowingValue() const {
  const uObjectionComboMainGUI* gui = mpMainGUI.get();
  return gui && (gui->getFlowEntry() == 16 || gui->getFlowEntry() == 19);
}

void uObjectionComboController::setRouteLevel(s32 n) {
  if (n == -1) n = mLevel;
  // Taken as unsigned: a negative level shows the top one.
  const u32 level = std::min(u32(n), u32(LEVEL_MAX));
  mLevel = mLevelNow = s32(level);
  for (auto& ref : mRouteModel)
    if (uModel* model = ref.get())
      if (nDraw::Material* m = model->getMaterial(0)) {
        const f32 time = m->getAnimationFrame(0);
        m->setAnimationSlot(0, s32(level));
        m->setAnimationFrame(0, time);
      }
}

void uObjectionComboController::requestRotate(s32 x) {
  uScheduler* rotate = mpRotateSch.get();
  if (!rotate) return;
  const f32 mark = rotateEndMark(x);
  // A turn stands on its own start, not on its end mark: the same turn
  // asked again after one has finished plays again.
  if (rotate->getFrameF() == rotateStandMark(x)) return;
  rotate->setFrame(u32(mIsRestore ? mark : f32(x)));
  mRotateRequest = f32(x);
  if (x == ROTATE_JUDGE || mIsRestore) {
    rotate->mSpeed = 0.0f;
    mRotateRequest = 0.0f;
  } else {
    rotate->mSpeed = 1.0f;
  }
}

void uObjectionComboController::finishRotateRequest() {
  if (mRotateRequest == 0.0f) return;
  uScheduler* rotate = mpRotateSch.get();
  const s32 x = s32(mRotateRequest);
  const f32 mark = rotateEndMark(x);
  if (!rotate || mark == f32(x)) {
    mRotateRequest = 0.0f;
    return;
  }
  if (rotate->getFrameF() >= mark || !rotate->getData()) {
    rotate->setFrameF(mark);
    rotate->mSpeed = 0.0f;
    mRotateRequest = 0.0f;
  }
}

// ---- controller: each frame ----

void uObjectionComboController::move() {
  uAppUnit::move();
  uScheduler* route = mpRouteSch.get();
  if (route && route->getBeFlag() != cUnit::STATE_ACTIVE && route->getBeFlag() != cUnit::STATE_NEW) route = nullptr;
  if (!route) {
    // Nothing can end a routine without the route: drop it so no script wait hangs.
    releaseRoute();
    mRoutine = nullptr;
    mRotateRequest = 0.0f;
    return;
  }
  trackSwipe();
  const bool draw = !sAppFlag::isSystemFlag(2);
  route->setDraw(draw);
  if (uObjectionComboMainGUI* gui = mpMainGUI.get()) gui->setDraw(draw);
  route->setDeltaTime(0.0f);
  route->move();
  route->setDeltaTime(getDeltaTime());
  finishRotateRequest();
  if (mRoutine) (this->*mRoutine)();
  if (mRoutine) return;
  if (mLevelNow != mLevel) {
    mLevelTimer -= getDeltaTime();
    if (mLevelTimer <= 0.0f) {
      const s32 target = mLevel;
      setRouteLevel(mLevelNow - 1);
      mLevel = target;
      mLevelTimer = mLevelInterval;
    }
  }
  const sScenario* s = sScenario::get();
  uSubPanelChoiceGUI* choice = choicePanel();
  const uObjectionComboMainGUI* gui = mpMainGUI.get();
  if (!s || !(s->mSceFlag & sScenario::SCE_FLAG_DECISION) || !choice || (gui && gui->isFlowPlaying())) return;
  decide(choice);
}

void uObjectionComboController::decide(uSubPanelChoiceGUI* choice) {
  const sScenario* s = sScenario::get();
  uObjectionComboMainGUI* gui = mpMainGUI.get();
  const s32 index = s->mChoiceNo;
  if (choice->mMode == uSubPanelChoiceGUI::MODE_DECIDED) {
    if (gui) gui->turnTo(index);
    mIsHold = 1;
    mIsCorrect = u32(index) < sScenario::CHOICE_NUM && s->mChoice[index].id == mAnswer;
    mIsAnswerEffect = 1;
    if (gui) gui->playDecide();
    setRoutine(&uObjectionComboController::routineAnswer);
    if (uScheduler* stage = mpStageSch.get()) {
      stage->setFrame(u32(stageBase() + 40.0f + (mIsCorrect ? 0.0f : 1000.0f)));
      stage->mSpeed = 1.0f;
      stage->setPause(false);
    }
    requestRotate(ROTATE_JUDGE);
    mPrevChoiceIndex = index;
    return;
  }
  if (mIsHold) return;
  if (gui) gui->turnTo(index);
  if (index != mPrevChoiceIndex) requestRotate(turnRequest(mPrevChoiceIndex, index, choiceCount()));
  mPrevChoiceIndex = index;
}

void uObjectionComboController::trackSwipe() {
  const cTouchBuffer* touch = sAppTouch::getCurrentBuffer();
  if (!touch) return;
  const uObjectionComboMainGUI* gui = mpMainGUI.get();
  if (touch->mTrigger == 1) {
    mIsTouch = 1;
    mTouchStart[0] = s32(touch->mCurrent.x);
    mTouchStart[1] = s32(touch->mCurrent.y);
    const KxVector2 c = gui ? gui->getCardCentre() : KxVector2{};
    mTouchArea = quadrantOf(mTouchStart[0], mTouchStart[1], c.x, c.y);
    return;
  }
  if (!mIsTouch) return;
  if (gui && gui->isFlowPlaying()) {
    mIsTouch = 0;
    return;
  }
  if (!touch->mRelease) return;
  mIsTouch = 0;
  mTouchEnd[0] = s32(touch->mCurrent.x);
  mTouchEnd[1] = s32(touch->mCurrent.y);
  f32 threshold = 0.0f;
  if (const sAppCamera* cam = sAppCamera::get()) {
    const KxRect& r = cam->getGameRect();
    threshold = 0.2f * f32((r.right - r.left) + (r.bottom - r.top)) * 0.5f;
  }
  const Rotation rot = judgeSwipe(mTouchArea, mTouchEnd[0] - mTouchStart[0], mTouchEnd[1] - mTouchStart[1], threshold);
  uSubPanelChoiceGUI* choice = choicePanel();
  if (!choice) return;
  if (rot == ROTATION_CW) choice->requestNext();
  if (rot == ROTATION_CCW) choice->requestPrev();
}

bool uObjectionComboController::advanceRoute(f32 mark) {
  uScheduler* route = mpRouteSch.get();
  // A route without its timeline data cannot reach a mark: the phase ends.
  if (!route || !route->getData()) return true;
  route->setDeltaTime(getDeltaTime());
  const f32 next = f32(route->getNextFrame());
  bool reached = false;
  if (next >= mark) {
    route->setDeltaTime(next - mark);
    reached = true;
  }
  route->move();
  route->setDeltaTime(getDeltaTime());
  return reached;
}

// ---- routines ----

void uObjectionComboController::routineIntro() {
  if (advanceRoute(370.0f)) setRoutine(nullptr);
}

void uObjectionComboController::routineOpening() {
  uScheduler* route = mpRouteSch.get();
  if (route && route->getData() && f32(route->getNextFrame()) >= 394.0f) {
    if (!sAppFlag::isSystemFlag(SYS_FLAG_COMBO)) {
      setSystemFlag(SYS_FLAG_COMBO, true);
      if (uAppMotionCamera* cam = camera()) cam->mCut = 29;
    }
    requestRotate(1);
    if (sAppSound* sound = sAppSound::get()) sound->playStream(0, ROUTE_MUSIC);
  }
  if (!advanceRoute(450.0f)) return;
  if (!mpStageSch.get()) {
    if (uScheduler* stage = makeTimeline(STAGE_TIMELINE, sAppUnit::LINE_SCHEDULER, true)) {
      stage->setPause(false);
      stage->mSpeed = 1.0f;
      mpStageSch = stage;
    }
  }
  hideStageEffect();
  setRoutine(&uObjectionComboController::routineStageIntro);
}

void uObjectionComboController::routineStageIntro() {
  if (uScheduler* stage = mpStageSch.get()) stage->setFrame(2000);
  hideStageEffect();
  mIsSePlayed = 0;
  setRoutine(&uObjectionComboController::routineStageIn);
}

void uObjectionComboController::routineStageIn() {
  const uObjectionComboMainGUI* gui = mpMainGUI.get();
  if (!mIsRestore && gui && gui->isBusy()) return;
  uScheduler* stage = mpStageSch.get();
  const f32 f = stage && stage->getData() ? stage->getFrameF() : 1e9f;
  const f32 seAt = mStage == 0 ? 2000.0f + mSeFrame0 + mSeFrame : stageBase() + mSeFrame;
  if (f >= seAt && !mIsSePlayed) {
    playSe(1);
    mIsSePlayed = 1;
  }
  const f32 restAt = mStage == 0 ? 2050.0f : stageBase() + 19.0f;
  if (f < restAt) return;
  if (stage) {
    stage->setFrameF(restAt);
    stage->mSpeed = 0.0f;
  }
  setRoutine(nullptr);
  mIsHold = mIsRestore ? 0 : 1;
  if (mIsRestore) setRouteLevel(mLevelNow);
  mIsRestore = 0;
  mIsRest = 1;
}

void uObjectionComboController::routineCardWait() {
  uObjectionComboMainGUI* gui = mpMainGUI.get();
  if (mCardTimer > 0.0f) {
    mCardTimer = countDown(mCardTimer, getDeltaTime());
    if (mCardTimer > 0.0f) return;
    if (gui) gui->showChoices(choiceCount());
    playSe(3);
    return;
  }
  if (gui && gui->isFlowPlaying()) return;
  mIsHold = 0;
  setRoutine(nullptr);
}

void uObjectionComboController::routineAnswer() {
  uScheduler* stage = mpStageSch.get();
  const f32 w = mIsCorrect ? 0.0f : 1000.0f;
  const f32 base = stageBase();
  uObjectionComboMainGUI* gui = mpMainGUI.get();
  if (mRno == 0) {
    const f32 n = stage && stage->getData() ? f32(stage->getNextFrame()) : base + 99.0f + w;
    if (n >= base + 75.0f + w && mIsAnswerEffect) {
      if (mIsCorrect) {
        if (gui) gui->playCorrect();
        playSe(6);
      } else {
        if (gui) gui->playWrong();
        playSe(5);
      }
      mIsAnswerEffect = 0;
    }
    if (n != 0.0f && n < base + 99.0f + w) return;
    mRno = 1;
  }
  if (stage) {
    stage->setFrame(u32(base + 99.0f + w));
    stage->mSpeed = 0.0f;
  }
  if (gui && gui->isFlowPlaying()) return;
  if (mIsCorrect) {
    mStage = u32(std::min(mLevel, 3));
    const s32 target = mLevel;
    setRouteLevel(LEVEL_MAX);
    mLevel = target;
    mLevelTimer = mLevelInterval;
    if (mLevel == LEVEL_MAX) {
      setRoutine(nullptr);
      playSe(14);
    } else {
      if (uScheduler* route = mpRouteSch.get()) route->setFrame(499);
      if (uAppMotionCamera* cam = camera()) {
        cam->mCut = 71;
        cam->mFrame = 0.0f;
        cam->mSpeed = 1.0f;
      }
      setRoutine(&uObjectionComboController::routineAdvance);
      playSe(7);
    }
  } else {
    setRoutine(nullptr);
  }
  mIsCorrect = 0;
  mIsHold = 0;
}

void uObjectionComboController::routineAdvance() {
  uScheduler* route = mpRouteSch.get();
  if (route && route->getData() && f32(route->getNextFrame()) >= mShowValueFrame && mShowValue >= 0) {
    if (uObjectionComboMainGUI* gui = mpMainGUI.get()) gui->showValue(mShowValue);
    mShowValue = -1;
  }
  if (!advanceRoute(620.0f)) return;
  uAppMotionCamera* cam = camera();
  if (cam && cam->mFrame < cam->getCutFrameNum() - 1.0f) return;
  if (cam) cam->mCut = 29;
  setRoutine(nullptr);
}

void uObjectionComboController::routineRaiseEnd() {
  uScheduler* stage = mpStageSch.get();
  const f32 mark = stageBase() + 39.0f;
  if (stage && stage->getData() && stage->getFrameF() != 0.0f && stage->getFrameF() < mark) return;
  if (stage) {
    stage->setFrameF(mark);
    stage->mSpeed = 0.0f;
  }
  setRoutine(nullptr);
  if (sAppSound* sound = sAppSound::get()) sound->stopAllLoopSe();
  mIsRest = 0;
}

void uObjectionComboController::routineRestWait() {
  if (mRotateRequest != 0.0f) return;
  if (uScheduler* stage = mpStageSch.get()) {
    stage->setFrame(u32(stageBase()));
    stage->mSpeed = 1.0f;
    stage->setPause(false);
  }
  setRoutine(&uObjectionComboController::routineRestPlay);
}

void uObjectionComboController::routineRestPlay() {
  const uObjectionComboMainGUI* gui = mpMainGUI.get();
  if (!mIsRestore && gui && gui->isBusy()) return;
  uScheduler* stage = mpStageSch.get();
  const f32 f = stage && stage->getData() ? stage->getFrameF() : 1e9f;
  const f32 base = stageBase();
  if (f >= base + mSeFrame && !mIsSePlayed) {
    playSe(1);
    mIsSePlayed = 1;
  }
  if (mStageSe >= 0 && f >= base + mStageSeFrame) {
    playSe(mStageSe);
    mStageSe = -1;
  }
  if (f < base + 19.0f) return;
  if (stage) {
    stage->setFrameF(base + 19.0f);
    stage->mSpeed = 0.0f;
  }
  setRoutine(nullptr);
  mIsRest = 1;
}

void uObjectionComboController::routineObjectionRun() {
  // Not cut short of its mark like the other steps: the route stands on
  // 1000 at the objection, so that a save there is taken in the finale.
  uScheduler* route = mpRouteSch.get();
  if (route && route->getData()) {
    route->setDeltaTime(getDeltaTime());
    const f32 next = f32(route->getNextFrame());
    route->move();
    if (next < 1000.0f) return;
  }
  if (uAppMotionCamera* cam = camera()) cam->setPause(true);
  if (uObjectionComboMainGUI* gui = mpMainGUI.get()) {
    gui->startQuake();
    gui->showObjection(false);
  }
  playSe(15);
  if (sAppSound* sound = sAppSound::get()) sound->stopStream(0, ROUTE_MUSIC);
  setRoutine(&uObjectionComboController::routineObjectionWait);
}

void uObjectionComboController::routineObjectionWait() {
  uObjectionComboMainGUI* gui = mpMainGUI.get();
  if (gui && !gui->isObjectionAtRest()) return;
  if (gui) gui->setWait(true);
  setRoutine(nullptr);
}

void uObjectionComboController::routineEnding() {
  uScheduler* route = mpRouteSch.get();
  const bool data = route && route->getData();
  if (data) {
    const f32 next = f32(route->getNextFrame());
    if (next > 1119.0f)
      if (uAppMotionCamera* cam = camera()) {
        cam->mCut = 7;
        cam->mFrame = next - 1120.0f + 1.0f;
        cam->mSpeed = 1.0f;
      }
    if (sAppFlag::isSystemFlag(SYS_FLAG_COMBO)) {
      if (!mIsFlashDone)
        if (sScenario* s = sScenario::get()) s->startFlash(1);
      mIsFlashDone = 1;
      if (next > 1120.0f) {
        setSystemFlag(SYS_FLAG_COMBO, false);
        playSe(17);
      }
    }
    route->setDeltaTime(getDeltaTime());
    route->move();
    if (route->getFrameF() < f32(route->getFrameNum()) - 1.0f) return;
  } else {
    setSystemFlag(SYS_FLAG_COMBO, false);
  }
  setRoutine(nullptr);
  killUnits();
  if (sAppSound* sound = sAppSound::get()) {
    sound->stopAllLoopSe();
    sound->releaseSe(SE_KIND);
  }
  if (sAppResource* r = sAppResource::get()) r->removeArchive(ARCHIVE);
}

void uObjectionComboController::routinePhase2Restore() {
  uScheduler* stage = mpStageSch.get();
  if (stage) stage->setFrameF(mRestoreFrame);
  const sScenario* s = sScenario::get();
  const f32 rest = stageBase() + 19.0f;
  if (s && (s->mSceFlag & sScenario::SCE_FLAG_DECISION)) {
    playRotateByCount();
  } else if (mRestoreFrame != rest) {
    const uObjectionComboMainGUI* gui = mpMainGUI.get();
    if (gui && gui->hasFixedPicture()) requestRotate(1);
  } else if (uScheduler* rotate = mpRotateSch.get()) {
    rotate->setFrameF(9.0f);
  }
  mIsRestore = 0;
  setRoutine(nullptr);
}

// ---- save ----

void uObjectionComboController::saveState(cSaveBlock& out) const {
  const uScheduler* route = mpRouteSch.get();
  u8 phase = 0;
  if (route) {
    const f32 f = route->getFrameF();
    phase = f <= 370.0f ? 1 : f < 1000.0f ? 2 : 3;
  }
  out.putU8(0, phase);
  out.putU8(1, u8(1 - (mIsRest ? 1 : 0)));
  out.putU8(2, u8(mLevel));
  out.putU8(3, u8(mLevelNow));
  if (const uObjectionComboMainGUI* gui = mpMainGUI.get())
    gui->saveState(out);
  else
    out.putU16(uObjectionComboMainGUI::SAVE_PICTURE, u16(s16(-1)));
  out.putU8(20, u8(s8(mShowValue)));
  out.putS32(24, mAnswer);
}

bool uObjectionComboController::checkState(const cSaveBlockView& in) {
  if (in.room() < SAVE_SIZE) return false;
  if (in.getU8(0) > 3 || in.getU8(1) > 1 || in.getU8(2) > LEVEL_MAX || in.getU8(3) > LEVEL_MAX) return false;
  // The slot words come from the save: an item index off its table is refused.
  for (u32 i = 0; i < uObjectionComboMainGUI::SLOT_NUM; ++i)
    if (!uObjectionComboMainGUI::checkSlotWord(in.getU32(uObjectionComboMainGUI::SAVE_WORDS + 4 * i))) return false;
  return true;
}

bool uObjectionComboController::loadState(const cSaveBlockView& in) {
  if (!checkState(in)) return false;
  const u8 phase = in.getU8(0);
  if (phase == 0) return true;
  mLevel = in.getU8(2);
  mLevelNow = in.getU8(3);
  mShowValue = s8(in.getU8(20));
  mAnswer = in.getS32(24);
  mStage = u32(std::min(mLevelNow, 3));
  if (in.getU8(1) == 1) {
    mRestoreFrame = stageBase() + 40.0f;
    mIsRest = 0;
  } else {
    mRestoreFrame = stageBase() + 19.0f;
    mIsRest = 1;
    mIsSePlayed = 1;
  }
  mIsRestore = 1;
  start(true);
  setRoutine(&uObjectionComboController::routineOpening);
  if (uScheduler* route = mpRouteSch.get()) route->setFrame(449);
  setRouteLevel(mLevelNow);
  if (uObjectionComboMainGUI* gui = mpMainGUI.get()) gui->loadState(in);
  if (phase == 2) {
    if (sAppSound* sound = sAppSound::get()) sound->playStream(0, ROUTE_MUSIC);
    if (!mpStageSch.get())
      if (uScheduler* stage = makeTimeline(STAGE_TIMELINE, sAppUnit::LINE_SCHEDULER, true)) {
        stage->setPause(false);
        stage->mSpeed = 0.0f;
        mpStageSch = stage;
      }
    setSystemFlag(SYS_FLAG_COMBO, true);
    setRoutine(&uObjectionComboController::routinePhase2Restore);
    if (uScheduler* route = mpRouteSch.get()) route->setFrame(449);
  }
  if (uAppMotionCamera* cam = camera()) cam->mCut = 29;
  if (phase == 3) {
    setSystemFlag(SYS_FLAG_COMBO, true);
    objection(true);
  }
  // The finale waits on its banner only; the other phases finish their restore in a routine.
  mIsRestore = phase == 3 ? 0 : 1;
  return true;
}
