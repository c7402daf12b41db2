/*
 * Keeps a doubly linked list with one record for each added state machine. Adding, removing,
 * counting and indexing all take the service lock, so the links never change under a walk. The
 * service owns the records but not the machines they point to, and the property list reads the
 * records through the count and index calls.
 */
#include "engine/ai/cAISvFSM.h"

#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(cAISvFSM, cAIService, 0);
KX_DEFINE_DTI_NAMED(cAISvFSM::FSMInfo, "cAISvFSM::FSMInfo", KxObject, 0);

void cAISvFSM::FSMInfo::registerProperties(KxPropertyList* list) {
  KxObject::registerProperties(list);
  list->addAccessor<KX_PROP_U32>("mInfoID", this, &FSMInfo::getInfoID, &FSMInfo::setInfoID);
  // The machine's class is not known here: the entry reads the pointer as an object.
  list->addRaw("mpFSM", KX_PROP_CLASSREF, this, &mpFSM, 0, 0);
}

cAISvFSM::~cAISvFSM() {
  for (FSMInfo* info = mpHead; info;) {
    FSMInfo* next = info->mpNext;
    delete info;
    info = next;
  }
  mpHead = mpTail = nullptr;
}

void cAISvFSM::registerProperties(KxPropertyList* list) {
  cAIService::registerProperties(list);
  list->addArrayAccessor<KX_PROP_CLASSREF>("mFSMList", this, &cAISvFSM::getFSMInfo, &cAISvFSM::getFSMInfoNum,
                                           &cAISvFSM::setFSMInfo, &cAISvFSM::setFSMInfoNum, KX_PROP_CONFIG_ALSO);
}

void cAISvFSM::addFSM(cAIFSM* fsm) {
  Lock lock(this);
  if (!fsm) return;
  FSMInfo* info = new FSMInfo;
  if (!info) return;
  info->mpFSM = fsm;
  info->mpOwner = this;
  info->mpPrev = mpTail;
  if (mpTail) mpTail->mpNext = info;
  else mpHead = info;
  mpTail = info;
}

void cAISvFSM::removeFSM(cAIFSM* fsm) {
  Lock lock(this);
  if (!fsm) return;
  // Only the first record of the machine goes, so a machine added twice has to be removed twice.
  // Returning at once also keeps the loop from reading the deleted record.
  for (FSMInfo* info = mpHead; info; info = info->mpNext) {
    if (info->mpFSM != fsm) continue;
    (info->mpPrev ? info->mpPrev->mpNext : mpHead) = info->mpNext;
    (info->mpNext ? info->mpNext->mpPrev : mpTail) = info->mpPrev;
    delete info;
    return;
  }
}

u32 cAISvFSM::getFSMInfoNum() {
  Lock lock(this);
  u32 n = 0;
  for (FSMInfo* info = mpHead; info; info = info->mpNext) ++n;
  return n;
}

KxObject* cAISvFSM::getFSMInfo(u32 index) {
  Lock lock(this);
  FSMInfo* info = mpHead;
  // An index past the end gives null: with two records and index 5, the walk stops at null with
  // index at 3.
  for (; info && index > 0; --index) info = info->mpNext;
  return info;
}
