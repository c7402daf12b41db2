/*
 * Exposes the read-flag ranges as properties, and steps a caller-held page number through the
 * read-flag set as pages end.
 */
#include "game/script/cScriptReadFlgTbl.h"

KX_DEFINE_DTI(cScriptReadFlgInfo, KxObject, 0);
KX_DEFINE_DTI(cScriptReadFlgTbl, KxObject, 0);

void cScriptReadFlgInfo::registerProperties(KxPropertyList* list) {
  list->addField<KX_PROP_STRING>("name", this, &name);
  list->addField<KX_PROP_U32>("flagNo", this, &flagNo);
  list->addField<KX_PROP_U32>("flagNum", this, &flagNum);
}

void cScriptReadFlgTbl::registerProperties(KxPropertyList* list) {
  list->addArray<KX_PROP_CLASS>("readFlg", this, &readFlg[0], ENTRY_NUM);
}

void cScriptReadFlgTbl::finishPage(cReadFlag& flags, u32* pageNo) {
  // A null pointer or a page without a number returns before the flags are touched; number 5 sets
  // flag 5 and leaves 6.
  if (!pageNo || *pageNo == NO_PAGE || *pageNo >= cReadFlag::BIT_NUM) return;
  flags.on(*pageNo);
  ++*pageNo;
}

bool cScriptReadFlgTbl::isPageRead(const cReadFlag& flags, u32 pageNo, bool twoSpeaker, bool skipForbidden) {
  if (skipForbidden) return true;
  return pageNo != NO_PAGE && !twoSpeaker && flags.is(pageNo);
}
