#pragma once
// The nearby-device back end's platform module: one state for the process,
// guarded by its recursive module lock, the session thread that serves the
// host and client requests, and the reports of joins, departures, errors and
// data to up to four engine listeners.
//
// Lock order: the module lock, then a handler's lock. A handler's delegate
// work takes its own lock, releases it and only then reports through the
// module lock.
#include <memory>
#include <string>

#include "engine/core/KxTypes.h"
#include "engine/core/NativeThread.h"
#include "platform/ios/MCLoopbackMedium.h"

class McSessionHandler;
class RunLoopThread;

namespace native::network {

// A peer id record: a 36-character unique id and its terminator.
constexpr u32 PEER_ID_SIZE = 37;
constexpr u32 UNIQUE_ID_LENGTH = 36;
constexpr s32 LISTENER_SLOTS = 4;
// Members a handler keeps, and the highest member limit a host takes.
constexpr u32 MEMBER_CAPACITY = 4;
constexpr s32 MEMBER_LIMIT_MAX = 8;

// Request bits.
constexpr u32 REQUEST_CREATE = 0x1;
constexpr u32 REQUEST_CONNECT = 0x4;
constexpr u32 REQUEST_DISCONNECT = 0x8;

// Result codes of status.code.
constexpr s32 STATUS_OK = 0;
constexpr s32 STATUS_FAILED = 1;
constexpr s32 STATUS_INVALID = 4;
constexpr s32 STATUS_CANCELLED = 6;
constexpr s32 STATUS_SERVER_GONE = 7;
constexpr s32 STATUS_NOT_CONNECTED = 9;
constexpr s32 STATUS_TIMED_OUT = 10;
constexpr s32 STATUS_NO_SERVER = 11;
constexpr s32 STATUS_UNAVAILABLE = 13;

struct ErrorRecord {
  s32 code = 0;
  s32 platformCode = 0;
};

// The record of a platform error: the engine's code by the platform's.
ErrorRecord errorRecordOf(s32 platformCode);

// What the engine hears; every call is made with the module lock held,
// except onError.
class NativeNetworkListener {
 public:
  virtual ~NativeNetworkListener() = default;
  virtual void onPeerJoined(const char* uniqueId) = 0;
  virtual void onPeerLeft(const char* uniqueId) = 0;
  virtual void onError(const ErrorRecord& error) = 0;
  virtual void onDataReceived(const char* uniqueId, const u8* bytes, u32 length) = 0;
  virtual void onChanged() = 0;
};

// The module state; every field is read and written with the module lock
// held.
struct ModuleState {
  s32 initCount = 0;
  std::shared_ptr<RunLoopThread> thread;
  s32 runCount = 0;
  std::string serviceType;
  char ownId[PEER_ID_SIZE] = {};
  MCPeerIDRef ownPeer;
  std::string ownIdCopy;
  std::shared_ptr<McSessionHandler> hostHandler;
  u32 hostRequests = 0;
  std::shared_ptr<McSessionHandler> clientHandler;
  u32 clientRequests = 0;
  char serverPeerId[PEER_ID_SIZE] = {};
  bool busy = false;
  ErrorRecord status;
  s32 memberLimit = 0;
  bool isHost = false;
  s32 joinedCount = 0;
  bool connecting = false;
  NativeNetworkListener* listeners[LISTENER_SLOTS] = {};
};

// ---- bridge ----

// The first call clears the state and makes the module lock; later calls
// only count.
void init();
// Only after init: a new own unique id and platform peer id (named after the
// device), the client requested; the first of nested starts starts the
// session thread.
void start(const char* serviceType);
// Only after init and a start: releases the handlers, the thread object and
// the own peer id; the session thread ends after the pass in which the last
// start is stopped.
void stop();
// 37-byte records.
void getOwnPeerId(char* record);
void clearPeerId(char* record);
// Copies a peer id text of at most 36 characters (and its terminator).
void copyPeerId(char* destination, const char* source);

// The same operations under the names the networking back end uses.
inline void initialize() { init(); }
inline void getLocalUniqueId(char* record) { getOwnPeerId(record); }

// ---- module state ----

// The module lock (recursive): held around any use of getState().
void lockModule();
void unlockModule();
ModuleState& getState();

class ModuleLock {
 public:
  ModuleLock() { lockModule(); }
  ~ModuleLock() { unlockModule(); }
  ModuleLock(const ModuleLock&) = delete;
  ModuleLock& operator=(const ModuleLock&) = delete;
};

// Whether text is a unique id a record can hold: exactly 36 characters, none
// of them a terminator.
bool isUniqueIdText(const std::string& text);

// ---- reports (each takes the module lock; called with no handler lock) ----

void reportServerListChanged(McSessionHandler* handler, bool found, const std::string& uniqueId);
void reportPeerLeft(const std::string& uniqueId, bool wasJoined);
void reportPeerJoined(const std::string& uniqueId);
void reportError(s32 platformCode);
void reportDataReceived(const std::string& uniqueId, const u8* bytes, u32 length);

// ---- threads, for callers that must know they are gone ----

// Session threads running now.
s32 getSessionThreadCount();
// True once the session thread has ended at least `passes` passes after
// the call; false at the limit.
bool waitSessionPasses(s32 passes, u32 limitMs);
// True once no session thread and no session release thread runs.
bool waitThreadsEnded(u32 limitMs);
// The census the threads keep.
void noteThreadStarted(bool sessionThread);
void noteThreadEnded(bool sessionThread);
void notePassEnded();

}  // namespace native::network
