#pragma once
// The insight mode's background timeline, whose view mode the scene sets.
// The view modes change nothing on screen yet.
#include "engine/framework/uScheduler.h"

class uInsightBgSdl : public uScheduler {
  KX_DECLARE_DTI(uInsightBgSdl)
 public:
  uInsightBgSdl() = default;

  void registerProperties(KxPropertyList* list) override;

  s32 mViewMode = 0;
};
