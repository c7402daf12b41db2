/*
 * Keeps at most one notification as the current one, which create replaces and release drops,
 * while a counter driven by construction and destruction tells how many records exist.
 */
#include "platform/ios/NativeNotification.h"

#include <cstdlib>
#include <memory>

namespace native::notification {

namespace {

u32 sLive = 0;

struct Notification {
  Notification() { ++sLive; }
  ~Notification() { --sLive; }
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;
  s32 id = 0;
  std::map<std::string, std::string> userInfo;
};

std::unique_ptr<Notification> sCurrent;

}  // namespace

s32 create() {
  auto made = std::make_unique<Notification>();
  made->id = s32(std::rand());
  const std::string key = std::to_string(made->id);
  made->userInfo[key] = key;
  made->userInfo["Foreground"] = "NO";
  made->userInfo["FromKX"] = "YES";
  // The old record lives until this assignment, so when one was current the live count is 2 for a
  // moment and then falls back to 1.
  sCurrent = std::move(made);
  return sCurrent->id;
}

void release() { sCurrent.reset(); }

bool getCurrent(s32* id, std::map<std::string, std::string>* userInfo) {
  if (!sCurrent) return false;
  if (id) *id = sCurrent->id;
  if (userInfo) *userInfo = sCurrent->userInfo;
  return true;
}

u32 getLiveCount() { return sLive; }

}  // namespace native::notification
