#pragma once
// The game's cloud storage: save slots sent to and received from the cloud
// document store on the player's request.
// Not yet: synchronisation; it only keeps the cloud storage object it is given.
#include <atomic>

#include "engine/framework/cSystem.h"

class sCloudStorage;

class sAppCloudStorage : public cSystem {
  KX_DECLARE_DTI(sAppCloudStorage)
 public:
  sAppCloudStorage();
  ~sAppCloudStorage() override;

  static sAppCloudStorage* get() { return spInstance.load(std::memory_order_acquire); }

  void setCloudStorage(sCloudStorage* storage) { mpCloudStorage = storage; }
  sCloudStorage* getCloudStorage() const { return mpCloudStorage; }
  void setup() {}
  void preDelete() {}

 private:
  sCloudStorage* mpCloudStorage = nullptr;

  static std::atomic<sAppCloudStorage*> spInstance;
};
