#pragma once
// Local notifications, made and removed by their own creation and destroy
// functions.
// Not yet: scheduling notifications; nothing is scheduled.
#include <atomic>

#include "engine/framework/cSystem.h"

class sLocalNotification : public cSystem {
  KX_DECLARE_DTI(sLocalNotification)
 public:
  // A destroy is safe to call twice.
  static sLocalNotification* create();
  static void destroy();
  static sLocalNotification* get() { return spInstance.load(std::memory_order_acquire); }

 private:
  static std::atomic<sLocalNotification*> spInstance;
};
