#pragma once
// A session's peer-to-peer state.
// Not yet: search results, the session information record, members, routes
// and the state bits; only the member count is kept.
#include "engine/core/KxObject.h"

namespace nNetwork {

class SessionDatabase : public KxObject {
  KX_DECLARE_DTI(SessionDatabase)
 public:
  static constexpr u32 MEMBER_MAX = 4;

  void registerProperties(KxPropertyList* list) override;
  void reset() { mMemberCount = 0; }
  u32 getMemberCount() const { return mMemberCount; }
  void setMemberCount(u32 count) { mMemberCount = count < MEMBER_MAX ? count : MEMBER_MAX; }

 private:
  u32 mMemberCount = 0;
};

}  // namespace nNetwork
