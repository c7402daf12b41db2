#pragma once
// A session's peer-to-peer state: four member slots, four routes, the
// session state bits, this peer's session key and unique id, the host and
// own member indices, the refused keys, the broadcast meters, the back end's
// session record with the member counts kept in it, the search results with
// their attachments, and the ids of departures no peer confirmed.
#include "engine/core/KxObject.h"
#include "engine/network/KxNetMemberInfo.h"
#include "engine/network/nNetworkMember.h"
#include "engine/network/nNetworkRoute.h"
#include "engine/network/nNetworkSearchView.h"

namespace nNetwork {

class SessionDatabase : public KxObject {
  KX_DECLARE_DTI(SessionDatabase)
 public:
  static constexpr u32 MEMBER_MAX = 4;
  static constexpr u32 ROUTE_MAX = 4;
  static constexpr u32 REFUSED_KEY_MAX = 128;
  static constexpr u32 SESSION_RECORD_SIZE = 456;
  // Where the back end's session record keeps its member counts.
  static constexpr u32 RECORD_MEMBER_COUNT = 340;
  static constexpr u32 RECORD_PRIVATE_COUNT = 348;
  static constexpr u32 RECORD_PUBLIC_COUNT = 356;
  static constexpr u32 ATTACHMENT_SIZE = 260;

  enum : u32 {
    STATE_JOINED = 1u << 0,
    STATE_FLAG_1 = 1u << 1,
    STATE_FLAG_2 = 1u << 2,
    STATE_MATCHED = 1u << 3,
    STATE_TERMINATED = 1u << 4,
  };

  SessionDatabase();
  void registerProperties(KxPropertyList* list) override;

  // ---- what the session driver calls ----
  void setSearchResults(const SearchResultList& results);
  // Null data clears the attachment; the index is a result's, 0-31.
  void setResultAttachment(u32 index, const void* data);
  void setResultPointer(u32 index, void* pointer);
  const u8* getResultAttachment(u32 index) const;
  void* getResultPointer(u32 index) const { return index < SEARCH_RESULT_MAX ? mResultPointer[index] : nullptr; }
  // The back end's session record, 456 bytes; the counts start at 0.
  void setSessionInfo(const void* record);
  const u8* getSessionRecord() const { return mSessionRecord; }
  void joinSelf(s32 slot, const KxNetMemberInfo& info);
  // Only for a route to that unique id that belongs to no member yet, and a
  // free slot.
  void joinRemote(s32 slot, const KxNetMemberInfo& info);
  void leave(s32 slot, const KxNetMemberInfo* info);
  void setHost(s32 slot);
  void resetSession();
  // Every member and the session go; the routes stay for their owner to close.
  void reset() { resetSession(); }

  // The three counts of the session record.
  u32 getMemberCount() const { return recordWord(RECORD_MEMBER_COUNT); }
  u32 getPrivateCount() const { return recordWord(RECORD_PRIVATE_COUNT); }
  u32 getPublicCount() const { return recordWord(RECORD_PUBLIC_COUNT); }
  // For tests that stand in for joins: the count alone.
  void setMemberCount(u32 count) { setRecordWord(RECORD_MEMBER_COUNT, count < MEMBER_MAX ? count : MEMBER_MAX); }

  // Null outside 0-3.
  Route* getRoute(s32 index) { return index >= 0 && u32(index) < ROUTE_MAX ? &mRoute[index] : nullptr; }
  const Route* getRoute(s32 index) const { return index >= 0 && u32(index) < ROUTE_MAX ? &mRoute[index] : nullptr; }
  Member* getMember(s32 index) { return index >= 0 && u32(index) < MEMBER_MAX ? &mMember[index] : nullptr; }
  const Member* getMember(s32 index) const {
    return index >= 0 && u32(index) < MEMBER_MAX ? &mMember[index] : nullptr;
  }
  // The member a route belongs to, or null.
  Member* getRouteMember(s32 route);
  // The route of a member slot, or -1.
  s32 getMemberRoute(s32 member) const;

  // Routes in use, by the peer's session key (a key of 0, "none yet", names
  // no route), by the peer's unique id (bytes as a section carries them,
  // trailing zeros cut) and by the back end's peer id; -1 when none.
  s32 findRouteByKey(u32 key) const;
  s32 findRouteById(const u8* id, u32 length) const;
  s32 findRouteById(const KxNetUniqueId& id) const;
  s32 findRouteByPeer(s32 peerId) const;

  u32 getSelfKey() const { return mSelfKey; }
  void setSelfKey(u32 key) { mSelfKey = key; }
  const u8* getOwnId() const { return mOwnId; }
  void setOwnId(const void* id, u32 length);
  s32 getOwnIndex() const { return mOwnIndex; }
  void setOwnIndex(s32 index) { mOwnIndex = index; }
  s32 getHostIndex() const { return mHostIndex; }
  u32 getState() const { return mState; }
  void setState(u32 bits) { mState = bits; }
  bool isJoined() const { return (mState & STATE_JOINED) != 0; }
  void setStateBit(u32 bit, bool on) { mState = on ? (mState | bit) : (mState & ~bit); }

  bool isRefusedKey(u32 key) const;
  // A peer's route key message on a route. A route keeps the first key it
  // took: later ones are ignored (false, nothing changes), so one peer
  // cannot take over another's key. Otherwise taken with the id bytes when
  // no route holds the key yet and it is not refused; else the route gets
  // the error 0x80030033. Key 0 means "no key yet" and is refused too.
  bool takeRouteKey(s32 route, u32 key, const u8* id);
  // Nothing when the list is full.
  void addRefusedKey(u32 key);
  RateMeter& getBroadcastSendMeter() { return mBroadcastSend; }
  RateMeter& getBroadcastRecvMeter() { return mBroadcastRecv; }

  bool isMemberValid(s32 index) const { return getMember(index) && mMember[index].isValid(); }
  // For tests that stand in for joins: the record's valid flag alone.
  void setMemberValid(s32 index, bool valid);
  // Ids of departed members that no peer could confirm; the oldest is
  // overwritten once the ring is full.
  static constexpr u32 UNCONFIRMED_MAX = 128;
  void addUnconfirmedId(u32 id);
  u32 getUnconfirmedId(u32 slot) const { return mUnconfirmed[slot % UNCONFIRMED_MAX]; }
  u32 getUnconfirmedIndex() const { return mUnconfirmedIndex; }

  // The session this peer offers or joined, and what a search found; listed
  // through their views.
  SessionInfo& getSessionInfo() { return mSessionInfo; }
  SearchResultList& getSearchResults() { return mSearchResults; }
  SearchResultListPtr& getSearchResultView() { return mSearchResultView; }

 private:
  u32 recordWord(u32 offset) const;
  void setRecordWord(u32 offset, u32 value);
  void count(const Member& m, s32 step);

  Member mMember[MEMBER_MAX];
  Route mRoute[ROUTE_MAX];
  s32 mHostIndex = -1;
  s32 mOwnIndex = -1;
  u32 mState = 0;
  u32 mSelfKey = 0;
  u8 mOwnId[KxNetUniqueId::DATA_SIZE] = {};
  u32 mRefusedKey[REFUSED_KEY_MAX] = {};
  u32 mRefusedCount = 0;
  RateMeter mBroadcastSend;
  RateMeter mBroadcastRecv;
  u32 mUnconfirmed[UNCONFIRMED_MAX] = {};
  u32 mUnconfirmedIndex = 0;
  u8 mSessionRecord[SESSION_RECORD_SIZE] = {};
  SessionInfo mSessionInfo;
  SearchResultList mSearchResults;
  u8 mAttachment[SEARCH_RESULT_MAX][ATTACHMENT_SIZE] = {};
  void* mResultPointer[SEARCH_RESULT_MAX] = {};
  SessionInfoPtr mSessionInfoView;
  SearchResultListPtr mSearchResultView;
};

}  // namespace nNetwork
