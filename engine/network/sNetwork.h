#pragma once
// The peer-to-peer networking system: the network core, four session slots
// and their transports.
// Not yet: the core, sessions and protocols; a transport change is only
// recorded per session slot, and the contexts are not updated here.
//
// The four per-user contexts report their state changes here. Lock order:
// a service context's lock, then this system's; nothing here waits for
// another thread while holding it.
//
// It owns the one block pool that every network queue borrows from, and the
// digest key of datagrams, the "NetworkKey" setting.
#include <atomic>
#include <vector>

#include "engine/core/NativeThread.h"
#include "engine/framework/cSystem.h"
#include "engine/network/KxNetObject.h"
#include "engine/network/nNetworkContext.h"
#include "engine/network/nNetworkBlockPool.h"
#include "engine/network/nNetworkPacket.h"

class sNetwork : public cSystem {
  KX_DECLARE_DTI(sNetwork)
 public:
  using Fatal = KxNetObject::Fatal;
  static constexpr u32 SESSION_MAX = 4;
  static constexpr u32 USER_MAX = 4;

  // One state change as a context reported it.
  struct ServiceEventRecord {
    u32 userIndex = 0;
    s32 kind = 0;
    bool hasRecord = false;
    Fatal record;
  };

  struct Setup {
    u32 mode = 1;
    u32 flags = 0;
    const char* name = "";
    const char* name2 = "";  // both names are "tessarine" in the game
  };

  sNetwork();
  explicit sNetwork(const Setup& setup);
  ~sNetwork() override;
  void registerProperties(KxPropertyList* list) override;

  static sNetwork* get() { return spInstance.load(std::memory_order_acquire); }

  // Applies to every session slot.
  void setTransport(u32 kind, u32 id);
  u32 getTransportKind(u32 slot) const { return slot < SESSION_MAX ? mTransport[slot].kind : 0; }
  // The id that every session slot shares.
  u32 getCommonId() const { return mTransport[0].id; }
  const Setup& getSetup() const { return mSetup; }

  // 255 blocks from the NETWORK category; not set up when that memory is short.
  nNetwork::BlockPool* getBlockPool() { return &mBlockPool; }

  // The key text: at most 64 characters, the rest of the 64 bytes zero.
  const char* getNetworkKey() const;
  bool setNetworkKey(const char* text);
  void setNetworkKeyForProperty(const char* text) { setNetworkKey(text); }
  nNetwork::PacketKey getPacketKey() const;

  // ---- the contexts ----
  nNetwork::Context* getContext(u32 index) { return index < USER_MAX ? &mContext[index] : nullptr; }
  // A context is active when its state is neither idle nor service-ready.
  // The service context of the first active context, else of context 0.
  KxNetServiceContext* getServiceContext() const;
  KxNetUniqueIdList* getFriendList() const;
  // The first context not idle with that user index and service code (0
  // matches any code).
  KxNetServiceContext* findServiceContext(u32 userIndex, s32 service) const;
  // Of the first active context, else of context 0.
  u32 getActiveUserIndex() const;
  bool isSignedIn() const;

  // A context's state change; the record, when given, is the error that came
  // with it.
  void notifyServiceEvent(u32 userIndex, s32 kind, const Fatal* record);
  // A context's or session's error report.
  void reportFatal(const Fatal* record);
  // Where a subclass reports network events; nothing here.
  virtual void onEvent(u32 userIndex, s32 kind, const Fatal* record) {
    (void)userIndex;
    (void)kind;
    (void)record;
  }
  virtual void onFatal(const Fatal* record) { (void)record; }
  // What was reported, in order.
  std::vector<ServiceEventRecord> getServiceEvents() const;
  std::vector<Fatal> getFatalReports() const;
  void clearReports();

  // The "LogLevel" property: the library's log level.
  s32 getLogLevel() const { return KxNetLog::getLevel(); }
  void setLogLevel(s32 level) { KxNetLog::setLevel(level); }

 private:
  struct Transport {
    u32 kind = 0;
    u32 id = 0;
  };
  const nNetwork::Context* firstActive() const;

  Setup mSetup;
  nNetwork::Context mContext[USER_MAX];
  std::vector<ServiceEventRecord> mServiceEvents;
  std::vector<Fatal> mFatalReports;
  Transport mTransport[SESSION_MAX];
  nNetwork::BlockPool mBlockPool;
  mutable NativeMutex mKeyMutex;
  nNetwork::PacketKey mKey;

  static std::atomic<sNetwork*> spInstance;
};
