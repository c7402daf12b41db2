#pragma once
// A development model viewer: a free camera and two lights in the scene;
// leaving it kills every unit that is not Fix.
#include "engine/framework/cArea.h"

class aViewer : public cArea {
  KX_DECLARE_DTI(aViewer)
 public:
  void start() override;
  void end() override;
};
