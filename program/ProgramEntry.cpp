/*
 * Builds the procedure as a local and hands over its address before the application loop starts,
 * so it stays alive while the loop runs.
 */
#include "program/ProgramEntry.h"

#include "engine/core/KxMemoryRoot.h"
#include "game/framework/cGameAppProcedure.h"
#include "game/framework/sMobileSkeletonMain.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/iOSApplication.h"

int programEntry(int argc, char** argv) {
  cGameAppProcedure procedure(&sMobileSkeletonMain::DTI, "KW2");
  native::setAppProcedure(&procedure);
  initMemory();
  return iOSApplicationMain(argc, argv, "SkeletonAppDelegate");
}
