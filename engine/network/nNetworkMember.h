#pragma once
// One member slot of a session: its session key, its message tag, the route
// it is reached by, its state bits and groups, its talking and newbie times,
// the unique id bytes its route key carried, and its member record.
#include <atomic>

#include "engine/core/KxObject.h"
#include "engine/network/KxNetMemberInfo.h"

namespace nNetwork {

class Member : public KxObject {
  KX_DECLARE_DTI(Member)
 public:
  enum : u16 {
    STATE_SELF = 1u << 0,
    STATE_ENTRY = 1u << 1,
    STATE_MATCH = 1u << 2,
    STATE_TERMINATE = 1u << 3,
    STATE_MUTE = 1u << 4,
    STATE_VOICE = 1u << 5,
    STATE_TALKING = 1u << 6,
    STATE_RESTRICT = 1u << 7,
  };
  static constexpr u64 TALKING_MS = 250;

  Member() = default;
  ~Member() override = default;
  Member(const Member&) = delete;
  Member& operator=(const Member&) = delete;
  void registerProperties(KxPropertyList* list) override;

  void reset();

  u32 getId() const { return mId; }
  void setId(u32 key) { mId = key; }
  // The own slot counts tagged sends; a remote slot keeps the tag of the last
  // whole message from that member.
  u32 getTag() const { return mTag.load(std::memory_order_acquire); }
  void setTag(u32 tag) { mTag.store(tag, std::memory_order_release); }
  u32 incrementTag() { return mTag.fetch_add(1, std::memory_order_acq_rel) + 1; }
  s32 getRouteIndex() const { return mRouteIndex; }
  void setRouteIndex(s32 index) { mRouteIndex = index; }

  // ---- the member record ----
  KxNetMemberInfo& getInfo() { return mInfo; }
  const KxNetMemberInfo& getInfo() const { return mInfo; }
  bool isValid() const { return mInfo.mFlag != 0; }
  bool isHost() const { return mInfo.mExtra[0] != 0; }
  void setHost(bool on) { mInfo.mExtra[0] = on ? 1 : 0; }
  bool isPrivate() const { return mInfo.mExtra[1] != 0; }
  const char* getName() const { return mInfo.mName; }
  // The name comes from the member record only.
  void setName(const char*) {}

  // ---- state bits ----
  u16 getState() const { return mState; }
  bool isSelf() const { return bit(STATE_SELF); }
  void setSelf(bool on) { setBit(STATE_SELF, on); }
  bool isEntry() const { return bit(STATE_ENTRY); }
  void setEntry(bool on) { setBit(STATE_ENTRY, on); }
  bool isMatch() const { return bit(STATE_MATCH); }
  void setMatch(bool on) { setBit(STATE_MATCH, on); }
  bool isTerminate() const { return bit(STATE_TERMINATE); }
  void setTerminate(bool on) { setBit(STATE_TERMINATE, on); }
  bool isMute() const { return bit(STATE_MUTE); }
  void setMute(bool on) { setBit(STATE_MUTE, on); }
  bool isVoice() const { return bit(STATE_VOICE); }
  void setVoice(bool on) { setBit(STATE_VOICE, on); }
  bool isRestrict() const { return bit(STATE_RESTRICT); }
  void setRestrict(bool on) { setBit(STATE_RESTRICT, on); }
  // Talking lasts 250 ms from the last setTalking(true).
  bool isTalking() const;
  void setTalking(bool on);
  // True only in the network frame in which the member joined: the clock
  // moves once a frame.
  bool isNewbie() const;
  // On: joined now; off: cleared.
  void setNewbie(bool on);
  s64 getNewbieTime() const { return mNewbieTime; }
  u16 getGroup() const { return mGroup; }
  void setGroup(u16 group) { mGroup = group; }

  u8* getUniqueIdBytes() { return mUniqueIdBytes; }
  const u8* getUniqueIdBytes() const { return mUniqueIdBytes; }

 private:
  bool bit(u16 b) const { return (mState & b) != 0; }
  void setBit(u16 b, bool on) { mState = on ? u16(mState | b) : u16(mState & ~b); }

  u32 mId = 0;
  std::atomic<u32> mTag{0};
  s32 mRouteIndex = -1;
  u16 mState = 0;
  u16 mGroup = 0;
  u64 mTalkingUntil = 0;
  s64 mNewbieTime = -1;
  u8 mUniqueIdBytes[KxNetUniqueId::DATA_SIZE] = {};
  KxNetMemberInfo mInfo;
};

}  // namespace nNetwork
