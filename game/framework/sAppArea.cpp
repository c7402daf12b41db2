/*
 * Runs screen changes either at once or as a small state machine stepped by update: request, fade
 * out, switch, fade in. changeArea and reloadArea prepare the surrounding systems and then ask the
 * base class for the switch, while requestChangeArea only stores values for stepChange to use
 * later. The scenario and check entries write their instructions into the save data and the title
 * fields before they start a change, so these are in place when the next area begins.
 */
#include "game/framework/sAppArea.h"

#include "engine/framework/sAppDeltaTime.h"
#include "game/framework/sAppFade.h"
#include "game/framework/sAppFilter.h"
#include "game/framework/sAppSound.h"
#include "game/framework/sAppUnit.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "game/menu/aScrnCheck.h"
#include "game/menu/aScrnTitleIOS.h"
#include "game/menu/sAppSaveData.h"
#include "game/script/aScenario.h"
#include "game/script/aScenarioPreJump.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(sAppArea, sArea, 0);

namespace {
const KxColor kOpaqueBlack(0, 0, 0, 255);

bool isScenarioArea(const KxDTI* area) { return area && area->isKindOf(&aScenario::DTI); }

void setFrameRate30() {
  if (auto* main = kxCast<sMobileSkeletonMain>(sMain::get())) main->setFrameRateMode(false);
}
}  // namespace

// ---- the faded change ----

void sAppArea::requestChangeArea(const KxDTI* area, s32 param, f32 fadeOut, f32 fadeIn) {
  // A request during a running change replaces its values and starts the sequence over from the
  // fade-out.
  mpNextArea = area;
  mParam = param;
  mFadeOutTime = fadeOut;
  mFadeInTime = fadeIn > 0.0f ? fadeIn : fadeOut;
  mChangeState = CHANGE_REQUEST;
  if (sAppSound* sound = sAppSound::get()) sound->stopAllLoopSe();
}

void sAppArea::update() {
  // The base goes first, so a switch asked for by stepChange comes after this update's area work.
  sArea::update();
  stepChange();
}

void sAppArea::stepChange() {
  sAppFade* fade = sAppFade::get();
  switch (mChangeState) {
    case CHANGE_REQUEST:
      // A fader's x is its cover, 0 clear and 1 full; starting from the present value avoids a
      // jump when a fade is already partway.
      if (fade)
        for (auto& master : fade->mpMasterFader)
          // A fader that already covers the screen is left as it is.
          if (uMasterFader* m = master.get(); m && m->mValue.x < 1.0f)
            m->request(kOpaqueBlack, m->mValue.x, 1.0f, mFadeOutTime);
      if (sAppSound* sound = sAppSound::get()) {
        // The conversion drops the fraction: 30 frames come to 999 ms, as the product lies just
        // below 1000.
        sound->stopAllStreamFade(u32(mFadeOutTime * STREAM_FADE_MS_PER_FRAME));
        sound->stopAllLoopSe();
      }
      mChangeState = CHANGE_FADE_OUT;
      break;
    case CHANGE_FADE_OUT:
      if (fade) {
        for (auto& master : fade->mpMasterFader)
          if (const uMasterFader* m = master.get(); m && m->isRunning()) return;
        // With the masters covering the picture, the screen fader can drop from 1 to 0 unseen,
        // leaving the masters alone to reveal the new area.
        if (uScrnFader* s = fade->mpScrnFader[APP_DISP_M].get()) {
          const uImagePlaneFilter* f = s->getFilter();
          s->request(f ? uScrnFader::toColor(f->mColor) : kOpaqueBlack, 1.0f, 0.0f, 0.0f);
        }
      }
      mChangeState = CHANGE_SWITCH;
      break;
    case CHANGE_SWITCH:
      // The qualified calls bypass this class's overrides, so what changeArea and reloadArea do
      // beforehand, such as clearing the snapshot, is not done on the faded path.
      if (mpNextArea)
        sArea::request(mpNextArea);
      else
        sArea::reload();
      if (sAppUnit* units = sAppUnit::get()) units->setPause(false);
      mChangeState = CHANGE_FADE_IN;
      break;
    case CHANGE_FADE_IN:
      if (fade)
        for (auto& master : fade->mpMasterFader)
          if (uMasterFader* m = master.get()) m->request(m->getColor(), 1.0f, 0.0f, mFadeInTime);
      // Idle means the fade-in has been started, not that it has ended.
      mChangeState = CHANGE_IDLE;
      break;
    default:
      break;
  }
}

// ---- changes at once ----

void sAppArea::renewSysMsgGUI() {
  if (sAppUnit* units = sAppUnit::get()) {
    units->deleteSysMsgGUI();
    units->createSysMsgGUI();
  }
}

void sAppArea::changeArea(const KxDTI* area) {
  if (sAppFilter* filter = sAppFilter::get()) filter->resetColorCorrect();
  if (isScenarioArea(area)) renewSysMsgGUI();
  if (sAppUnit* units = sAppUnit::get()) units->setPause(false);
  if (sAppDeltaTime* time = sAppDeltaTime::get()) time->reset();
  // The start request must be stored before this runs, as startScenario does, since it decides
  // here whether the snapshot survives.
  sAppSaveData* save = sAppSaveData::get();
  // A retry starts from the snapshot of the scene's start.
  if (save && save->mStartRequest != sAppSaveData::START_RETRY) save->clearSnapshot();
  setFrameRate30();
  // Calling request unqualified would enter the override, which calls changeArea again without
  // end.
  sArea::request(area);
}

void sAppArea::reloadArea() {
  if (const cArea* current = getCurrentArea(); current && isScenarioArea(current->getDTI())) renewSysMsgGUI();
  if (sAppUnit* units = sAppUnit::get()) units->setPause(false);
  if (sAppSaveData* save = sAppSaveData::get()) save->clearSnapshot();
  setFrameRate30();
  sArea::reload();
}

cArea* sAppArea::getCurrentArea() const { return getDepth() ? getArea(getDepth() - 1) : nullptr; }

bool sAppArea::isCurrentArea(const KxDTI* kind) {
  const sArea* areas = sArea::get();
  const u32 depth = areas ? areas->getDepth() : 0;
  // Depth is unsigned, so the zero test keeps depth - 1 from wrapping round to a huge index.
  const cArea* current = depth ? areas->getArea(depth - 1) : nullptr;
  return current && kind && current->getDTI()->isKindOf(kind);
}

// ---- scenario starts ----

void sAppArea::startScenario(u32 startKind, s32 scenarioNo, s32 chapterNo, s32 sceneNo) {
  if (sAppSaveData* save = sAppSaveData::get()) {
    save->mStartRequest = startKind;
    save->mStartScenarioNo = scenarioNo;
    save->mStartChapterNo = chapterNo;
    save->mStartSceneNo = sceneNo;
  }
  changeArea(&aScenarioPreJump::DTI);
}

namespace {
s32 scriptIndex(s32 scenarioNo, s32 chapterNo, s32 sceneValue) {
  const sScenario* scenario = sScenario::get();
  // Negatives are turned away before the casts, which would make -1 into 4294967295.
  if (!scenario || scenarioNo < 0 || chapterNo < 0 || sceneValue < 0) return -1;
  return scenario->findScriptIndex(u32(scenarioNo), u32(chapterNo), u32(sceneValue));
}
}  // namespace

void sAppArea::jumpScenario(s32 scenarioNo, s32 chapterNo, s32 sceneValue) {
  startScenario(sAppSaveData::START_SCENE, scenarioNo, chapterNo, scriptIndex(scenarioNo, chapterNo, sceneValue));
}

void sAppArea::jumpScenarioNew(s32 scenarioNo, s32 chapterNo, s32 sceneValue) {
  startScenario(sAppSaveData::START_CHAPTER, scenarioNo, chapterNo, scriptIndex(scenarioNo, chapterNo, sceneValue));
}

void sAppArea::restartScenario() {
  const sScenario* scenario = sScenario::get();
  if (!scenario) return;
  // The stored scene number goes through as it is: startScenario takes a row, so scriptIndex is
  // not applied.
  startScenario(sAppSaveData::START_SCENE, s32(scenario->mScenarioNo), s32(scenario->mChapterNo),
                s32(scenario->mSceneNo));
}

void sAppArea::restartScenarioKeep() {
  const sScenario* scenario = sScenario::get();
  if (!scenario) return;
  startScenario(sAppSaveData::START_RETRY, s32(scenario->mScenarioNo), s32(scenario->mChapterNo),
                s32(scenario->mSceneNo));
}

// ---- the start-up check on the way to the title ----

void sAppArea::requestCheck() {
  if (sAppSaveData* save = sAppSaveData::get()) {
    save->mGoToTitle = 1;
    save->mpAreaAfterCheck = &aScrnTitleIOS::DTI;
  }
}

void sAppArea::requestCheckThenTitle() {
  requestCheck();
  mTitleMenu = 0;
  changeArea(&aScrnCheck::DTI);
}

void sAppArea::requestCheckThenTitlePanel(u8 panelNo) {
  requestCheck();
  mTitlePanelRequest = 1;
  mTitlePanelNo = panelNo;
  mTitleMenu = 0;
  changeArea(&aScrnCheck::DTI);
}

void sAppArea::requestCheckThenTitleMode(u8 titleMenu, s32 param, f32 fadeOut, f32 fadeIn) {
  requestCheck();
  mTitleMenu = titleMenu;
  requestChangeArea(&aScrnCheck::DTI, param, fadeOut, fadeIn);
}

void sAppArea::requestCheckThenTitleFade(u8 panelNo, s32 param, f32 fadeOut, f32 fadeIn) {
  requestCheck();
  // A given panel is stored and asked for: 3 sets the request and the number 3, and a later 255
  // asks for 3 again. When the argument and the stored number are both 255, the number becomes 0
  // and the menu 1, with the request flag left alone.
  if (panelNo != TITLE_PANEL_NONE) {
    mTitlePanelRequest = 1;
    mTitlePanelNo = panelNo;
  } else if (mTitlePanelNo == TITLE_PANEL_NONE) {
    mTitlePanelNo = 0;
    mTitleMenu = 1;
  } else {
    mTitlePanelRequest = 1;
  }
  requestChangeArea(&aScrnCheck::DTI, param, fadeOut, fadeIn);
}

void sAppArea::requestCheckMode() {
  requestCheck();
  if (sAppSaveData* save = sAppSaveData::get()) save->mCheckMode = 1;
  mTitleMenu = 0;
  changeArea(&aScrnCheck::DTI);
}
