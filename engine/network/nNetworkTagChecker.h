#pragma once
// Lets the members of a session confirm to each other that a member has
// left: when member a goes, every other member is asked whether it knew a
// by the same id, and answers with the last tag it had from a. Records of
// departures live in one pool block taken when the session is set up.
// Every member index from a peer is checked before it names a bit or a mask.
#include "engine/network/cRemoteCall.h"

namespace nNetwork {

class Session;

class TagChecker : public KxObject {
  KX_DECLARE_DTI(TagChecker)
 public:
  static constexpr u32 MEMBER_MAX = 4;
  static constexpr s32 FILTER_ALL = 128;
  static constexpr u32 UNKNOWN_TAG = 0xffffffffu;

  struct Record {
    s32 index;
    u32 id;
    u32 tag;
    s32 highestTag;
    u32 asked;
    u32 answered;
  };
  // One pool block holds this many.
  static constexpr u32 RING_RECORDS = 1024 / sizeof(Record);

  class RpcSyncReq : public cRemoteCall {
    KX_DECLARE_DTI(RpcSyncReq)
   public:
    bool write(KxStream* stream) override;
    bool read(KxStream* stream) override;
    s32 mIndex = 0;
    u32 mId = 0;
    u32 mTag = 0;
  };
  class RpcSyncAns : public RpcSyncReq {
    KX_DECLARE_DTI(RpcSyncAns)
  };

  TagChecker() = default;
  ~TagChecker() override;
  TagChecker(const TagChecker&) = delete;
  TagChecker& operator=(const TagChecker&) = delete;
  // Takes the record ring from the session's pool when it has none yet.
  void setOwner(Session* session);
  void receive(s32 sender, cRemoteCall* message);
  // Member a is leaving; called before the database forgets it.
  void sync(s32 a);
  void onSyncReq(s32 sender, s32 index, u32 id, u32 tag);
  void onSyncAns(s32 sender, s32 index, u32 id, u32 tag);
  // Gives the ring back to the pool.
  void release();

  u32 getCapacity() const { return mCapacity; }
  // The newest record for an id, or null.
  const Record* findRecord(u32 id) const;
  const Record* getRecord(u32 slot) const { return slot < mCapacity ? &mpRing[slot] : nullptr; }
  u32 getAskMask(u32 member) const { return member < MEMBER_MAX ? mAskMask[member] : 0; }
  void setSendFilter(s32 filter) { mSendFilter = filter; }

 private:
  Record* findRecordMutable(u32 id) const;
  void send(s32 member, RpcSyncReq& message);

  bool mRingAllocated = false;
  s32 mSendFilter = FILTER_ALL;
  u32 mWriteIndex = 0;
  Session* mpOwner = nullptr;
  Record* mpRing = nullptr;
  u32 mCapacity = 0;
  u32 mFilled = 0;
  u32 mAskMask[MEMBER_MAX] = {};
};

}  // namespace nNetwork
