/*
 * Saves a snapshot when the app resigns active and selects gesture set 3 when it becomes active,
 * after the base class's own handling.
 */
#include "game/framework/cGameAppProcedure.h"

#include "game/menu/sAppSaveData.h"
#include "platform/ios/NativeBridge.h"

void cGameAppProcedure::willResignActive() {
  iOSAppProcedure::willResignActive();
  // Nothing is written unless the system file exists and the snapshot is valid.
  if (sAppSaveData* save = sAppSaveData::get())
    if (save->isSystemFileExist() && save->isSnapshotValid()) save->saveSnapshot();
}

void cGameAppProcedure::didBecomeActive() {
  iOSAppProcedure::didBecomeActive();
  native::setGestureSet(3);
}
