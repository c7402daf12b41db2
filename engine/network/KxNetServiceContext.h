#pragma once
// A service context signs the local user of one network context in to one
// network service, reports the service level, the friend list and invites,
// and gives the local user's unique id. Four services exist, by code: 8 and
// 12 reach the platform's sign-in service through the native layer (whose
// functions are empty here, so 8 is unavailable from its creation and 12
// signs in doing nothing), 14 needs no platform support, and 26 is the
// peer-to-peer bridge.
//
// Opening and closing are jobs of the context's own queue; their outcome
// reaches the owning network context through its service-event interface.
//
// Locks: every operation on the queue, the listeners, the sink or the id
// takes this object's recursive lock, and notifications are sent while it is
// held. A notification may reach the network system (which takes its own
// lock) and come back here on the same thread (a shutdown from inside a level
// report); the one order is: service context, then network system. Nothing
// here waits for another thread while holding the lock.
#include "engine/core/KxTime.h"
#include "engine/network/KxNetJob.h"
#include "engine/network/KxNetNativeLayer.h"
#include "engine/network/KxNetUniqueId.h"

class KxNetRanking;

namespace nNetwork {
struct InviteRecord;
}

// Job ids of a service context.
enum : s32 {
  KX_NET_JOB_SERVICE_OPEN = 0x101,
  KX_NET_JOB_SERVICE_CLOSE = 0x102,
};

// Service codes.
enum : s32 {
  KX_NET_SERVICE_PLATFORM = 8,
  KX_NET_SERVICE_NAMED = 12,
  KX_NET_SERVICE_LOCAL = 14,
  KX_NET_SERVICE_PEER_TO_PEER = 26,
};

// What the owning network context hears. Records are only valid during the
// call.
class KxNetServiceEvent {
 public:
  using Fatal = KxNetObject::Fatal;
  virtual ~KxNetServiceEvent() = default;
  virtual void onDetach() {}
  virtual void onLevel(s32 level, const Fatal* error) = 0;
  virtual void onFriendList(KxNetUniqueIdList* list) = 0;
  virtual void onInviteArriving() = 0;
  virtual void onInvite(const nNetwork::InviteRecord* record) = 0;
  virtual void onInviteFailed(const Fatal* error) = 0;
  virtual void onOpened(u32 sequence, s32 level) = 0;
  virtual void onOpenFailed(u32 sequence, const Fatal* error) = 0;
  virtual void onClosed(u32 sequence) = 0;
};

class KxNetServiceContext : public KxNetObject, public KxNetJobHandler {
 public:
  static constexpr s32 LISTENER_MAX = 4;
  // The bound on draining the queue at destruction (an open waiting on the
  // platform would otherwise hold it for ever), and the pump's step.
  static constexpr u32 DRAIN_LIMIT_MS = 2000;
  static constexpr u32 DRAIN_STEP_MS = 17;

  explicit KxNetServiceContext(s32 userIndex);
  // Concrete services call shutdown() first in their own destructors.
  ~KxNetServiceContext() override;
  void registerProperties(KxPropertyList* list) override;

  virtual void update();
  virtual void getLocalUniqueId(KxNetUniqueId* out) = 0;
  virtual s32 getLevel() = 0;
  virtual s32 getOne() const { return 1; }
  virtual u8 getStatusA() const;
  virtual bool isReachable() const;
  virtual u32 getAddressCount() const;
  virtual void getAddress(u32 index, KxNetNativeLayer::Address* out) const;
  virtual s32 getValueA() const;
  virtual void getValue(u32 index, u64* out) const;
  virtual void setInterfaceIndex(s32 index);
  virtual s32 getInterfaceIndex() const;
  virtual s32 getServiceValue() const { return 0; }
  virtual KxNetUniqueIdList* getFriendList() { return &mFriendList; }
  virtual s32 getCurrentTime(KxTime* out) const;

  // Post the open (argument: the level asked for) and close jobs; out gets
  // the sequence, 0 when the queue is full.
  void open(u32* out, s32 level);
  void close(u32* out);

  void setEventSink(KxNetServiceEvent* sink);
  KxNetServiceEvent* getEventSink() const { return mpEventSink; }
  void addListener(KxNetObject* listener);
  void removeListener(KxNetObject* listener);
  KxNetObject* getListener(s32 slot) const { return slot >= 0 && slot < LISTENER_MAX ? mpListeners[slot] : nullptr; }

  s32 getUserIndex() const { return mUserIndex; }
  s32 getService() const { return mService; }
  bool isOpened() const { return mIsOpened; }
  bool isClosing() const { return mIsClosing; }
  KxNetJobQueue* getQueue() { return &mQueue; }
  const KxNetUniqueId& getUniqueId() const { return mUniqueId; }

  // ---- the job handler ----
  bool canStart(KxNetJob* job) override;
  s32 start(KxNetJob* job) override;
  s32 updateJob(KxNetJob* job) override;
  void onJobFinish(KxNetJob* job) override;
  void onJobError(KxNetJob* job) override;

 protected:
  KxNetServiceContext(s32 userIndex, s32 service);

  // 1 finished, 0 not yet, -1 failed.
  virtual s32 doOpen(KxNetJob* job) = 0;
  virtual s32 doClose(KxNetJob* job) = 0;

  // The part of update every service starts with.
  void updateBase();
  // Drains the queue (bounded), closes an opened service and detaches.
  void shutdown();

  // Each under the lock and only with a sink.
  void notifyLevel(s32 level, const Fatal* record);
  void notifyFriendList();
  void notifyInviteArriving();
  void notifyInvite(const nNetwork::InviteRecord* record);
  void notifyInviteFailed(const Fatal* record);
  void notifyOpened(KxNetJob* job, s32 level);
  void notifyOpenFailed(KxNetJob* job, const Fatal* record);
  void notifyClosed(KxNetJob* job);

  void setUniqueIdText(u8 kind, const char* text);
  void setUniqueIdBytes(u8 kind, const void* bytes, u32 length);

  KxNetUniqueIdList mFriendList;
  KxNetUniqueId mUniqueId;

 private:
  void pump();

  KxNetJobQueue mQueue;
  bool mIsClosing = false;
  KxNetObject* mpListeners[LISTENER_MAX] = {};
  KxNetServiceEvent* mpEventSink = nullptr;
  s32 mUserIndex;
  bool mIsOpened = false;
  bool mIsShutDown = false;
  s32 mService;
};

// Service 8: the platform's sign-in service. Unavailable while the native
// layer says so (always, here).
class KxNetServiceContext8 final : public KxNetServiceContext {
 public:
  explicit KxNetServiceContext8(s32 userIndex);
  ~KxNetServiceContext8() override;
  void registerProperties(KxPropertyList* list) override;

  void update() override;
  void getLocalUniqueId(KxNetUniqueId* out) override;
  s32 getLevel() override;
  bool isStartSucceed() const { return mIsStartSucceed; }
  s32 getCurrentLevel() const { return mLevel; }

 protected:
  s32 doOpen(KxNetJob* job) override;
  s32 doClose(KxNetJob* job) override;

 private:
  void fillFriendList();

  bool mIsStartSucceed = false;
  s32 mValue = 0;
  s32 mLevel = 0;
};

// Service 12: a named service that signs in doing nothing.
class KxNetServiceContext12 final : public KxNetServiceContext {
 public:
  explicit KxNetServiceContext12(s32 userIndex);
  ~KxNetServiceContext12() override;
  void registerProperties(KxPropertyList* list) override;

  void getLocalUniqueId(KxNetUniqueId* out) override;
  s32 getLevel() override { return 2; }

 protected:
  s32 doOpen(KxNetJob* job) override;
  s32 doClose(KxNetJob* job) override;

 private:
  s32 mValue = 0;
};

// Service 14: the local service, open at the level it is asked for while the
// network stays reachable.
class KxNetServiceContext14 final : public KxNetServiceContext {
 public:
  explicit KxNetServiceContext14(s32 userIndex);
  ~KxNetServiceContext14() override;
  void registerProperties(KxPropertyList* list) override;

  void update() override;
  void getLocalUniqueId(KxNetUniqueId* out) override;
  s32 getLevel() override { return mLevel; }
  bool isStartSucceed() const { return mIsStartSucceed; }

 protected:
  s32 doOpen(KxNetJob* job) override;
  s32 doClose(KxNetJob* job) override;

 private:
  bool mIsStartSucceed = false;
  s32 mValue = 0;
  s32 mLevel = 1;
};

// Service 26: the peer-to-peer bridge.
class KxNetServiceContext26 final : public KxNetServiceContext {
 public:
  explicit KxNetServiceContext26(s32 userIndex);
  ~KxNetServiceContext26() override;
  void registerProperties(KxPropertyList* list) override;

  void getLocalUniqueId(KxNetUniqueId* out) override;
  s32 getLevel() override { return 2; }
  bool hasStartedBridge() const { return mStartedBridge; }

 protected:
  s32 doOpen(KxNetJob* job) override;
  s32 doClose(KxNetJob* job) override;

 private:
  s32 mValue = 0;
  // Whether this context's open started the bridge, so that its close stops
  // only its own start.
  bool mStartedBridge = false;
};

// 8, 12, 14 and 26 give their service context; any other code none.
KxNetServiceContext* createServiceContext(s32 userIndex, s32 service);
// The ranking back end of a service context, for the ranking service object.
KxNetRanking* createRankingBackEnd(KxNetServiceContext* owner);
