#include "game/special/uInsightBgSdl.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(uInsightBgSdl, uScheduler, 0);

void uInsightBgSdl::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_S32>("mViewMode", this, &mViewMode);
  uScheduler::registerProperties(list);
}
