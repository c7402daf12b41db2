#pragma once
// The platform's local notification, as a record of our own: one is kept
// current at a time. Preparing one neither dates nor delivers it (nothing
// schedules notifications), so no notification service is needed.
#include <map>
#include <string>

#include "engine/core/KxTypes.h"

namespace native::notification {

// A new notification with an id from the C library's generator, made the
// current one (the previous one is released); its user information holds
// the id as text under itself, "Foreground" "NO" and "FromKX" "YES".
// One thread at a time.
s32 create();
// Releases the current notification, if any.
void release();

// The current notification's id and user information; false without one.
bool getCurrent(s32* id, std::map<std::string, std::string>* userInfo);
// Notifications made and not yet released.
u32 getLiveCount();

}  // namespace native::notification
