/*
 * Drives two linked lists threaded through their own elements: services, which the system owns,
 * and tasks, which it only borrows. A frame's update() runs the pass 0 services first and then
 * steps the tasks, as jobs or directly when there is no main system, while runSecondPass() runs
 * the remaining services. Services enter through createService() and addService() and stay until
 * the destructor deletes them.
 */
#include "engine/ai/sAI.h"

#include <cstring>

#include "engine/ai/cAIService.h"
#include "engine/ai/cAITask.h"
#include "engine/core/KxPropertyList.h"
#include "engine/core/KxSingleton.h"
#include "engine/framework/sMain.h"

KX_DEFINE_DTI(sAI, cSystem, 0);

std::atomic<sAI*> sAI::spInstance{nullptr};

sAI::sAI() {
  // Published before the first service is made, so code that runs during its creation can already
  // reach this system through get().
  spInstance.store(this, std::memory_order_release);
  createService("cAISvUserProcess", "UserProcess");
}

sAI::~sAI() {
  // Services go first, while the task list is still intact, so a service that removes its task on
  // destruction still finds valid neighbours.
  for (cAIService* s = mpServiceHead; s;) {
    cAIService* next = s->mpNext;
    delete s;
    s = next;
  }
  mpServiceHead = mpServiceTail = nullptr;
  // Tasks are their owners': they are only let go.
  for (cAITask* t = mpTaskHead; t;) {
    cAITask* next = t->mpNext;
    t->mpPrev = t->mpNext = nullptr;
    // With the mark cleared, an owner that calls removeTask() later gets false and no list is
    // touched.
    t->mListed = false;
    t = next;
  }
  mpTaskHead = mpTaskTail = nullptr;
  kxReleaseInstance(spInstance, this);
}

void sAI::registerProperties(KxPropertyList* list) {
  cSystem::registerProperties(list);
  list->addArrayAccessor<KX_PROP_CLASSREF>("ServiceList", this, &sAI::getServiceObject, &sAI::getServiceNum,
                                           &sAI::setServiceByIndex, &sAI::setServiceNum, KX_PROP_NO_SAVE);
}

void sAI::reset() {
  for (cAIService* s = mpServiceHead; s; s = s->mpNext) s->onFirstHook();
}

void sAI::shiftOrigin(const KxVector3& offset, const KxVector3& origin) {
  for (cAIService* s = mpServiceHead; s; s = s->mpNext) s->onLastHook(offset, origin);
}

void sAI::update() {
  updateServices(0);
  sMain* main = sMain::get();
  if (!main) {
    // No job threads without a main system: the steps run here.
    for (cAITask* t = mpTaskHead; t; t = t->mpNext) t->jobStep(0);
    return;
  }
  for (cAITask* t = mpTaskHead; t; t = t->mpNext) main->addJob(t, &cAITask::jobStep, 0u);
  // Jobs another system left queued in another mode stay theirs to run.
  if (mpTaskHead || main->getJobCount() == 0) main->runJob(sMain::JOB_MODE_ARG32);
}

void sAI::runSecondPass() { updateServices(1); }

void sAI::updateServices(u32 pass) {
  sMain* main = sMain::get();
  // A paused system with steps left still counts as running, and so does a missing main system.
  const bool stopped = main && main->isPause() && main->getStepCounter() == 0;
  for (cAIService* s = mpServiceHead; s; s = s->mpNext) {
    // The masked flag is compared with the pass number itself, so pass 1 matches only while
    // FLAG_SECOND_PASS has the value 1.
    if ((s->mFlags & cAIService::FLAG_SECOND_PASS) != pass) continue;
    if ((s->mFlags & cAIService::FLAG_PAUSABLE) && stopped) continue;
    s->update();
  }
}

cAIService* sAI::createService(const char* className, const char* name) {
  if (!className) return nullptr;
  const KxDTI* record = KxDTI::findByName(className);
  // Only a service class is made: any other class never gets an instance.
  if (!record || !record->isCreatableAs(cAIService::DTI)) return nullptr;
  cAIService* service = kxCast<cAIService>(record->newInstance());
  if (!service) return nullptr;
  return addService(service, name);
}

cAIService* sAI::addService(cAIService* service, const char* name) {
  if (!service) return nullptr;
  // The lookup also accepts derived classes, and a null name matches whatever name the listed
  // service has. The caller must go on with the returned pointer, since its own may be deleted
  // here.
  if (cAIService* existing = findService(service->getDTI(), name)) {
    if (existing != service) delete service;
    return existing;
  }
  const char* className = service->getDTI()->getName();
  service->mName = name ? name : className;
  service->mpPrev = mpServiceTail;
  service->mpNext = nullptr;
  if (mpServiceTail) mpServiceTail->mpNext = service;
  else mpServiceHead = service;
  mpServiceTail = service;
  KxString text;
  text.format("%s-%s", className ? className : "", service->mName.c_str());
  // The id hashes class and name together, so the constructor's service hashes
  // "cAISvUserProcess-UserProcess".
  service->mID = calcCrc32(text.c_str(), 0xffffffffu);
  return service;
}

cAIService* sAI::findService(const KxDTI* record, const char* name) const {
  if (!record) return nullptr;
  for (cAIService* s = mpServiceHead; s; s = s->mpNext) {
    if (!s->getDTI()->isKindOf(record)) continue;
    if (name && !(s->mName == name)) continue;
    return s;
  }
  return nullptr;
}

u32 sAI::getServiceNum() const {
  u32 n = 0;
  for (cAIService* s = mpServiceHead; s; s = s->mpNext) ++n;
  return n;
}

KxObject* sAI::getServiceObject(u32 index) const {
  cAIService* s = mpServiceHead;
  for (; s && index > 0; --index) s = s->mpNext;
  return s;
}

bool sAI::addTask(cAITask* task) {
  if (!task || task->mListed) return false;
  task->mpPrev = mpTaskTail;
  task->mpNext = nullptr;
  if (mpTaskTail) mpTaskTail->mpNext = task;
  else mpTaskHead = task;
  mpTaskTail = task;
  task->mListed = true;
  return true;
}

bool sAI::removeTask(cAITask* task) {
  if (!task || !task->mListed) return false;
  (task->mpPrev ? task->mpPrev->mpNext : mpTaskHead) = task->mpNext;
  (task->mpNext ? task->mpNext->mpPrev : mpTaskTail) = task->mpPrev;
  // Head and tail stand in for missing neighbours above, so removing the only task leaves both
  // null.
  task->mpPrev = task->mpNext = nullptr;
  task->mListed = false;
  return true;
}
