#pragma once
// The resource an actor model hands itself and its montage number after
// every update. The engine reads no montage file: a game or a test derives
// its own class and decides what the call does with the model.
#include "engine/core/cResource.h"

class uModel;

class rMontage : public cResource {
  KX_DECLARE_DTI(rMontage)
 public:
  virtual void apply(uModel* model, u32 montageNo);  // slot 18
};
