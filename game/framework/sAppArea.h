#pragma once
// The game's area system.
// Not yet: the fades around a screen change; a request switches at the next update.
#include "engine/framework/sArea.h"

class sAppArea : public sArea {
  KX_DECLARE_DTI(sAppArea)
 public:
  static sAppArea* get() { return kxCast<sAppArea>(sArea::get()); }

  void request(const KxDTI* area) override;  // slot 11
};
