#pragma once
// The game's procedure: adds its own reactions to resigning and becoming active.
#include "engine/framework/iOSAppProcedure.h"

class cGameAppProcedure : public iOSAppProcedure {
 public:
  using iOSAppProcedure::iOSAppProcedure;
  void willResignActive() override;
  void didBecomeActive() override;
};
