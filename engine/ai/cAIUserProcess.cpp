/*
 * Finds and runs named processes. A reference resolves its container through the user-process
 * service, the container finds a process by name, and runProcess asks that process whether to run
 * on the target or the context before executing it. Containers own their processes in a singly
 * linked list that keeps the order of adding.
 */
#include "engine/ai/cAIUserProcess.h"

#include "engine/ai/cAISvUserProcess.h"
#include "engine/ai/sAI.h"
#include "engine/core/KxPropertyList.h"

KX_DEFINE_DTI(cAIUserProcess, cAIObject, 0);
KX_DEFINE_DTI(cAIUserProcessCallback, cAIUserProcess, 0);
KX_DEFINE_DTI(cAIUserProcessContainer, cAIObject, 0);
KX_DEFINE_DTI(cAIFSMProcessContainer, cAIUserProcessContainer, 0);
KX_DEFINE_DTI(cAIUserProcessReference, cAIResource, 0);

namespace {

// Names compare exactly; an unset name equals only the empty text.
bool sameName(const KxString& a, const char* b) { return b && a == b; }

}  // namespace

// ---- processes ----

void cAIUserProcess::registerProperties(KxPropertyList* list) {
  cAIObject::registerProperties(list);
  list->addField<KX_PROP_STRING>("mName", this, &mName);
}

u64 cAIUserProcess::execute(KxObject*, KxObject*, KxObject*) { return 0; }

// Takes the target by default and switches to the context when that is allowed and fits the target
// class. Without a target, only a process that has no target class may run, and it then receives a
// null object.
u32 cAIUserProcess::match(KxObject* target, KxObject* parameter, KxObject* context, bool allowContext) {
  u32 result;
  if (!target) {
    result = mpTargetClass ? MATCH_NONE : MATCH_TARGET;
  } else {
    result = MATCH_TARGET;
    // The ids must be equal, so a context of a derived class does not count and the target is
    // kept. A fitting context wins even if the target has the same class.
    if (context && allowContext && mpTargetClass && context->getDTI()->getId() == mpTargetClass->getId())
      result = MATCH_CONTEXT;
  }
  // Parameter and parameter class must both be present or both be absent, or the earlier choice is
  // overruled. Only presence is compared here, not the parameter's class.
  if ((parameter == nullptr) != (mpParameterClass == nullptr)) result = MATCH_NONE;
  return result;
}

u64 cAIUserProcessCallback::execute(KxObject* object, KxObject* parameter, KxObject* context) {
  if (!mFunction || !object) return 0;
  // This check is needed because match can answer MATCH_TARGET without looking at the target's
  // class.
  if (mpTargetClass && !object->getDTI()->isKindOf(mpTargetClass)) return 0;
  return (object->*mFunction)(parameter, context);
}

void runProcess(cAIUserProcess* process, KxObject* target, KxObject* parameter, KxObject* context) {
  if (!process) return;
  const u32 how = process->match(target, parameter, context, true);
  if (how == cAIUserProcess::MATCH_NONE) return;
  process->execute(how == cAIUserProcess::MATCH_CONTEXT ? context : target, parameter, context);
}

// ---- containers ----

cAIUserProcessContainer::~cAIUserProcessContainer() {
  for (cAIUserProcess* p = mpHead; p;) {
    cAIUserProcess* next = p->mpNext;
    delete p;
    p = next;
  }
  mpHead = nullptr;
}

void cAIUserProcessContainer::registerProperties(KxPropertyList* list) {
  cAIObject::registerProperties(list);
  list->addField<KX_PROP_STRING>("mName", this, &mName);
  list->addArrayAccessor<KX_PROP_CLASSREF>("ContainerList", this, &cAIUserProcessContainer::getProcess,
                                           &cAIUserProcessContainer::getProcessNum,
                                           &cAIUserProcessContainer::setProcess,
                                           &cAIUserProcessContainer::setProcessNum);
}

cAIUserProcess* cAIUserProcessContainer::findProcess(const char* name) const {
  for (cAIUserProcess* p = mpHead; p; p = p->mpNext)
    if (sameName(p->mName, name)) return p;
  return nullptr;
}

// A process has one link, so it can be in only one container at a time; the duplicate test covers
// just this list.
bool cAIUserProcessContainer::addProcess(cAIUserProcess* process) {
  if (!process) return false;
  cAIUserProcess** slot = &mpHead;
  for (; *slot; slot = &(*slot)->mpNext)
    if (*slot == process) return false;
  process->mpNext = nullptr;
  *slot = process;
  return true;
}

u32 cAIUserProcessContainer::getProcessNum() const {
  u32 n = 0;
  for (cAIUserProcess* p = mpHead; p; p = p->mpNext) ++n;
  return n;
}

KxObject* cAIUserProcessContainer::getProcess(u32 index) const {
  cAIUserProcess* p = mpHead;
  // Stops at the end of the list, so an index that is too large gives null.
  for (; p && index > 0; --index) p = p->mpNext;
  return p;
}

// ---- references ----

void cAIUserProcessReference::registerProperties(KxPropertyList* list) {
  cAIResource::registerProperties(list);
  list->addField<KX_PROP_STRING>("mContainerName", this, &mContainerName);
  list->addField<KX_PROP_STRING>("mCategoryName", this, &mCategoryName);
}

cAIUserProcessContainer* cAIUserProcessReference::resolveContainer() const {
  sAI* ai = sAI::get();
  auto* service = ai ? static_cast<cAISvUserProcess*>(ai->findService(&cAISvUserProcess::DTI, nullptr)) : nullptr;
  if (!service) return nullptr;
  if (mCategoryName.empty()) return service->findContainer(mContainerName.c_str());
  // A category that names no known container class makes the lookup fail instead of falling back
  // to a search by name alone.
  const KxDTI* category = KxDTI::findByName(mCategoryName.c_str(), &cAIUserProcessContainer::DTI);
  if (!category) return nullptr;
  return service->findContainer(mContainerName.c_str(), category);
}
