#pragma once
// The voice side of the first session: the local talker and the four member
// slots in the voice chat. Members arrive through the session's callback
// entry 4 and leave when their slot changes hands or the session ends; a
// member in the voice chat carries the Voice bit in the session database.
// No platform voice functions exist here, so adding a member records only
// its id and that bit.
//
// Threads: member events come from the session's network threads under the
// session's lock. Every operation takes the session's lock (when there is a
// session) before this object's own, keeping one lock order.
#include "engine/core/KxObject.h"
#include "engine/core/NativeThread.h"
#include "engine/network/nNetworkMemberCallback.h"
#include "engine/network/nNetworkTalker.h"

namespace nNetwork {

class Session;

class VoiceChat : public KxObject {
  KX_DECLARE_DTI(VoiceChat)
 public:
  static constexpr u32 MEMBER_MAX = 4;
  static constexpr u32 CALLBACK_INDEX = 4;

  VoiceChat();
  ~VoiceChat() override;
  VoiceChat(const VoiceChat&) = delete;
  VoiceChat& operator=(const VoiceChat&) = delete;
  void registerProperties(KxPropertyList* list) override;

  // Opens only while the network system has a first session; a later call
  // can still open it.
  virtual void open();
  virtual void close();
  // Takes out every member whose slot changed hands, or all of them once
  // the session database is out of a session; then the talker's tick.
  virtual void update();
  void removeMember(s32 slot);
  void addMember(s32 slot);
  bool isOpen() const;

  bool isAutoAdd() const { return mAutoAdd; }
  void setAutoAdd(bool on) { mAutoAdd = on; }
  // Member events name a route (translated to its member slot) instead of
  // the slot; taken by the next open.
  void setRouteEvents(bool on) { mRoute = on; }
  void setHonourRestrict(bool on) { mHonourRestrict = on; }
  // The member id a slot holds while in the voice chat, 0 for none.
  u32 getVoiceMemberId(s32 slot) const;
  Talker& getTalker() { return mTalker; }

 private:
  void onMemberEvent(s32 reference, const void* bytes, u32 size);
  static Session* firstSession();

  mutable NativeMutex mLock;
  bool mInit = false;
  bool mRoute = false;
  bool mAutoAdd = true;
  bool mHonourRestrict = true;
  u32 mVoiceMemberId[MEMBER_MAX] = {};
  Talker mTalker;
  MemberCallback mMemberCallback{this, &VoiceChat::onMemberEvent};
};

}  // namespace nNetwork
