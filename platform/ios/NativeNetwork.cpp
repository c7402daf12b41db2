/*
 * Keeps one process-wide state for nearby-device play and turns what the handlers report into
 * status changes and listener calls. Initialisation clears the state, a start gives it a fresh
 * identity and a client request, and the first of nested starts also launches the run-loop thread.
 * Handler reports then settle a pending connection through the busy, connecting and status fields,
 * under the recursive module lock. A separate census with its own mutex counts threads and passes,
 * so waiting for threads to end does not hold the module lock.
 */
#include "platform/ios/NativeNetwork.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

#include "platform/ios/McSessionHandler.h"
#include "platform/ios/NativeBridge.h"
#include "platform/ios/RunLoopThread.h"

namespace native::network {

namespace {

// Neither is ever destroyed: the module's threads may outlive the statics.
NativeMutex& moduleMutex() {
  // Initialisation of a function-local static runs once even when threads race here, so the mutex
  // is set up before the first caller can lock it.
  static NativeMutex* m = [] {
    auto* made = new NativeMutex;
    nativeMutexInit(made);
    return made;
  }();
  return *m;
}

ModuleState& moduleState() {
  static ModuleState* s = new ModuleState;
  return *s;
}

struct Census {
  std::mutex mutex;
  std::condition_variable changed;
  s32 sessionThreads = 0;
  s32 releaseThreads = 0;
  // Only ever grows, so a waiter can aim at a future value.
  u64 passes = 0;
};

Census& census() {
  static Census* c = new Census;
  return *c;
}

// 16 bytes from the system's random source.
void randomBytes(u8* out, size_t n) {
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
  // carries on from what it has. Any other failure leaves the rest to random_device below.
  size_t got = 0;
  while (got < n) {
    const ssize_t r = getrandom(out + got, n - got, 0);
    if (r > 0) {
      got += size_t(r);
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  if (got == n) return;
  std::random_device device;
  for (; got < n; ++got) out[got] = u8(device());
}

// A version-4 UUID text, in the platform's upper-case form.
void makeUuid(char* out) {
  u8 b[16];
  randomBytes(b, sizeof b);
  // Sets the version and variant bits and keeps the other random bits: 0xB7 in byte 6 becomes
  // 0x47, and 0xF3 in byte 8 becomes 0xB3.
  b[6] = u8((b[6] & 0x0f) | 0x40);
  b[8] = u8((b[8] & 0x3f) | 0x80);
  std::snprintf(out, PEER_ID_SIZE, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
}

template <class F>
void eachListener(F f) {
  // The caller must hold the module lock. Empty slots are null and are skipped.
  for (NativeNetworkListener* l : moduleState().listeners)
    if (l) f(l);
}

}  // namespace

void lockModule() { nativeMutexLock(&moduleMutex()); }
void unlockModule() { nativeMutexUnlock(&moduleMutex()); }
ModuleState& getState() { return moduleState(); }

bool isUniqueIdText(const std::string& text) {
  // A std::string can hold a terminator inside its length, and such an id would be cut short once
  // passed on as a C string.
  return text.size() == UNIQUE_ID_LENGTH && text.find('\0') == std::string::npos;
}

ErrorRecord errorRecordOf(s32 platformCode) {
  s32 code;
  switch (platformCode) {
    case MCErrorNotConnected: code = STATUS_NOT_CONNECTED; break;
    case MCErrorInvalidParameter:
    case MCErrorUnsupported: code = STATUS_INVALID; break;
    case MCErrorTimedOut: code = STATUS_TIMED_OUT; break;
    case MCErrorCancelled: code = STATUS_CANCELLED; break;
    case MCErrorUnavailable: code = STATUS_UNAVAILABLE; break;
    // A code without an engine counterpart becomes a general failure; the record still carries the
    // platform's own number.
    default: code = STATUS_FAILED; break;
  }
  return {code, platformCode};
}

// ---- bridge ----

void init() {
  ModuleLock hold;
  ModuleState& st = moduleState();
  if (st.initCount++ > 0) return;
  // The reset also wipes the count just raised and the listener slots, so the count is put back to
  // 1 afterwards.
  st = ModuleState{};
  st.initCount = 1;
}

void start(const char* serviceType) {
  ModuleLock hold;
  ModuleState& st = moduleState();
  if (st.initCount == 0) return;
  st.serviceType = serviceType ? serviceType : "";
  // Nested starts get a new id too, not just the first.
  makeUuid(st.ownId);
  st.ownIdCopy = st.ownId;
  st.ownPeer = std::make_shared<const MCPeerID>(native::getDeviceName());
  st.runCount += 1;
  st.clientRequests |= REQUEST_CREATE;
  st.joinedCount = 0;
  // A new start is a client until a host is asked for.
  st.isHost = false;
  st.connecting = false;
  if (st.runCount == 1) {
    st.thread = std::make_shared<RunLoopThread>();
    st.thread->start();
  }
}

void stop() {
  // Declared before the lock, so they are destroyed after it is released: if these are the last
  // references, the handlers and the thread object are torn down without the module lock.
  std::shared_ptr<McSessionHandler> client, host;
  std::shared_ptr<RunLoopThread> thread;
  ModuleLock hold;
  ModuleState& st = moduleState();
  // A stop without a start would leave the count below zero and keep the
  // next start from starting the thread.
  if (st.initCount == 0 || st.runCount <= 0) return;
  st.serviceType.clear();
  thread = std::move(st.thread);
  client = std::move(st.clientHandler);
  host = std::move(st.hostHandler);
  if (client) client->destroy();
  if (host) host->destroy();
  st.ownPeer.reset();
  st.ownIdCopy.clear();
  st.runCount -= 1;
  // Requests survive while an outer start is still running.
  if (st.runCount == 0) st.hostRequests = st.clientRequests = 0;
}

void getOwnPeerId(char* record) {
  if (!record) return;
  ModuleLock hold;
  std::memcpy(record, moduleState().ownId, UNIQUE_ID_LENGTH);
  record[UNIQUE_ID_LENGTH] = '\0';
}

void clearPeerId(char* record) {
  if (record) std::memset(record, 0, PEER_ID_SIZE);
}

void copyPeerId(char* destination, const char* source) {
  if (!destination) return;
  // A longer source is cut at 36 characters and a null one gives an empty text. memmove lets the
  // two buffers overlap.
  const size_t n = source ? strnlen(source, UNIQUE_ID_LENGTH) : 0;
  if (n) std::memmove(destination, source, n);
  destination[n] = '\0';
}

// ---- reports ----

void reportServerListChanged(McSessionHandler* handler, bool found, const std::string& uniqueId) {
  ModuleLock hold;
  ModuleState& st = moduleState();
  // Losing a server matters only to a client whose current handler was aimed at that server and
  // has no members yet; the attempt then ends with STATUS_NO_SERVER. Listeners hear of the list
  // change in every case.
  if (!found && !uniqueId.empty() && handler && !st.isHost && handler == st.clientHandler.get() &&
      handler->getMemberCount() == 0 && handler->getServerPeerId() == uniqueId) {
    st.busy = false;
    st.status = {STATUS_NO_SERVER, 0};
    handler->connectAbort();
  }
  eachListener([](NativeNetworkListener* l) { l->onChanged(); });
}

void reportPeerLeft(const std::string& uniqueId, bool wasJoined) {
  if (uniqueId.empty()) return;
  ModuleLock hold;
  ModuleState& st = moduleState();
  if (wasJoined) st.joinedCount -= 1;
  // A client still connecting does not pass departures on. If the server itself leaves then, the
  // attempt ends through the status instead. The test must come before connecting is cleared
  // below.
  if (st.isHost || !st.connecting) eachListener([&](NativeNetworkListener* l) { l->onPeerLeft(uniqueId.c_str()); });
  if (!st.isHost && st.connecting && uniqueId == st.serverPeerId) {
    st.connecting = false;
    st.busy = false;
    st.status = {STATUS_SERVER_GONE, 0};
  }
}

void reportPeerJoined(const std::string& uniqueId) {
  if (uniqueId.empty()) return;
  ModuleLock hold;
  ModuleState& st = moduleState();
  st.joinedCount += 1;
  eachListener([&](NativeNetworkListener* l) { l->onPeerJoined(uniqueId.c_str()); });
  // For a client, the server's arrival is what completes the connection. The status is settled
  // before onChanged, so a listener reading it there sees STATUS_OK.
  if (!st.isHost && uniqueId == st.serverPeerId) {
    st.connecting = false;
    st.busy = false;
    st.status = {STATUS_OK, 0};
    eachListener([](NativeNetworkListener* l) { l->onChanged(); });
  }
}

void reportError(s32 platformCode) {
  const ErrorRecord record = errorRecordOf(platformCode);
  NativeNetworkListener* listeners[LISTENER_SLOTS];
  {
    ModuleLock hold;
    ModuleState& st = moduleState();
    // Only a pending operation takes the error as its result; otherwise the last status stays and
    // the listeners alone are told.
    if (st.busy) {
      st.busy = false;
      st.status = record;
    }
    // The slots are copied so that onError can be called after this function has let go of the
    // lock.
    std::memcpy(listeners, st.listeners, sizeof listeners);
  }
  for (NativeNetworkListener* l : listeners)
    if (l) l->onError(record);
}

void reportDataReceived(const std::string& uniqueId, const u8* bytes, u32 length) {
  if (uniqueId.empty()) return;
  ModuleLock hold;
  // The bytes are passed on without a copy, and the module lock stays held until the last listener
  // returns.
  eachListener([&](NativeNetworkListener* l) { l->onDataReceived(uniqueId.c_str(), bytes, length); });
}

// ---- threads ----

s32 getSessionThreadCount() {
  Census& c = census();
  std::lock_guard<std::mutex> lock(c.mutex);
  return c.sessionThreads;
}

bool waitSessionPasses(s32 passes, u32 limitMs) {
  Census& c = census();
  std::unique_lock<std::mutex> lock(c.mutex);
  // Counted from the moment of the call: with 7 passes done and 2 asked for, the wait ends at 9.
  // Zero or a negative number returns true at once.
  const u64 target = c.passes + u64(passes > 0 ? passes : 0);
  return c.changed.wait_for(lock, std::chrono::milliseconds(limitMs), [&] { return c.passes >= target; });
}

bool waitThreadsEnded(u32 limitMs) {
  Census& c = census();
  std::unique_lock<std::mutex> lock(c.mutex);
  return c.changed.wait_for(lock, std::chrono::milliseconds(limitMs),
                            [&] { return c.sessionThreads == 0 && c.releaseThreads == 0; });
}

void noteThreadStarted(bool sessionThread) {
  Census& c = census();
  std::lock_guard<std::mutex> lock(c.mutex);
  // No notify is needed, since waiters look for thread counts of zero or for more passes, and a
  // start brings neither.
  ++(sessionThread ? c.sessionThreads : c.releaseThreads);
}

void noteThreadEnded(bool sessionThread) {
  Census& c = census();
  std::lock_guard<std::mutex> lock(c.mutex);
  --(sessionThread ? c.sessionThreads : c.releaseThreads);
  // Wakes every waiter, as thread and pass waiters share this condition and each checks its own
  // test again.
  c.changed.notify_all();
}

void notePassEnded() {
  Census& c = census();
  std::lock_guard<std::mutex> lock(c.mutex);
  ++c.passes;
  c.changed.notify_all();
}

}  // namespace native::network
