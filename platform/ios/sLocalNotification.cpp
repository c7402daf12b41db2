#include "platform/ios/sLocalNotification.h"

#include "platform/ios/PlatformSingleton.h"

KX_DEFINE_DTI(sLocalNotification, cSystem, 0);

std::atomic<sLocalNotification*> sLocalNotification::spInstance{nullptr};

sLocalNotification* sLocalNotification::create() { return kxCreateSingleton(spInstance); }
void sLocalNotification::destroy() { kxDestroySingleton(spInstance); }
