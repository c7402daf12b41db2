#pragma once
// The bare sample area: a free camera in the scene; leaving it kills every
// unit that is not Fix.
#include "engine/framework/cArea.h"

class aSample : public cArea {
  KX_DECLARE_DTI(aSample)
 public:
  void start() override;
  void end() override;
};
