#include "game/investigation/uInvestigationGUI.h"

#include "engine/core/KxPropertyList.h"
#include "game/framework/sAppFlag.h"

KX_DEFINE_DTI(uInvestigationGUI, uAppGUI, 0);

void uInvestigationGUI::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_S32>("mLayoutType", this, &mLayoutType);
  list->addField<KX_PROP_S32>("mMode", this, &mMode);
  list->addField<KX_PROP_S32>("mCurrentEntry", this, &mCurrentEntry);
  uAppGUI::registerProperties(list);
}

bool uInvestigationGUI::addCheckFlag(s32 type, s32 no) {
  if (mCheckFlagNum >= CHECK_FLAG_NUM) return false;
  mCheckFlag[mCheckFlagNum++] = CheckFlag{type, no};
  return true;
}

bool uInvestigationGUI::isCheckFlagAll() const {
  const sAppFlag* flags = sAppFlag::get();
  for (u32 i = 0; i < mCheckFlagNum; ++i) {
    const CheckFlag& f = mCheckFlag[i];
    if (f.type < 0 || f.no < 0 || !flags || !flags->isFlag(u32(f.type), u32(f.no))) return false;
  }
  return true;
}
