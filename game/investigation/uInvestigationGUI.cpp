#include "game/investigation/uInvestigationGUI.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(uInvestigationGUI, uAppGUI, 0);

void uInvestigationGUI::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_S32>("mLayoutType", this, &mLayoutType);
  list->addField<KX_PROP_S32>("mMode", this, &mMode);
  list->addField<KX_PROP_S32>("mCurrentEntry", this, &mCurrentEntry);
  uAppGUI::registerProperties(list);
}
