#pragma once
// Local notifications: the system keeps the notifications it manages by id
// (always under its mutex), and each `cLocalNotification` prepares a
// platform notification of its own id. Nothing schedules one yet, so the
// map stays empty.
#include <atomic>
#include <map>

#include "engine/core/cSystem.h"

class cLocalNotification : public KxObject {
  KX_DECLARE_DTI(cLocalNotification)
 public:
  cLocalNotification();
  s32 id = 0;
};

class sLocalNotification : public cSystem {
  KX_DECLARE_DTI(sLocalNotification)
 public:
  // A destroy is safe to call twice.
  static sLocalNotification* create();
  static void destroy();
  static sLocalNotification* get() { return spInstance.load(std::memory_order_acquire); }

  sLocalNotification() { setOwnLock(true); }
  // Deletes every held notification under the mutex.
  ~sLocalNotification() override;

 private:
  std::map<s32, cLocalNotification*> mNotifications;
  static std::atomic<sLocalNotification*> spInstance;
};
