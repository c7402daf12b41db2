#pragma once
// The opening demo of the first episode's first scene.
// Not yet: its routines; it never runs one.
#include "game/framework/uAppUnit.h"

class uSce00OpDemoCtrl : public uAppUnit {
  KX_DECLARE_DTI(uSce00OpDemoCtrl)
 public:
  uSce00OpDemoCtrl() = default;

  // Whether a routine of the demo runs.
  bool isExecute() const { return false; }
};
