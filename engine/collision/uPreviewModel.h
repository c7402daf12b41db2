#pragma once
// A model unit that lives while the object it watches lives: each move runs
// the model's own while the watch's alive test passes, and otherwise kills
// the unit (clearing its Fix flag first).
//
// A unit watch is held by a weak reference, so a deleted unit reads as an
// empty watch, which kills the model like a failed test. A watch that is not
// a unit is held by a plain pointer and must outlive the model.
#include "engine/framework/cUnitRef.h"
#include "engine/model/uModel.h"

namespace nCollision {

class uPreviewModel : public uModel {
  KX_DECLARE_DTI(uPreviewModel)
 public:
  uPreviewModel() = default;
  ~uPreviewModel() override = default;

  void setWatch(KxObject* watch);
  KxObject* getWatch() const;

  void move() override;  // slot 9

 private:
  KxObject* mpWatch = nullptr;  // a watch that is not a unit
  cUnitRef<> mWatchUnit;
  bool mWatchIsUnit = false;
};

}  // namespace nCollision
