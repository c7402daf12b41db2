#pragma once
// The sign-in state of one local user: the network system holds four of
// these, one per user index. "Bootup" creates the service context of the
// context's service code and signs the user in to the requested level;
// level, friend-list and invite reports of the service context follow;
// "Shutdown" signs out. Every state change is reported to the network
// system. Runs on the game thread; only the service context locks itself.
#include "engine/core/KxObject.h"
#include "engine/network/KxNetServiceContext.h"

namespace nNetwork {

// An invite as the service reports it. Our own record: no peer's bytes reach
// it; it is copied whole.
struct InviteRecord {
  s32 mValue = 0;
  u8 mNativeId[64] = {};
  char mPeerId[37] = {};
  u8 mRest[351] = {};
};
static_assert(sizeof(InviteRecord) == 456);

class Context : public KxObject {
  KX_DECLARE_DTI(Context)
 public:
  using Fatal = KxNetObject::Fatal;

  enum State : s32 {
    STATE_IDLE = 0,
    STATE_SIGNING_IN = 1,
    STATE_READY = 2,  // the service is there, level 0
    STATE_LEVEL_1 = 3,
    STATE_LEVEL_2 = 4,
    STATE_SHUTTING_DOWN = 5,
    STATE_FAILED = 6,
  };
  enum InviteState : s32 { INVITE_NONE = 0, INVITE_ARRIVING = 1, INVITE_RECEIVED = 2, INVITE_FAILED = 3 };

  Context();
  ~Context() override;
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  void registerProperties(KxPropertyList* list) override;

  // The two events of the properties.
  void bootup();
  void shutdown();
  // Once a frame, from the network system.
  void update();
  void reset();
  void setState(s32 state, const Fatal* error = nullptr);

  s32 getState() const { return mState; }
  s32 getService() const { return mService; }
  void setService(s32 service) { mService = service; }
  s32 getOption() const { return mOption; }
  void setOption(s32 option) { mOption = option; }
  u32 getUserIndex() const { return mUserIndex; }
  void setUserIndex(u32 index) { mUserIndex = index; }
  s32 getReqLevel() const { return mReqLevel; }
  void setReqLevel(s32 level) { mReqLevel = level; }
  const Fatal& getServiceError() const { return mServiceError; }
  KxNetServiceContext* getServiceContext() const { return mpContext; }
  KxNetUniqueIdList* getFriendList() const { return mpFriendList; }
  bool isFriendListChange() const { return mIsFriendListChange; }
  bool isSignInChange() const { return mIsSignInChange; }
  s32 getInviteState() const { return mInviteState; }
  const InviteRecord& getInvite() const { return mInvite; }
  const Fatal& getInviteError() const { return mInviteError; }
  u32 getOpenSequence() const { return mOpenSequence; }
  u32 getCloseSequence() const { return mCloseSequence; }
  bool isOpened() const { return mIsOpened; }
  bool isOpenRequested() const { return mIsOpenRequested; }

 private:
  // The service context's reports, passed on to the context.
  class ServiceEvent : public KxNetServiceEvent {
   public:
    explicit ServiceEvent(Context* owner) : mpOwner(owner) {}
    void onLevel(s32 level, const Fatal* error) override;
    void onFriendList(KxNetUniqueIdList* list) override;
    void onInviteArriving() override;
    void onInvite(const InviteRecord* record) override;
    void onInviteFailed(const Fatal* error) override;
    void onOpened(u32 sequence, s32 level) override;
    void onOpenFailed(u32 sequence, const Fatal* error) override;
    void onClosed(u32 sequence) override;

   private:
    Context* mpOwner;
  };
  friend class ServiceEvent;

  void applyLevel(s32 level);
  void clearInvite();
  void closeService();

  s32 mState = STATE_IDLE;
  KxNetServiceContext* mpContext = nullptr;
  KxNetUniqueIdList* mpFriendList = nullptr;
  Fatal mServiceError;
  s32 mService = 0;
  s32 mOption = 0;
  u32 mUserIndex = 0;
  s32 mReqLevel = 2;
  u32 mOpenSequence = 0;
  u32 mCloseSequence = 0;
  bool mIsOpened = false;
  bool mIsOpenRequested = false;
  bool mIsFriendListChange = false;
  bool mIsSignInChange = false;
  s32 mInviteState = INVITE_NONE;
  InviteRecord mInvite;
  Fatal mInviteError;
  ServiceEvent mEvents;
};

}  // namespace nNetwork
