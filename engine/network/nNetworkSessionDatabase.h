#pragma once
// A session's peer-to-peer state: four member slots, four routes, this
// peer's session key and unique id, the refused keys, the broadcast meters,
// the session information and search results, and the ids of departures no
// peer confirmed.
// Not yet: the state bits beyond a member's validity and the member
// operations (join, leave, host).
#include "engine/core/KxObject.h"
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

  SessionDatabase();
  void registerProperties(KxPropertyList* list) override;
  void reset() {
    mMemberCount = 0;
    mValidMask = 0;
  }
  u32 getMemberCount() const { return mMemberCount; }
  void setMemberCount(u32 count) { mMemberCount = count < MEMBER_MAX ? count : MEMBER_MAX; }

  // Null outside 0-3.
  Route* getRoute(s32 index) { return index >= 0 && u32(index) < ROUTE_MAX ? &mRoute[index] : nullptr; }
  Member* getMember(s32 index) { return index >= 0 && u32(index) < MEMBER_MAX ? &mMember[index] : nullptr; }
  // The member a route belongs to, or null.
  Member* getRouteMember(s32 route);
  // The route of a member slot, or -1.
  s32 getMemberRoute(s32 member);

  // Routes in use, by the peer's session key (a key of 0, "none yet", names
  // no route), by the peer's unique id (bytes as a section carries them,
  // trailing zeros cut) and by the back end's peer id; -1 when none.
  s32 findRouteByKey(u32 key) const;
  s32 findRouteById(const u8* id, u32 length) const;
  s32 findRouteByPeer(s32 peerId) const;

  u32 getSelfKey() const { return mSelfKey; }
  void setSelfKey(u32 key) { mSelfKey = key; }
  const u8* getOwnId() const { return mOwnId; }
  void setOwnId(const void* id, u32 length);
  s32 getOwnIndex() const { return mOwnIndex; }
  void setOwnIndex(s32 index) { mOwnIndex = index; }
  bool isRefusedKey(u32 key) const;
  // A peer's route key message on a route: taken with the id bytes when no
  // route holds the key yet and it is not refused; otherwise the route gets
  // the error 0x80030033. Key 0 means "no key yet" and would match every
  // keyless route: it is refused too.
  bool takeRouteKey(s32 route, u32 key, const u8* id);
  // Nothing when the list is full.
  void addRefusedKey(u32 key);
  RateMeter& getBroadcastSendMeter() { return mBroadcastSend; }
  RateMeter& getBroadcastRecvMeter() { return mBroadcastRecv; }

  // Members that hold a slot at the moment (bit n: member n).
  bool isMemberValid(s32 index) const { return index >= 0 && u32(index) < MEMBER_MAX && (mValidMask >> index) & 1; }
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
  u32 mMemberCount = 0;
  Member mMember[MEMBER_MAX];
  Route mRoute[ROUTE_MAX];
  s32 mOwnIndex = -1;
  u32 mSelfKey = 0;
  u8 mOwnId[KxNetUniqueId::DATA_SIZE] = {};
  u32 mRefusedKey[REFUSED_KEY_MAX] = {};
  u32 mRefusedCount = 0;
  RateMeter mBroadcastSend;
  RateMeter mBroadcastRecv;
  u32 mValidMask = 0;
  u32 mUnconfirmed[UNCONFIRMED_MAX] = {};
  u32 mUnconfirmedIndex = 0;
  SessionInfo mSessionInfo;
  SearchResultList mSearchResults;
  SessionInfoPtr mSessionInfoView;
  SearchResultListPtr mSearchResultView;
};

}  // namespace nNetwork
