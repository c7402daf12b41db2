#pragma once
// The peer-to-peer networking system: it owns the network core, four
// per-user contexts, up to four sessions, and on request one ranking
// service, one voice chat and one achievement object; it updates them once a
// frame in a fixed order. The game opens no session: the stack is made,
// configured for service 8 on every context, updated and otherwise idle.
//
// It owns the one block pool that the sessions' queues borrow from (its
// memory only while a session exists), and the digest key of datagrams, the
// "NetworkKey" setting.
//
// Threads: everything runs on the game thread except setService, which runs
// under the system lock. Lock order: a service context's lock, then this
// system's. setService resets the contexts before it takes the lock, so that
// it never holds this lock while a service context takes its own.
#include <atomic>
#include <deque>
#include <vector>

#include "engine/core/NativeThread.h"
#include "engine/framework/cSystem.h"
#include "engine/network/KxNetCore.h"
#include "engine/network/KxNetObject.h"
#include "engine/network/nNetworkBlockPool.h"
#include "engine/network/nNetworkContext.h"
#include "engine/network/nNetworkMemberCallback.h"
#include "engine/network/nNetworkPacket.h"

namespace nNetwork {
class Session;
class SessionDatabase;
class VoiceChat;
namespace nRanking {
class Object;
}
namespace nAchievement {
class Object;
}
}  // namespace nNetwork

class sNetwork : public cSystem {
  KX_DECLARE_DTI(sNetwork)
 public:
  using Fatal = KxNetObject::Fatal;
  static constexpr u32 SESSION_MAX = 4;
  static constexpr u32 USER_MAX = 4;
  static constexpr u32 CALLBACK_MAX = 16;
  static constexpr u32 POOL_SIZE = 0x40000;
  static constexpr u32 UNRESPONSIVE_LIMIT_MS = 20000;
  // The kind of onEvent when the core turns fatal.
  static constexpr s32 EVENT_CORE_FATAL = 7;
  static constexpr u32 SERVICE_EVENT_MAX = 256;

  // One state change as a context reported it.
  struct ServiceEventRecord {
    u32 userIndex = 0;
    s32 kind = 0;
    bool hasRecord = false;
    Fatal record;
  };

  // A core without a setup record.
  sNetwork();
  // The record is read during construction only.
  explicit sNetwork(const KxNetCore::Setup* setup);
  ~sNetwork() override;
  void registerProperties(KxPropertyList* list) override;

  static sNetwork* get() { return spInstance.load(std::memory_order_acquire); }

  void reset() override;
  void update() override;
  virtual void createSession();
  virtual void closeSessions();
  virtual void createRanking();
  virtual void deleteRanking();
  virtual void createAchievement();
  virtual void createVoiceChat();
  virtual void deleteVoiceChat();
  // Where a subclass reports network events; nothing here.
  virtual void onEvent(u32 userIndex, s32 kind, const Fatal* record) {
    (void)userIndex;
    (void)kind;
    (void)record;
  }
  virtual void onFatal(const Fatal* record) { (void)record; }

  // Fills empty session slots with instances of the class (which must be
  // nNetwork::Session or under it) until `count` were made.
  void createSessions(u32 count, const KxDTI* record);

  // Every context resets when busy and takes the pair.
  void setService(s32 service, s32 option);
  // The option of context 0 when all four share one pair, else 0.
  s32 getOption() const;

  // Registration 0-15; entered into session slot 0 when it exists.
  template <class T>
  void setCallback(u32 index, T* target, void (T::*function)(s32, const void*, u32)) {
    setCallback(index, nNetwork::MemberCallback(target, function));
  }
  void setCallback(u32 index, const nNetwork::MemberCallback& callback);
  void clearCallback(u32 index);
  const nNetwork::MemberCallback& getCallback(u32 index) const { return mCallback[index < CALLBACK_MAX ? index : 0]; }

  // ---- the queries ----
  KxNetCore* getCore() const { return mpCore; }
  nNetwork::Context* getContext(u32 index) { return index < USER_MAX ? &mContext[index] : nullptr; }
  nNetwork::Session* getSession(u32 slot) const { return slot < SESSION_MAX ? mpSession[slot] : nullptr; }
  // Of session slot 0; null without a session.
  nNetwork::SessionDatabase* getSessionDatabase() const;
  nNetwork::nRanking::Object* getRanking() const { return mpRanking; }
  nNetwork::VoiceChat* getVoiceChat() const { return mpVoiceChat; }
  nNetwork::nAchievement::Object* getAchievement() const { return mpAchievement; }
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
  const Fatal& getFatal() const { return mFatal; }
  u32 getUnresponsiveLimit() const { return mUnresponsiveLimit; }
  bool isMuteListChange() const { return mMuteListChange; }
  void setMuteListChange(bool on) { mMuteListChange = on; }

  // A context's or session's error report.
  void reportFatal(const Fatal* record);
  // A context's state change; the record, when given, is the error that came
  // with it. Not passed on without a core or while the core is fatal.
  void notifyServiceEvent(u32 userIndex, s32 kind, const Fatal* record);
  // The state changes passed on, in order (the latest 256).
  std::vector<ServiceEventRecord> getServiceEvents() const;
  void clearServiceEvents();

  // 255 blocks from the NETWORK category while a session exists.
  nNetwork::BlockPool* getBlockPool() { return &mBlockPool; }

  // The key text: at most 64 characters, the rest of the 64 bytes zero.
  const char* getNetworkKey() const;
  bool setNetworkKey(const char* text);
  void setNetworkKeyForProperty(const char* text) { setNetworkKey(text); }
  nNetwork::PacketKey getPacketKey() const;

  // The "LogLevel" property: the library's log level.
  s32 getLogLevel() const { return KxNetLog::getLevel(); }
  void setLogLevel(s32 level) { KxNetLog::setLevel(level); }

 private:
  const nNetwork::Context* firstActive() const;
  bool isQuitting() const;
  void enterCallback(u32 index);

  Fatal mFatal;
  KxNetCore* mpCore = nullptr;
  nNetwork::Context mContext[USER_MAX];
  nNetwork::Session* mpSession[SESSION_MAX] = {};
  nNetwork::nRanking::Object* mpRanking = nullptr;
  nNetwork::VoiceChat* mpVoiceChat = nullptr;
  nNetwork::nAchievement::Object* mpAchievement = nullptr;
  nNetwork::BlockPool mBlockPool;
  nNetwork::MemberCallback mCallback[CALLBACK_MAX];
  u32 mUnresponsiveLimit = UNRESPONSIVE_LIMIT_MS;
  bool mMuteListChange = false;
  std::deque<ServiceEventRecord> mServiceEvents;
  mutable NativeMutex mKeyMutex;
  nNetwork::PacketKey mKey;

  static std::atomic<sNetwork*> spInstance;
};
