#pragma once
// The insight mode's background timeline: a timeline unit whose view mode
// the scene sets.
// Not yet: what the view modes show.
#include "engine/framework/uScheduler.h"

class uInsightBgSdl : public uScheduler {
  KX_DECLARE_DTI(uInsightBgSdl)
 public:
  uInsightBgSdl() = default;

  void registerProperties(KxPropertyList* list) override;

  s32 mViewMode = 0;
};
