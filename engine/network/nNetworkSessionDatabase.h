#pragma once
// A session's peer-to-peer state: four member slots and four routes.
// Not yet: search results, the session information record, the state bits,
// this peer's key and unique id, refused keys and the broadcast meters.
#include "engine/core/KxObject.h"
#include "engine/network/nNetworkMember.h"
#include "engine/network/nNetworkRoute.h"

namespace nNetwork {

class SessionDatabase : public KxObject {
  KX_DECLARE_DTI(SessionDatabase)
 public:
  static constexpr u32 MEMBER_MAX = 4;
  static constexpr u32 ROUTE_MAX = 4;

  void registerProperties(KxPropertyList* list) override;
  void reset() { mMemberCount = 0; }
  u32 getMemberCount() const { return mMemberCount; }
  void setMemberCount(u32 count) { mMemberCount = count < MEMBER_MAX ? count : MEMBER_MAX; }

  // Null outside 0-3.
  Route* getRoute(s32 index) { return index >= 0 && u32(index) < ROUTE_MAX ? &mRoute[index] : nullptr; }
  Member* getMember(s32 index) { return index >= 0 && u32(index) < MEMBER_MAX ? &mMember[index] : nullptr; }
  // The member a route belongs to, or null.
  Member* getRouteMember(s32 route);

 private:
  u32 mMemberCount = 0;
  Member mMember[MEMBER_MAX];
  Route mRoute[ROUTE_MAX];
};

}  // namespace nNetwork
