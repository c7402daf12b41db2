#pragma once
// The bridge between a session and its driver, the object that performs the
// service's session operations (create, search, join, leave). The driver
// reports through the event operations here, which update the database, the
// connection manager and the match object and notify the session's
// observers; the other way the session driver updates the driver each
// frame, tells it whether this user may host, passes it the data of
// callback entry 1 and ends it when the session is ending. No driver is
// supplied by the engine: one is set from outside.
#include "engine/core/KxObject.h"
#include "engine/network/KxNetJob.h"
#include "engine/network/KxNetMemberInfo.h"
#include "engine/network/nNetworkMemberCallback.h"

namespace nNetwork {

class Session;
struct SearchResultList;

enum : s32 { KX_NET_JOB_DRIVER_END = 0x304 };

// What a driver offers; it owns a job queue.
class Driver : public KxNetObject, public KxNetJobHandler {
 public:
  Driver() : mQueue(this) {}
  ~Driver() override { mQueue.setHandler(nullptr); }
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;
  virtual void update() { mQueue.update(); }
  virtual void setCanHost(bool on) = 0;
  virtual void cancelConnect(s32 requestId) = 0;
  virtual void receive(s32 id, const void* bytes, u32 size) = 0;
  KxNetJobQueue* getQueue() { return &mQueue; }

 protected:
  KxNetJobQueue mQueue;
};

class SessionDriver : public KxObject {
  KX_DECLARE_DTI(SessionDriver)
 public:
  using Fatal = KxNetObject::Fatal;
  enum State : s32 {
    STATE_IDLE = 0,
    STATE_SETTLED = 1,
    STATE_IN_SESSION = 2,
    STATE_CREATING = 3,
    STATE_SEARCHING = 4,
    STATE_JOINING = 5,
    STATE_TERMINATED = 6,
    STATE_SETTING_FLAG_2 = 7,
    STATE_CLEARING_FLAG_2 = 8,
    STATE_SETTING_FLAG_1 = 9,
    STATE_CLEARING_FLAG_1 = 10,
    STATE_PENDING = 11,
  };

  SessionDriver() = default;
  ~SessionDriver() override;
  SessionDriver(const SessionDriver&) = delete;
  SessionDriver& operator=(const SessionDriver&) = delete;
  void registerProperties(KxPropertyList* list) override;

  void attach(Session* session);
  // Deletes the driver; back to idle.
  void detach();
  void update();

  // Owned from here on.
  void setDriver(Driver* driver);
  Driver* getDriver() const { return mpDriver; }
  s32 getState() const { return mState; }
  // The session operations that start a driver operation enter its state.
  void setState(s32 state) { mState = state; }
  bool isEnding() const { return mEnding; }
  bool isEndJob() const { return mEndJob; }
  u32 getEndJobSequence() const { return mEndJobSequence; }
  void setEndTime(u64 time) { mEndTime = time; }
  u64 getEndTime() const { return mEndTime; }
  void setCanHost(bool on) { mCanHost = on; }

  // ---- the driver's events ----
  void clearEnding() { mEnding = false; }
  void onTerminated(const Fatal& error);
  void onMemberJoined(s32 index, const KxNetMemberInfo& info);
  void onMemberLeft(s32 index, const KxNetMemberInfo& info);
  void onHostChanged(s32 index);
  void setFlag1(bool on);
  void onSearchResults(const SearchResultList& results);
  void setResultAttachment(u32 index, const void* data);
  void setResultPointer(u32 index, void* pointer);
  s32 requestConnect(const KxNetUniqueId& peer, const void* connectInfo);
  void send(s32 target, const void* bytes, u32 size);
  void dropRoute(s32 route);
  void onCreated(const void* sessionRecord, s32 slot, const KxNetMemberInfo& self);
  void onCreateFailed(const Fatal& error);
  void onSearchDone();
  void onSearchFailed(const Fatal& error);
  void onJoined(const void* sessionRecord, s32 slot, const KxNetMemberInfo& self);
  void onJoinFailed(const Fatal& error);
  void clearEndJob() { mEndJob = false; }
  void onFlag1Set(bool on);
  void onFlag1Failed(const Fatal& error);
  void onPendingDone();
  void onFlag2Set();
  void onFlag2Cleared();

 private:
  void move(s32 from, s32 to) {
    if (mState == from) mState = to;
  }
  void receive(s32 id, const void* bytes, u32 size);
  void tellCanHost();

  s32 mState = STATE_IDLE;
  bool mEnding = false;
  bool mEndJob = false;
  bool mCanHost = true;
  bool mToldCanHost = true;
  Session* mpSession = nullptr;
  Driver* mpDriver = nullptr;
  u32 mEndJobSequence = 0;
  s32 mConnectCounter = 0;
  u64 mEndTime = 0;
  MemberCallback mReceiver{this, &SessionDriver::receive};
};

}  // namespace nNetwork
