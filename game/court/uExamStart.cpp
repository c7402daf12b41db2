/*
 * Steps through the opening effects and the versus face, one step per move at most. setup fetches
 * the effect resource and sets step 0, which the next move turns straight into the end step. The
 * full sequence needs step 1 set after setup, since setup would put it back to 0. From there the
 * steps wait in turn for the sub panel, a delay, the face's animation and any fade, then delete
 * the face and end.
 */
#include "game/court/uExamStart.h"

#include "engine/effect/rEffect2D.h"
#include "engine/effect/uEffect2D.h"
#include "engine/framework/sMain.h"
#include "game/court/uSubPanelCtrlGUI.h"
#include "game/court/uVsFaceGUI.h"
#include "game/framework/sAppFade.h"
#include "engine/core/sResource.h"
#include "game/framework/sAppUnit.h"
#include "game/script/sScenario.h"

KX_DEFINE_DTI(uExamStart, uAppUnit, 0);

namespace {
struct Placement {
  u32 group;
  f32 x, y;
};
constexpr Placement kPlacement[uExamStart::EFFECT_NUM] = {{1, 320.0f, 72.0f}, {2, 0.0f, 158.0f}};
constexpr u32 ALL_MATERIALS = 0xffffffffu;

bool listedBg() {
  const sScenario* s = sScenario::get();
  return s && s->isListedBg();
}
}  // namespace

uExamStart::~uExamStart() { releaseEffects(); }

void uExamStart::setup() {
  uAppUnit::setup();
  // A repeated setup gives back the resource it already holds before requesting another.
  if (mpEffect2D) mpEffect2D->release();
  mpEffect2D = nullptr;
  sResource* res = sResource::get();
  const char* path = effectPath(listedBg());
  mpEffect2D = res ? kxCast<rEffect2D>(res->requestResource(&rEffect2D::DTI, path, sResource::REQUEST_NOW)) : nullptr;
  setStep(0);
}

void uExamStart::startEffects() {
  sAppUnit* units = sAppUnit::get();
  for (u32 i = 0; i < EFFECT_NUM && units; ++i) {
    auto* effect = new uEffect2D;
    // An effect the unit system refuses is deleted and its reference stays empty; the other one is
    // still tried.
    if (!units->addUnit(effect, sAppUnit::LINE_EFFECT, 0)) {
      delete effect;
      continue;
    }
    effect->setEffect2D(mpEffect2D, kPlacement[i].group, ALL_MATERIALS);
    effect->setScreenPos(kPlacement[i].x, kPlacement[i].y);
    mpEffect[i] = effect;
  }
}

void uExamStart::move() {
  uAppUnit::move();
  sAppUnit* units = sAppUnit::get();
  switch (getStep()) {
    case 0:
    // Step 8 puts one more move between deleting the face and the end of isBusy.
    case 8:
      setStep(STEP_END);
      return;
    case 1: {
      const uSubPanelCtrlGUI* ctrl = sAppUnit::findSlot<uSubPanelCtrlGUI>(sAppUnit::SLOT_SubPanelCtrlGUI);
      // A missing sub panel holds nothing up.
      if (ctrl && ctrl->isStateChanging()) return;
      startEffects();
      mTimer = 0.0f;
      setStep(2);
      return;
    }
    case 2: {
      const sMain* main = sMain::get();
      mTimer += main ? main->getDeltaTime() : getDeltaTime();
      // The delay must be exceeded: with a delta of 1 per move, 15 still waits and 16 goes on, or
      // 26 on a listed background.
      if (mTimer <= (listedBg() ? FACE_DELAY_LISTED : FACE_DELAY)) return;
      if (units) units->createVsFaceGUI();
      setStep(3);
      return;
    }
    // Steps 3 and 4 let two moves pass between creating the face and first reading its animation.
    case 3:
      setStep(4);
      return;
    case 4:
      setStep(5);
      return;
    case 5: {
      // The versus face has no layout of its own: without its first
      // instance there is no end to wait for.
      const uVsFaceGUI* face = sAppUnit::findSlot<uVsFaceGUI>(sAppUnit::SLOT_VsFaceGUI);
      const cGUIInstAnimation* first = face ? face->mpInst[0] : nullptr;
      if (first) {
        const u32 frames = first->getSequenceFrameNum();
        // A sequence of 60 frames counts as over from frame 48. With 12 frames or fewer the limit
        // is 0, which also keeps the unsigned subtraction from wrapping.
        if (first->getFrame() < f32(frames > FACE_END_LEAD ? frames - FACE_END_LEAD : 0)) return;
      }
      setStep(6);
      return;
    }
    case 6: {
      const uVsFaceGUI* face = sAppUnit::findSlot<uVsFaceGUI>(sAppUnit::SLOT_VsFaceGUI);
      const sAppFade* fade = sAppFade::get();
      if ((face && face->isPlaying()) || (fade && fade->isBusy())) return;
      setStep(7);
      return;
    }
    case 7:
      if (units) units->deleteVsFaceGUI();
      setStep(8);
      return;
    default:
      return;
  }
}

// The effects go before the resource they were given. Clearing the pointers lets the destructor
// repeat this after kill without a second release.
void uExamStart::releaseEffects() {
  for (cUnitRef<uEffect2D>& e : mpEffect) {
    if (uEffect2D* effect = e.get()) effect->kill();
    e = nullptr;
  }
  if (mpEffect2D) mpEffect2D->release();
  mpEffect2D = nullptr;
}

void uExamStart::kill() {
  releaseEffects();
  uAppUnit::kill();
}
