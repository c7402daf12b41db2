/*
 * Holds two linked lists under one service lock: process containers, found by name and optionally
 * class, and user objects, found by the name of their class record. The service deletes its
 * containers, but for user objects it deletes only its own records. Removing an object also tells
 * the condition trees, which may have variables bound to its fields.
 */
#include "engine/ai/cAISvUserProcess.h"

#include <cstring>

#include "engine/ai/cAIConditionTree.h"
#include "engine/ai/cAIUserProcess.h"

KX_DEFINE_DTI(cAISvUserProcess, cAIService, 0);
KX_DEFINE_DTI_NAMED(cAISvUserProcess::UserObjectInfo, "cAISvUserProcess::UserObjectInfo", KxObject, 0);

cAISvUserProcess::~cAISvUserProcess() {
  for (cAIUserProcessContainer* c = mpContainers; c;) {
    cAIUserProcessContainer* next = c->mpNext;
    delete c;
    c = next;
  }
  mpContainers = nullptr;
  for (UserObjectInfo* u = mpUserObjects; u;) {
    UserObjectInfo* next = u->mpNext;
    delete u;
    u = next;
  }
  mpUserObjects = nullptr;
}

void cAISvUserProcess::registerProperties(KxPropertyList* list) {
  cAIService::registerProperties(list);
  list->addArrayAccessor<KX_PROP_CLASSREF>("ContainerList", this, &cAISvUserProcess::getContainer,
                                           &cAISvUserProcess::getContainerNum, &cAISvUserProcess::setContainer,
                                           &cAISvUserProcess::setContainerNum);
}

cAIUserProcessContainer* cAISvUserProcess::findContainer(const char* name) {
  return findContainer(name, nullptr);
}

// The class test is part of the search, so a container with the right name but another class is
// passed over and a later one of the same name can still be found. A null record accepts every
// class.
cAIUserProcessContainer* cAISvUserProcess::findContainer(const char* name, const KxDTI* record) {
  if (!name) return nullptr;
  Lock lock(this);
  for (cAIUserProcessContainer* c = mpContainers; c; c = c->mpNext)
    if (c->mName == name && (!record || c->getDTI()->isKindOf(record))) return c;
  return nullptr;
}

cAISvUserProcess::UserObjectInfo* cAISvUserProcess::findUserObject(const char* className) {
  if (!className) return nullptr;
  Lock lock(this);
  for (UserObjectInfo* u = mpUserObjects; u; u = u->mpNext) {
    const char* name = u->mpClass ? u->mpClass->getName() : nullptr;
    // Several objects may share a class name; the one registered first wins.
    if (name && std::strcmp(name, className) == 0) return u;
  }
  return nullptr;
}

bool cAISvUserProcess::addContainer(cAIUserProcessContainer* container) {
  if (!container) return false;
  Lock lock(this);
  cAIUserProcessContainer** slot = &mpContainers;
  // The slot walks the links themselves, so after the loop it is the final null link, or the head
  // of an empty list, and one store appends the container.
  for (; *slot; slot = &(*slot)->mpNext)
    if (*slot == container) return false;
  container->mpNext = nullptr;
  *slot = container;
  return true;
}

cAISvUserProcess::UserObjectInfo* cAISvUserProcess::addUserObject(const KxDTI* record, KxObject* object) {
  if (!object) return nullptr;
  Lock lock(this);
  UserObjectInfo** slot = &mpUserObjects;
  // Duplicates are judged by object, not by class: two objects of one class get two records.
  for (; *slot; slot = &(*slot)->mpNext)
    if ((*slot)->mpObject == object) return *slot;
  auto* info = new UserObjectInfo;
  if (!info) return nullptr;
  info->mpClass = record ? record : object->getDTI();
  info->mpObject = object;
  // The fields come from the object's own registration, whatever record was passed in; that record
  // decides only the class name under which the object is found.
  object->registerProperties(&info->mProperties);
  *slot = info;
  return info;
}

bool cAISvUserProcess::removeUserObject(KxObject* object) {
  if (!object) return false;
  Lock lock(this);
  bool removed = false;
  // The slot stays put after a removal, since it already holds the next record; it moves on only
  // past records that are kept.
  for (UserObjectInfo** slot = &mpUserObjects; *slot;) {
    UserObjectInfo* u = *slot;
    if (u->mpObject != object) {
      slot = &u->mpNext;
      continue;
    }
    *slot = u->mpNext;
    delete u;
    removed = true;
  }
  // Variables bound into the object's fields would read freed memory.
  if (removed) cAIConditionTree::onUserObjectRemoved(object);
  return removed;
}

u32 cAISvUserProcess::getContainerNum() {
  Lock lock(this);
  u32 n = 0;
  for (cAIUserProcessContainer* c = mpContainers; c; c = c->mpNext) ++n;
  return n;
}

KxObject* cAISvUserProcess::getContainer(u32 index) {
  Lock lock(this);
  cAIUserProcessContainer* c = mpContainers;
  for (; c && index > 0; --index) c = c->mpNext;
  return c;
}
