/*
 * Creates and destroys the one notification system through the shared singleton helpers, and gives
 * each notification a platform id as it is constructed.
 */
#include "platform/ios/sLocalNotification.h"

#include "platform/ios/NativeNotification.h"
#include "platform/ios/PlatformSingleton.h"

KX_DEFINE_DTI(cLocalNotification, KxObject, 0);
KX_DEFINE_DTI(sLocalNotification, cSystem, 0);

std::atomic<sLocalNotification*> sLocalNotification::spInstance{nullptr};

cLocalNotification::cLocalNotification() : id(native::notification::create()) {}

sLocalNotification* sLocalNotification::create() { return kxCreateSingleton(spInstance); }
void sLocalNotification::destroy() { kxDestroySingleton(spInstance); }

sLocalNotification::~sLocalNotification() {
  {
    Lock hold(this);
    for (auto& entry : mNotifications) delete entry.second;
    mNotifications.clear();
  }
  // Clears the instance pointer only while it still names this object, so another instance held
  // there stays.
  sLocalNotification* self = this;
  spInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}
