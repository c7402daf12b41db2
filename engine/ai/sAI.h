#pragma once
// The AI system: owns the services, updates them in two passes each frame
// and steps its tasks as jobs on the main system's job threads.
#include <atomic>

#include "engine/framework/cSystem.h"

class cAIService;
class cAITask;

class sAI : public cSystem {
  KX_DECLARE_DTI(sAI)
 public:
  // Creates the "UserProcess" service.
  sAI();
  ~sAI() override;
  sAI(const sAI&) = delete;
  sAI& operator=(const sAI&) = delete;

  static sAI* get() { return spInstance.load(std::memory_order_acquire); }

  void registerProperties(KxPropertyList* list) override;
  // Calls every service's first hook.
  void reset() override;                                                          // slot 6
  // The first pass, then one job per task, run and waited for.
  void update() override;                                                         // slot 7
  void addDebugMenu(KxPropertyList*) override {}                                  // slot 8
  // Calls every service's last hook.
  void shiftOrigin(const KxVector3& offset, const KxVector3& origin) override;   // slot 9

  // The second pass, right after the unit passes.
  void runSecondPass();
  // Updates the services of one pass (0 or 1); a service that stops while
  // paused is left out while the main system is paused with no step left.
  void updateServices(u32 pass);

  // Makes a service of the named class (which must derive from cAIService)
  // and adds it; the service now in the list, or null.
  cAIService* createService(const char* className, const char* name);
  // Adds a service under a name (its class name when null). A service of
  // that class and name already listed is returned and the new one deleted.
  cAIService* addService(cAIService* service, const char* name);
  // The first service of the class (or one derived from it) and, unless the
  // name is null, of exactly that name.
  cAIService* findService(const KxDTI* record, const char* name) const;
  cAIService* getFirstService() const { return mpServiceHead; }

  u32 getServiceNum() const;
  KxObject* getServiceObject(u32 index) const;
  // The list cannot be changed through the property: both writers do nothing.
  void setServiceByIndex(KxObject*, u32) {}
  void setServiceNum(u32) {}

  // Tasks stay their owner's; the system only steps them while listed.
  bool addTask(cAITask* task);
  bool removeTask(cAITask* task);
  cAITask* getFirstTask() const { return mpTaskHead; }

  u64 getTaskStepScale() const { return mTaskStepScale; }
  void setTaskStepScale(u64 scale) { mTaskStepScale = scale; }

 private:
  u64 mTaskStepScale = 0;
  cAIService* mpServiceHead = nullptr;
  cAIService* mpServiceTail = nullptr;
  cAITask* mpTaskHead = nullptr;
  cAITask* mpTaskTail = nullptr;

  static std::atomic<sAI*> spInstance;
};
