#pragma once
// The game's main system: creates the game's systems, sets the game's frame
// timing and runs them in a fixed order each frame.
// So far the systems are the unit system; the others join as they are built.
#include "engine/framework/sMain.h"

class sUnit;

class sMobileSkeletonMain : public sMain {
  KX_DECLARE_DTI(sMobileSkeletonMain)
 public:
  sMobileSkeletonMain();
  ~sMobileSkeletonMain() override;

  void registerProperties(KxPropertyList* list) override;
  void update() override;  // slot 7: one frame

  sUnit* getUnit() const { return mpUnit; }

 private:
  sUnit* mpUnit = nullptr;
};
