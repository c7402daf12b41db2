#pragma once
// One known peer of a session handler: a server found by browsing or a
// member. Status bits: 1 the unique id is known, 2 the session connection is
// up, 4 joined (both).
#include <string>

#include "engine/core/NativeThread.h"
#include "platform/ios/MCLoopbackMedium.h"

class McSessionObject {
 public:
  static constexpr s32 STATUS_UNIQUE_ID = 0x1;
  static constexpr s32 STATUS_CONNECTED = 0x2;
  static constexpr s32 STATUS_JOINED = 0x4;

  McSessionObject();
  // Takes and releases the module lock once, so that a record is never
  // freed while a pass of the session thread holds it.
  ~McSessionObject();
  McSessionObject(const McSessionObject&) = delete;
  McSessionObject& operator=(const McSessionObject&) = delete;

  void lock() { nativeMutexLock(&mMutex); }
  void unlock() { nativeMutexUnlock(&mMutex); }

  // ORs the bits in; 1 or 2 given while the other is present adds 4, and 4
  // sets all three.
  void setStatus(s32 bits);
  s32 getStatus();
  bool isJoined() { return (getStatus() & STATUS_JOINED) != 0; }
  void setJoinMax(s32 joinMax);
  s32 getJoinMax();
  // Keeps a copy.
  void setMCPeerId(const MCPeerIDRef& peer);
  MCPeerIDRef getMCPeerId();
  void setUniqueId(const std::string& uniqueId);
  std::string getUniqueId();

 private:
  s32 mAlive = 1;
  s32 mStatus = 0;
  s32 mJoinMax = 0;
  std::string mpUniqueId;
  MCPeerIDRef mpPeerId;
  NativeMutex mMutex;
};
