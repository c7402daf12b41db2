#pragma once
// The network system's ranking service.
// Not yet: its back end, state machine and receivers; start and update do
// nothing but note that they ran.
#include "engine/core/KxObject.h"

namespace nNetwork::nRanking {

class Object : public KxObject {
  KX_DECLARE_DTI(Object)
 public:
  void registerProperties(KxPropertyList* list) override;
  virtual void start() { mStarted = true; }
  virtual void update() {}
  bool isStarted() const { return mStarted; }

 private:
  bool mStarted = false;
};

}  // namespace nNetwork::nRanking
