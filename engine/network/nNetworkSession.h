#pragma once
// One peer-to-peer session, made by the network system: it owns the
// database, connection manager, transport, match object and session driver,
// addresses messages to members, handles the system messages on callback
// index 3 and tells up to 16 observers about its life. Datagrams go out
// through the connection manager's back end.
//
// Threads: send may come from any thread. The member and route tables it
// reads are read under the session's lock, which the network update holds
// while it changes them. Lock order: the session's, then a route's.
#include <atomic>
#include <thread>

#include "engine/core/KxObject.h"
#include "engine/core/KxRandom.h"
#include "engine/core/NativeThread.h"
#include "engine/network/KxNetObject.h"
#include "engine/network/KxNetUniqueId.h"
#include "engine/network/nNetworkCallback.h"
#include "engine/network/nNetworkSessionDriver.h"
#include "engine/network/nNetworkTagChecker.h"

namespace nNetwork {

class BlockPool;
class Connect;
class Match;
class SessionDatabase;
class Transport;
struct SearchResultList;

// What an observer of a session hears. Records are valid during the call.
class SessionObserver {
 public:
  using Fatal = KxNetObject::Fatal;
  virtual ~SessionObserver() = default;
  virtual void onClosed() {}
  virtual void onTerminated(const Fatal&) {}
  virtual void onMemberJoined(s32) {}
  virtual void onMemberLeft(s32) {}
  virtual void onEntryChanged(s32, bool) {}
  virtual void onHostChanged(s32) {}
  virtual void onSearchResults(const SearchResultList*) {}
  virtual void onCreated(bool, const Fatal*) {}
  virtual void onSearchFinished(bool, const Fatal*) {}
  virtual void onJoined(bool, const Fatal*) {}
  virtual void onFlag1Changed(bool, bool, const Fatal*) {}
  virtual void onMatched() {}
  virtual void onMatchTerminated() {}
  virtual void onFlag2Set() {}
  virtual void onFlag2Cleared() {}
  virtual void onPendingDone() {}
};

class Session : public KxObject {
  KX_DECLARE_DTI(Session)
 public:
  Session();
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  void registerProperties(KxPropertyList* list) override;

  static constexpr u32 OBSERVER_MAX = 16;
  using Fatal = KxNetObject::Fatal;

  // Takes the network system's pool; makes the database, connection
  // manager, transport and match object.
  virtual void setup();
  virtual void updateDriver();
  // The transport's packets out.
  virtual void updateTransport();
  // The callback queue delivers what waits and updates its rates.
  virtual void updateConnections();
  // Drops every route, lets the back end go, empties the database and
  // tells every observer.
  virtual void close();

  // A whole message from a protocol: the member is the route's (for route
  // -1 none here). False when it is refused; the protocol then fails the
  // route.
  virtual bool deliver(u32 callbackIndex, s32 route, const void* data, u32 length);
  // The tag a route's last whole message carried goes to its member.
  void setRouteTag(s32 route, u32 tag);
  // One datagram to the back end for a peer (-1: every peer): the
  // connection manager's peer-to-peer object takes it.
  virtual void sendDatagram(s32 peerId, const void* data, u32 length);
  // Flags as the protocols take them, plus 0x20: the destination is a route
  // index (0-3; others are dropped); bits 16-17 pick the protocol slot.
  // Otherwise the destination is a member code (isDestination); 0x110 tags
  // the message with the own member's next tag. Any thread. False when
  // a protocol or the own callback queue refused the message for any of
  // the addressees (one too long for the peers to put together among
  // them); members that cannot be reached are passed over, as before.
  virtual bool send(const void* data, u32 length, s32 destination, u32 flags, u32 callbackIndex);
  // The driver has ended the session: received datagrams are ignored and
  // no observer hears anything more.
  bool isTerminated() const { return mTerminated || mDriver.getState() == SessionDriver::STATE_TERMINATED; }
  void setTerminated(bool on) { mTerminated = on; }
  SessionDriver* getDriver() { return &mDriver; }
  u32 getAttr() const { return mAttr; }
  void setAttr(u32 attr) { mAttr = attr; }

  Transport* getTransport() const { return mpTransport; }
  Connect* getConnect() const { return mpConnect; }
  Callback* getCallback() { return &mCallback; }
  TagChecker* getTagChecker() { return &mTagChecker; }
  Match* getMatch() const { return mpMatch; }
  // Destination codes: 0-63 one member, 64 the own member, bit 7 every
  // member, bits 8-15 groups; with others, bit 6: not the own member, bit
  // 16: no muted member, bit 17: no restricted member.
  bool isDestination(s32 member, s32 destination) const;

  // ---- observers ----
  // False when all 16 slots are taken (or it is there already).
  bool addObserver(SessionObserver* observer);
  void removeObserver(SessionObserver* observer);
  SessionObserver* getObserver(u32 slot) const { return slot < OBSERVER_MAX ? mpObserver[slot] : nullptr; }
  // Each tells every observer, in slot order; nothing once the session is
  // terminated. Errors are kept as the last error and reported to the
  // network system first.
  void notifyTerminated(const Fatal& error);
  void notifyMemberJoined(s32 member);
  void notifyMemberLeft(s32 member);
  void notifyEntryChanged(s32 member, bool on);
  void notifyHostChanged(s32 member);
  void notifySearchResults(const SearchResultList* results);
  void notifyCreated(bool success, const Fatal* error);
  void notifySearchFinished(bool success, const Fatal* error);
  void notifyJoined(bool success, const Fatal* error);
  void notifyFlag1Changed(bool success, bool on, const Fatal* error);
  void notifyMatched();
  void notifyMatchTerminated();
  void notifyFlag2Set();
  void notifyFlag2Cleared();
  void notifyPendingDone();
  // The error is kept and reported, then every observer hears of it.
  virtual void terminate(const Fatal& error);
  const Fatal& getLastError() const { return mLastError; }
  // The local user's unique id, from the service context of this session's
  // user and service.
  void fetchOwnUniqueId();
  const KxNetUniqueId& getOwnUniqueId() const { return mOwnUniqueId; }
  void setUser(u32 userIndex, u32 service) {
    mUserIndex = userIndex;
    mService = service;
  }

  // Taken once per thread: a thread that holds it already (a delivery
  // inside the update sending again) goes on without locking anew, so every
  // thread takes the session's lock before any route's.
  class Lock {
   public:
    explicit Lock(const Session* s) : mp(s) {
      const std::thread::id self = std::this_thread::get_id();
      if (mp->mLockOwner.load(std::memory_order_acquire) == self) {
        mp = nullptr;
        return;
      }
      nativeMutexLock(&mp->mLock);
      mp->mLockOwner.store(self, std::memory_order_release);
    }
    ~Lock() {
      if (!mp) return;
      mp->mLockOwner.store(std::thread::id(), std::memory_order_release);
      nativeMutexUnlock(&mp->mLock);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    const Session* mp;
  };
  // A system message to a destination, reliably on protocol slot 0 with
  // callback index 3; the own member gets it through the callback queue.
  virtual void sendSystemMessage(s32 destination, cRemoteCall* message);
  // Callback index 3: one system message from a member, to the tag checker.
  virtual void receiveSystemMessage(s32 member, const void* data, u32 length);
  // Draws the packets' pad words and the protocols' drop choices; the
  // network update's thread only.
  KxRandom& getRandom() { return mRandom; }
  SessionDatabase* getDatabase() const { return mpDatabase; }
  BlockPool* getBlockPool() const { return mpBlockPool; }
  u32 getUserIndex() const { return mUserIndex; }
  u32 getService() const { return mService; }

 private:
  void keepError(const Fatal* error);

  BlockPool* mpBlockPool = nullptr;
  SessionDatabase* mpDatabase = nullptr;
  Transport* mpTransport = nullptr;
  Connect* mpConnect = nullptr;
  Match* mpMatch = nullptr;
  SessionObserver* mpObserver[OBSERVER_MAX] = {};
  Fatal mLastError;
  KxNetUniqueId mOwnUniqueId;
  mutable NativeMutex mLock;
  mutable std::atomic<std::thread::id> mLockOwner{};
  bool mTerminated = false;
  u32 mAttr = 2;
  u32 mUserIndex = 0;
  u32 mService = 0;
  SessionDriver mDriver;
  Callback mCallback;
  TagChecker mTagChecker;
  MemberCallback mSystemReceiver{this, &Session::receiveSystemMessage};
  KxRandom mRandom;
};

}  // namespace nNetwork
