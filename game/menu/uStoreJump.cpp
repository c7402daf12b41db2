#include "game/menu/uStoreJump.h"

#include "engine/framework/sDevice.h"
#include "platform/ios/NativeAppCloudStorage.h"

KX_DEFINE_DTI(uStoreJump, cUnit, 0);

void uStoreJump::setup() {
  cUnit::setup();
  mRno = STEP_ASK;
}

void uStoreJump::move() {
  NativeAppCloudStorage* alerts = NativeAppCloudStorage::getInstance();
  switch (mRno) {
    case STEP_ASK:
      alerts->callAlertView(ALERT_TAG);
      mRno = STEP_WAIT;
      return;
    case STEP_WAIT:
      // The answer counts only once the alert has gone; one that could not
      // be shown answers the cancel button, so the unit never waits for good.
      if (alerts->isViewActive()) return;
      if (alerts->getSelectButtonIndex() == BUTTON_YES)
        if (sDevice* device = sDevice::get()) device->openDeveloperPage();
      mRno = STEP_DONE;
      return;
    default:
      return;
  }
}
