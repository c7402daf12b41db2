#include "engine/framework/sMobileSkeletonMain.h"

#include "engine/core/KxDebugReport.h"
#include "engine/core/KxPropertyList.h"
#include "engine/framework/sUnit.h"

KX_DEFINE_DTI(sMobileSkeletonMain, sMain, 0);

sMobileSkeletonMain::sMobileSkeletonMain() : sMain(2) {
  mpUnit = kxCast<sUnit>(sUnit::DTI.newInstance());
  if (!mpUnit) debugReport(&gKxDebugChannel, "sMobileSkeletonMain: cannot create the unit system.\n");

  // The game's frame timing: 30 frames a second, at most 3 frames of delta
  // time, and a stall counted from 20 frames on.
  mFps = 30.0f;
  mMaxFps = 60.0f;
  setFrameWait(false);
  mDeltaTimeBorder = 20.0f;
  mDeltaTimeLimite = 3.0f;

  setGameOrientation(1);
  setDeviceOrientation(4);
  mFps = 30.0f;
  mMaxFps = 60.0f;
}

sMobileSkeletonMain::~sMobileSkeletonMain() {
  delete mpUnit;
  mpUnit = nullptr;
}

void sMobileSkeletonMain::registerProperties(KxPropertyList* list) {
  sMain::registerProperties(list);
  // A system pointer has the layout of an object pointer.
  static_assert(sizeof(mpUnit) == sizeof(KxObject*));
  list->addRaw("mpUnit", KX_PROP_CLASSREF, this, &mpUnit, 0, KX_PROP_CONFIG_ALSO | KX_PROP_CONFIG);
}

void sMobileSkeletonMain::update() {
  // After a quit request the frame start returns at once; the rest of the
  // frame still runs, so the last frame completes normally.
  sMain::update();
  mpUnit->update();
  mpUnit->updateSecond();
  mpUnit->updateThird();
}
